package e2e

import (
	"os"
	"strings"
	"testing"
)

// CF_TRACE naming a file under 30,000 directories that do not exist. The
// path is far longer than the system takes, so making the directories
// fails part of the way down: the report says so in the usual words and goes
// on, in little memory and without a crash.
func TestTraceUnderManyMissingDirectories(t *testing.T) {
	api := StartAPI(t)
	sc := Space(t, api)
	offerings(t, []string{`{"resources":[]}`})(&sc, api)
	root := t.TempDir()
	path := root + strings.Repeat("/d", 30000) + "/trace.log"

	res := Kovo(t, Options{Env: append(api.Env(), "CF_TRACE="+path)}, sc, "marketplace")

	if res.Status != 0 || res.Stderr != "" {
		t.Fatalf("status %d, stderr %q; want 0 and nothing", res.Status, res.Stderr)
	}
	head := "CF_TRACE ERROR CREATING LOG FILE " + path + ":\nmkdir " + root + "/d/d/"
	tail := ": file name too long\n" + marketHeading + "service   supports KOVO\n"
	if !strings.HasPrefix(res.Stdout, head) || !strings.HasSuffix(res.Stdout, tail) ||
		strings.Count(res.Stdout, "\n") != 4 {
		shown := res.Stdout
		if len(shown) > 400 {
			shown = shown[:200] + " ... " + shown[len(shown)-200:]
		}
		t.Errorf("stdout %q; want the trace file's failure, then the report", shown)
	}
	// The levels that could be made stay: the shallowest one exists.
	if info, err := os.Stat(root + "/d"); err != nil || !info.IsDir() {
		t.Errorf("%s/d not made: %v", root, err)
	}
	// In KiB: one copy of the path per level would take hundreds of MiB.
	const memoryCap = 32 << 10
	if os.Getenv("KOVO_SANITIZED") != "1" && (res.MaxRSS == 0 || res.MaxRSS > memoryCap) {
		t.Errorf("peak memory %d KiB, want at most %d KiB", res.MaxRSS, memoryCap)
	}
}
