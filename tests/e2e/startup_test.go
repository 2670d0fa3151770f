package e2e

import (
	"encoding/json"
	"os"
	"path/filepath"
	"reflect"
	"regexp"
	"strconv"
	"strings"
	"testing"
	"time"

	"kovotests/fakehost/plugin"
)

const usage = "cf kovo marketplace\n" +
	"   cf kovo list-backups SERVICE [-l <num> | --limit <num>] [--unencrypted]\n" +
	"   cf kovo backup SERVICE [--unencrypted]\n" +
	"   cf kovo get-status SERVICE [--unencrypted]\n" +
	"   cf kovo restore SERVICE BACKUP-ID|SOURCE-SERVICE-INSTANCE-GUID\n" +
	"       [-r full-only|latest|point-in-time | --restore-point=full-only|latest|point-in-time]\n" +
	"       [-t timestamp | --target-time=timestamp]\n" +
	"       [--force]\n" +
	"       [--unencrypted]\n"

// defaultVersion is the version text of a build that sets none: the
// repository's VERSION file (go test runs in the package's folder).
func defaultVersion(t *testing.T) string {
	data, err := os.ReadFile(filepath.Join("..", "..", "VERSION"))
	if err != nil {
		t.Fatalf("no KOVO_VERSION and no VERSION file: %v", err)
	}
	text := strings.TrimSpace(string(data))
	if text == "" {
		t.Fatalf("no KOVO_VERSION and an empty VERSION file")
	}
	return text
}

// builtVersion is the triple the build's version text stands for.
func builtVersion(t *testing.T) plugin.VersionType {
	text := os.Getenv("KOVO_VERSION")
	if text == "" {
		text = defaultVersion(t)
	}
	if text == "built from source" {
		return plugin.VersionType{Build: 1}
	}
	core, _, _ := strings.Cut(strings.SplitN(text, "+", 2)[0], "-")
	parts := strings.Split(core, ".")
	numbers := make([]int, len(parts))
	for i, p := range parts {
		n, err := strconv.Atoi(p)
		if err != nil || len(parts) != 3 {
			t.Fatalf("KOVO_VERSION %q", text)
		}
		numbers[i] = n
	}
	return plugin.VersionType{Major: numbers[0], Minor: numbers[1], Build: numbers[2]}
}

func TestInstallHandsTheRecordToTheHost(t *testing.T) {
	res := Run(t, Scenario{}, "SendMetadata")
	if res.Status != 0 || res.Stdout != "" || res.Stderr != "" {
		t.Fatalf("status %d, stdout %q, stderr %q", res.Status, res.Stdout, res.Stderr)
	}
	want := plugin.PluginMetadata{
		Name:          "Solvane",
		Version:       builtVersion(t),
		MinCliVersion: plugin.VersionType{Major: 6, Minor: 7, Build: 0},
		Commands: []plugin.Command{{
			Name:         "kovo",
			HelpText:     "solvane operations",
			UsageDetails: plugin.Usage{Usage: usage},
		}},
	}
	if res.Metadata == nil || !reflect.DeepEqual(*res.Metadata, want) {
		t.Errorf("host received %+v\nwant %+v", res.Metadata, want)
	}
	var sent plugin.PluginMetadata
	if len(res.Calls) != 1 || res.Calls[0].Method != "SetPluginMetadata" ||
		json.Unmarshal(res.Calls[0].Args, &sent) != nil || !reflect.DeepEqual(sent, want) {
		t.Errorf("calls %+v", res.Calls)
	}
}

func TestInstallFailures(t *testing.T) {
	cases := []struct {
		name   string
		sc     Scenario
		stdout string // a prefix of standard output when it ends in "..."
	}{
		{"refused", Scenario{AcceptMetadata: Bool(false)}, ""},
		{"host error", Scenario{Errors: map[string]string{"SetPluginMetadata": "plugin already installed"}},
			"plugin already installed\n"},
		{"connection closed", Scenario{Faults: map[string]string{"SetPluginMetadata": "close"}},
			"CliRpcCmd.SetPluginMetadata: reading reply: connection closed by the host\n"},
		{"reply cut", Scenario{Faults: map[string]string{"SetPluginMetadata": "truncate"}},
			"CliRpcCmd.SetPluginMetadata: reading ..."},
		{"garbage", Scenario{Faults: map[string]string{"SetPluginMetadata": "garbage"}},
			"CliRpcCmd.SetPluginMetadata: reading response: gob: undefined type id 63\n"},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			res := Run(t, c.sc, "SendMetadata")
			if res.Status != 1 || res.Stderr != "" {
				t.Errorf("status %d, stderr %q", res.Status, res.Stderr)
			}
			if prefix := strings.TrimSuffix(c.stdout, "..."); prefix != c.stdout {
				if !strings.HasPrefix(res.Stdout, prefix) || strings.Count(res.Stdout, "\n") != 1 ||
					!strings.HasSuffix(res.Stdout, "\n") {
					t.Errorf("stdout %q, want one line starting %q", res.Stdout, prefix)
				}
			} else if res.Stdout != c.stdout {
				t.Errorf("stdout %q, want %q", res.Stdout, c.stdout)
			}
		})
	}
}

