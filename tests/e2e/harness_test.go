// Package e2e runs the real plugin under the fake host (Go's own net/rpc and
// encoding/gob, see ../fakehost) and checks what a user and the host see:
// standard output, standard error, the exit status and the host calls.
//
// Programs, from the environment (CTest sets all of them):
//
//	KOVO_BIN       the plugin (default $KOVO_BUILD_DIR/kovo)
//	KOVO_FAKEHOST  the fake host (default: TestMain builds ../fakehost)
//	KOVO_FAKEAPI   the fake lifecycle API (default: TestMain builds ../fakeapi)
//	KOVO_HOSTCALL  a client of single host operations (tests that need it
//	               skip without it)
//	KOVO_VERSION   the version text the plugin was built with (default: the
//	               repository's VERSION file)
//	KOVO_FAKEAPI_AUTHORITY  one authority file for every fake API whose
//	               certificate the plugin is meant to trust (see space_test.go)
//
// Harness, for every test file of this package:
//
//	res := Run(t, Scenario{...}, "kovo", "backup", "my-db")
//
// starts KOVO_BIN under the fake host with the given words after the port,
// with the scenario written to a file, and gives a Result: Stdout, Stderr,
// Status (the plugin's exit status, 128+N when killed by signal N), Calls
// (every host call in order, with its argument as JSON), Metadata (the record
// the host received, or nil) and Elapsed. The variables the plugin reads for
// colour, tracing and proxies (CF_COLOR, NO_COLOR, TERM, CF_TRACE, *_PROXY,
// *_proxy) are removed from its environment so that runs are repeatable;
// RunWith(t, Options{...}, scenario, words...) sets variables (Env), standard
// input (Stdin), files as standard output and error (Stdout, Stderr), another program in place
// of the plugin (Plugin) and the time limit (Timeout, default 60 s). The run
// fails the test only when the fake host itself cannot work; the plugin's
// failures are the test's to judge.
package e2e

import (
	"bytes"
	"encoding/json"
	"errors"
	"fmt"
	"io"
	"os"
	"os/exec"
	"path/filepath"
	"strings"
	"sync/atomic"
	"syscall"
	"testing"
	"time"

	"kovotests/fakehost/plugin"
	"kovotests/wine"
)

// Named is an org or a space as the fake host reports it.
type Named struct {
	Name string `json:"name,omitempty"`
	Guid string `json:"guid,omitempty"`
}

// HostCommand is a host command the fake host knows (matched by Args).
type HostCommand struct {
	Args    []string `json:"args"`
	Lines   []string `json:"lines,omitempty"`
	Output  *string  `json:"output,omitempty"`  // captured output verbatim, in place of Lines
	Error   string   `json:"error,omitempty"`   // CallCoreCommand fails with this text
	Success *bool    `json:"success,omitempty"` // CallCoreCommand's answer (default true)
}

// Scenario is the fake host's scenario file (see ../fakehost for every member).
type Scenario struct {
	Org            Named             `json:"org"`
	Space          Named             `json:"space"`
	User           string            `json:"user,omitempty"`
	Token          string            `json:"token,omitempty"`
	SSLDisabled    bool              `json:"ssl_disabled,omitempty"`
	MinVersionOK   *bool             `json:"min_version_ok,omitempty"`
	AcceptMetadata *bool             `json:"accept_metadata,omitempty"`
	Commands       []HostCommand     `json:"commands,omitempty"`
	Errors         map[string]string `json:"errors,omitempty"`
	Faults         map[string]string `json:"faults,omitempty"`
	Unreachable    bool              `json:"unreachable,omitempty"`
	V2             string            `json:"v2,omitempty"` // "off" or "removed": no API v2
}

// Bool and Text give pointers for the optional scenario members.
func Bool(b bool) *bool     { return &b }
func Text(s string) *string { return &s }

// Call is one host call: the method without the service name, and its argument.
type Call struct {
	Method string          `json:"method"`
	Args   json.RawMessage `json:"args"`
}

// Result is what one run left behind.
type Result struct {
	Stdout   string
	Stderr   string
	Status   int
	Calls    []Call
	Metadata *plugin.PluginMetadata
	Elapsed  time.Duration
	MaxRSS   int64 // peak resident memory of the fake host or the plugin, in KiB
}

// Methods gives the methods of the calls, in order.
func (r Result) Methods() []string {
	methods := []string{}
	for _, c := range r.Calls {
		methods = append(methods, c.Method)
	}
	return methods
}

// Options of one run; every member is optional.
type Options struct {
	Plugin  string        // program in place of KOVO_BIN
	Env     []string      // NAME=value pairs added to the plugin's environment
	Stdin   io.Reader     // standard input (default: empty)
	Stdout  *os.File      // standard output in place of a pipe (Result.Stdout stays empty)
	Stderr  *os.File      // standard error in place of a pipe (Result.Stderr stays empty)
	Timeout time.Duration // default 60 s
}

var (
	pluginPath   string
	fakehostPath string
	fakeapiPath  string
	hostcallPath string
)

// goBuild builds a package of this module into dir.
func goBuild(dir, name, pkg string) (string, error) {
	out := filepath.Join(dir, name)
	build := exec.Command("go", "build", "-o", out, pkg)
	build.Stdout, build.Stderr = os.Stderr, os.Stderr
	return out, build.Run()
}

