package e2e

// Large host answers: the plugin's memory grows with an answer's bytes, not
// with its number of lines. The answers are built by the fake host when the
// command runs ("repeat"), and the figure is the plugin's own peak resident
// memory, which the fake host reports.

import (
	"bytes"
	"encoding/json"
	"errors"
	"os"
	"os/exec"
	"path/filepath"
	"strconv"
	"strings"
	"testing"
)

// measured runs "kovo" and the words under the fake host with a scenario
// given as JSON members, and gives the exit status, both streams and the
// plugin's peak memory in KiB.
func measured(t *testing.T, scenario map[string]any, words ...string) (int, string, string, int64) {
	t.Helper()
	dir := t.TempDir()
	data, err := json.Marshal(scenario)
	if err != nil {
		t.Fatal(err)
	}
	scenarioPath := filepath.Join(dir, "scenario.json")
	rssPath := filepath.Join(dir, "maxrss")
	if err := os.WriteFile(scenarioPath, data, 0o644); err != nil {
		t.Fatal(err)
	}
	cmd := exec.Command(fakehostPath, append([]string{"-scenario", scenarioPath, "--", pluginPath, "kovo"}, words...)...)
	for _, kv := range os.Environ() {
		if name, _, _ := strings.Cut(kv, "="); !scrubbed(name) {
			cmd.Env = append(cmd.Env, kv)
		}
	}
	cmd.Env = append(cmd.Env, "FAKEHOST_PLUGIN_MAXRSS="+rssPath)
	var stdout, stderr bytes.Buffer
	cmd.Stdout, cmd.Stderr = &stdout, &stderr
	status := 0
	var exit *exec.ExitError
	if err := cmd.Run(); errors.As(err, &exit) {
		status = exit.ExitCode()
	} else if err != nil {
		t.Fatal(err)
	}
	figure, err := os.ReadFile(rssPath)
	if err != nil {
		t.Fatalf("no memory figure: %v; stderr %q", err, stderr.String())
	}
	rss, err := strconv.ParseInt(strings.TrimSpace(string(figure)), 10, 64)
	if err != nil {
		t.Fatal(err)
	}
	return status, stdout.String(), stderr.String(), rss
}

func TestLargeHostAnswers(t *testing.T) {
	const size = 10 << 20 // bytes of each answer
	// Bounds in KiB: the answer's bytes times a factor, plus a fixed allowance
	// for the program itself. Held as lines, 10 MiB of blank lines took 1.3 GB.
	offering := `{"entity": {"label": "kovo-db", "unique_id": "service-id", "extra": "{\"kovo\":true}"}}`
	cases := []struct {
		name    string
		command map[string]any
		words   []string
		status  int
		stdout  string
		stderr  string
		factor  int64 // of the answer's size in the memory bound
	}{
		{name: "blank lines", words: []string{"backup", "my-db"},
			command: map[string]any{"args": []string{"curl", "/v2/service_instances/db-guid"},
				"output": "\n", "repeat": size},
			status: 1, factor: 2,
			stderr: `Failed to get service instance metadata for "my-db": failed to get service metadata belonging to ` +
				"service instance my-db: failed to unmarshal response /v2/service_instances/db-guid: EOF\n"},
		// Laid out as the host's curl lays JSON out: one number a line.
		{name: "pretty-printed JSON", words: []string{"marketplace"},
			command: map[string]any{"args": []string{"curl", "/v2/spaces/space-guid/services"},
				"head": "{\n  \"resources\": [" + offering + "],\n  \"padding\": [\n", "output": "    0,\n",
				"repeat": size / 7, "tail": "    0\n  ]\n}\n"},
			stdout: marketHeading + "service   supports KOVO\nkovo-db   yes\n", factor: 2},
	}
	for _, c := range cases {
		c := c
		t.Run(c.name, func(t *testing.T) {
			scenario := map[string]any{
				"org": Named{Name: "acme", Guid: "org-guid"}, "space": Named{Name: "dev", Guid: "space-guid"},
				"user": "alice", "token": token,
				"commands": []any{
					map[string]any{"args": []string{"service", "my-db", "--guid"}, "lines": []string{"db-guid"}},
					c.command,
				},
			}
			status, stdout, stderr, rss := measured(t, scenario, c.words...)
			if status != c.status || stdout != c.stdout || stderr != c.stderr {
				t.Errorf("status %d, stdout %q, stderr %q; want %d, %q, %q", status, stdout, stderr,
					c.status, c.stdout, c.stderr)
			}
			t.Logf("peak memory %d KiB", rss)
			if os.Getenv("KOVO_SANITIZED") == "1" {
				return
			}
			memoryCap := c.factor*size>>10 + 12<<10
			// Under user-mode emulation the emulator's own memory (its
			// translated code among it) is in the peak too.
			if os.Getenv("KOVO_EMULATED") == "1" {
				memoryCap += 16 << 10
			}
			if rss == 0 || rss > memoryCap {
				t.Errorf("peak memory %d KiB, want at most %d KiB", rss, memoryCap)
			}
		})
	}
}