func TestUninstallAsksOnlyForTheVersion(t *testing.T) {
	res := Run(t, Scenario{}, "CLI-MESSAGE-UNINSTALL")
	if res.Status != 0 || res.Stdout != "" || res.Stderr != "" {
		t.Fatalf("status %d, stdout %q, stderr %q", res.Status, res.Stdout, res.Stderr)
	}
	if got := res.Methods(); !reflect.DeepEqual(got, []string{"IsMinCliVersion"}) {
		t.Errorf("calls %v", got)
	}
}

func TestMinimumVersion(t *testing.T) {
	cases := []struct {
		name   string
		sc     Scenario
		status int
		stdout string
	}{
		{"host too old", Scenario{MinVersionOK: Bool(false)}, 0,
			"Minimum CLI version 6.7.0 is required to run this plugin command\n\n"},
		{"question fails", Scenario{Errors: map[string]string{"IsMinCliVersion": "no such method"}}, 1,
			"no such method\n"},
		{"answer garbled", Scenario{Faults: map[string]string{"IsMinCliVersion": "garbage"}}, 1,
			"CliRpcCmd.IsMinCliVersion: reading response: gob: undefined type id 63\n"},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			res := Run(t, c.sc, "kovo", "backup", "my-db")
			if res.Status != c.status || res.Stdout != c.stdout || res.Stderr != "" {
				t.Errorf("status %d, stdout %q, stderr %q; want %d, %q", res.Status, res.Stdout, res.Stderr,
					c.status, c.stdout)
			}
			if len(res.Calls) != 1 || res.Calls[0].Method != "IsMinCliVersion" ||
				string(res.Calls[0].Args) != `"6.7.0"` {
				t.Errorf("calls %+v", res.Calls)
			}
		})
	}
}

func TestUnreachableHost(t *testing.T) {
	res := Run(t, Scenario{Unreachable: true}, "SendMetadata")
	if res.Status != 1 || res.Stderr != "" {
		t.Errorf("status %d, stderr %q", res.Status, res.Stderr)
	}
	// Winsock words the refusal itself (Wine: "Connection refused.").
	refused := regexp.MustCompile(`^dial tcp 127\.0\.0\.1:\d+: connect: connection refused\n$`)
	if os.Getenv("KOVO_WINE") != "" {
		refused = regexp.MustCompile(`^dial tcp 127\.0\.0\.1:\d+: connectex: [^\n]+\n$`)
	}
	if !refused.MatchString(res.Stdout) {
		t.Errorf("stdout %q", res.Stdout)
	}
	// Five attempts with 200 ms after each failure: the four pauses happened
	// (their count is the unit suite's; the harness's minute catches a hang).
	if res.Elapsed < 800*time.Millisecond {
		t.Errorf("gave up after %v, before four pauses of 200 ms", res.Elapsed)
	}
}

func TestFakeHostPassesTheStatusThrough(t *testing.T) {
	script := filepath.Join(t.TempDir(), "plugin.sh")
	body := "#!/bin/sh\necho \"port=$1 args=$2\"\n[ \"$2\" = sig ] && kill -TERM $$\nexit \"$2\"\n"
	if err := os.WriteFile(script, []byte(body), 0o755); err != nil {
		t.Fatal(err)
	}
	for word, status := range map[string]int{"0": 0, "130": 130, "sig": 143} {
		res := RunWith(t, Options{Plugin: script}, Scenario{}, word)
		if res.Status != status || !strings.HasPrefix(res.Stdout, "port=") {
			t.Errorf("%s: status %d, stdout %q", word, res.Status, res.Stdout)
		}
	}
}