func TestMain(m *testing.M) {
	os.Exit(func() int {
		pluginPath = os.Getenv("KOVO_BIN")
		if pluginPath == "" && os.Getenv("KOVO_BUILD_DIR") != "" {
			pluginPath = filepath.Join(os.Getenv("KOVO_BUILD_DIR"), "kovo")
		}
		if pluginPath == "" {
			fmt.Fprintln(os.Stderr, "e2e: set KOVO_BIN (the plugin) or KOVO_BUILD_DIR")
			return 2
		}
		hostcallPath = os.Getenv("KOVO_HOSTCALL")
		fakehostPath = os.Getenv("KOVO_FAKEHOST")
		fakeapiPath = os.Getenv("KOVO_FAKEAPI")
		if fakehostPath == "" || fakeapiPath == "" {
			dir, err := os.MkdirTemp("", "e2e-peers")
			if err != nil {
				fmt.Fprintln(os.Stderr, "e2e:", err)
				return 2
			}
			defer os.RemoveAll(dir)
			if fakehostPath == "" {
				if fakehostPath, err = goBuild(dir, "fakehost", "kovotests/fakehost"); err != nil {
					fmt.Fprintln(os.Stderr, "e2e: building the fake host:", err)
					return 2
				}
			}
			if fakeapiPath == "" {
				if fakeapiPath, err = goBuild(dir, "fakeapi", "kovotests/fakeapi"); err != nil {
					fmt.Fprintln(os.Stderr, "e2e: building the fake lifecycle API:", err)
					return 2
				}
			}
		}
		return m.Run()
	}())
}

// Run starts the plugin under the fake host with the words after the port.
func Run(t *testing.T, sc Scenario, words ...string) Result {
	t.Helper()
	return RunWith(t, Options{}, sc, words...)
}

// scrubbed tells the variables left out of the plugin's environment.
func scrubbed(name string) bool {
	switch name {
	case "CF_COLOR", "NO_COLOR", "TERM", "CF_TRACE":
		return true
	}
	return strings.HasSuffix(strings.ToUpper(name), "_PROXY")
}

// RunWith is Run with options.
func RunWith(t *testing.T, o Options, sc Scenario, words ...string) Result {
	t.Helper()
	dir := t.TempDir()
	scenarioPath := filepath.Join(dir, "scenario.json")
	recordPath := filepath.Join(dir, "calls.jsonl")
	metadataPath := filepath.Join(dir, "metadata.json")
	data, err := json.MarshalIndent(sc, "", "  ")
	if err != nil {
		t.Fatal(err)
	}
	if err := os.WriteFile(scenarioPath, data, 0o644); err != nil {
		t.Fatal(err)
	}
	program := pluginPath
	if o.Plugin != "" {
		program = o.Plugin
	}
	timeout := o.Timeout
	if timeout == 0 {
		timeout = 60 * time.Second
	}
	args := append([]string{"-scenario", scenarioPath, "-record", recordPath,
		"-metadata", metadataPath, "--", program}, words...)
	cmd := exec.Command(fakehostPath, args...)
	// The fake host and the plugin form a process group of their own, so that
	// a run past its time limit ends with both, and with the pipes they hold.
	cmd.SysProcAttr = &syscall.SysProcAttr{Setpgid: true}
	for _, kv := range os.Environ() {
		if name, _, _ := strings.Cut(kv, "="); !scrubbed(name) {
			cmd.Env = append(cmd.Env, kv)
		}
	}
	cmd.Env = append(cmd.Env, o.Env...)
	var stdout, stderr bytes.Buffer
	cmd.Stdin, cmd.Stdout, cmd.Stderr = o.Stdin, &stdout, &stderr
	if o.Stdout != nil {
		cmd.Stdout = o.Stdout
	}
	if o.Stderr != nil {
		cmd.Stderr = o.Stderr
	}
	start := time.Now()
	if err := cmd.Start(); err != nil {
		t.Fatalf("run %v: %v", words, err)
	}
	var overdue atomic.Bool
	timer := time.AfterFunc(timeout, func() {
		overdue.Store(true)
		syscall.Kill(-cmd.Process.Pid, syscall.SIGKILL)
	})
	err = cmd.Wait()
	timer.Stop()
	res := Result{Stdout: stdout.String(), Stderr: stderr.String(), Elapsed: time.Since(start)}
	if usage, ok := cmd.ProcessState.SysUsage().(*syscall.Rusage); ok {
		// The fake host waits for the plugin, so its figure covers the plugin too.
		res.MaxRSS = usage.Maxrss
	}
	var exit *exec.ExitError
	switch {
	case overdue.Load():
		t.Fatalf("run %v: no end after %v; stdout %q, stderr %q", words, timeout, res.Stdout, res.Stderr)
	case errors.As(err, &exit):
		res.Status = exit.ExitCode()
	case err != nil:
		t.Fatalf("run %v: %v", words, err)
	}
	if os.Getenv("KOVO_WINE") != "" {
		res.Stderr = wine.LeaveOut(t, res.Stderr)
	}
	if res.Status == 125 && strings.HasPrefix(res.Stderr, "fakehost: ") {
		t.Fatalf("run %v: %s", words, res.Stderr)
	}
	if records, err := os.ReadFile(recordPath); err == nil {
		for _, line := range strings.Split(strings.TrimSpace(string(records)), "\n") {
			if line == "" {
				continue
			}
			var c Call
			if err := json.Unmarshal([]byte(line), &c); err != nil {
				t.Fatalf("call record %q: %v", line, err)
			}
			res.Calls = append(res.Calls, c)
		}
	}
	if md, err := os.ReadFile(metadataPath); err == nil {
		res.Metadata = new(plugin.PluginMetadata)
		if err := json.Unmarshal(md, res.Metadata); err != nil {
			t.Fatalf("metadata %s: %v", md, err)
		}
	}
	return res
}
