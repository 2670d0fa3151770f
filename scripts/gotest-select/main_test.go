package main

import (
	"reflect"
	"strings"
	"testing"
)

var ran = []string{
	"TestBackup", "TestBackup/accepted", "TestBackup/host_name_resolved",
	"TestLocationPasswordsHidden", "TestLocationPasswordsHidden/cases",
	"TestLocationPasswordsHidden/cases/redirect_to_plain_http_refused",
	"TestAnswersAreBounded", "TestAnswersAreBounded/listing,_gzip_bomb",
	"TestInstall", "TestUnreachableHost",
}

func TestUnmatchedAlternatives(t *testing.T) {
	cases := []struct {
		pattern string
		missing []string
	}{
		{`^(TestInstall|TestUnreachableHost)$`, nil},
		{`^(TestInstall|TestRenamed)$`, []string{`"^(?:TestRenamed)$" selects no test that ran`}},
		{`TestInstall|TestUnreachableHost|TestGone`, []string{`"TestGone" selects no test that ran`}},
		{`TestBackup/^(accepted|host_name_resolved)$`, nil},
		// A case renamed inside a test that still exists.
		{`TestBackup/^(accepted|refused)$`, []string{`"^(?:refused)$" selects no test that ran`}},
		// A case of another test does not count.
		{`TestInstall/^accepted$`, []string{`"^accepted$" selects no test that ran`}},
		{`TestLocationPasswordsHidden/cases/^(redirect_to_plain_http_refused|gone)$`,
			[]string{`"^(?:gone)$" selects no test that ran`}},
		{`TestAnswersAreBounded/^listing,_(gzip_bomb|endless_body)$`,
			[]string{`"^listing,_(?:endless_body)$" selects no test that ran`}},
		// Brackets and escapes do not split.
		{`Test[BI]n?/^acc[e\]]pted$`, nil},
		{`TestBackup/^a\|b$`, []string{`"^a\\|b$" selects no test that ran`}},
	}
	for _, c := range cases {
		got := unmatched(c.pattern, ran)
		if !reflect.DeepEqual(got, c.missing) {
			t.Errorf("%s: got %q, want %q", c.pattern, got, c.missing)
		}
	}
}

func TestFailuresAndWineLines(t *testing.T) {
	out := `=== RUN   TestBackup
=== RUN   TestBackup/accepted
    backup_test.go:40: stderr "0024:err:winediag:nodrv_CreateWindow no driver\nOK\n"
=== RUN   TestBackup/refused
    backup_test.go:41: status 0, stderr "error: refused: no"
=== RUN   TestBackup/client
    backup_test.go:42: stderr "wine client error:25c: write: Bad file descriptor\n"
--- FAIL: TestBackup (0.50s)
    --- FAIL: TestBackup/accepted (0.10s)
    --- FAIL: TestBackup/refused (0.10s)
    --- FAIL: TestBackup/client (0.10s)
    --- PASS: TestBackup/x.y (0.10s)
FAIL
`
	var copied strings.Builder
	names, failed, wine := scan(strings.NewReader(out), &copied)
	if copied.String() != out {
		t.Errorf("output not copied as it was")
	}
	if len(names) != 4 {
		t.Errorf("ran %q", names)
	}
	want := "wine ^TestBackup$/^accepted$\nwine ^TestBackup$/^client$\nfault ^TestBackup$/^refused$\n"
	if got := failedList(failed, wine); got != want {
		t.Errorf("failures\n%s\nwant\n%s", got, want)
	}
}
