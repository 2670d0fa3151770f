package wine

import (
	"reflect"
	"testing"
)

func TestWithoutOwnLines(t *testing.T) {
	for _, c := range []struct {
		in, kept string
		dropped  []string
	}{
		{"Failed to write to standard output: bad file descriptor\nwine client error:2f4: sendmsg: Socket operation on non-socket\n",
			"Failed to write to standard output: bad file descriptor\n",
			[]string{"wine client error:2f4: sendmsg: Socket operation on non-socket\n"}},
		{"0024:err:winediag:nodrv_CreateWindow no driver\nFAILED\nb: 0024:fixme: not at a line's start\n",
			"FAILED\nb: 0024:fixme: not at a line's start\n",
			[]string{"0024:err:winediag:nodrv_CreateWindow no driver\n"}},
		// The program's own words that merely mention Wine stay.
		{"wine client said no\n0024:trace:x\n", "wine client said no\n0024:trace:x\n", nil},
		{"", "", nil},
	} {
		kept, dropped := WithoutOwnLines(c.in)
		if kept != c.kept || !reflect.DeepEqual(dropped, c.dropped) {
			t.Errorf("WithoutOwnLines(%q) = %q, %q; want %q, %q", c.in, kept, dropped, c.kept, c.dropped)
		}
	}
}
