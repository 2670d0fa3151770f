package e2e

import (
	"reflect"
	"strings"
	"testing"

	"kovotests/fakehost/plugin"
)

// Each host operation of the plugin's host connection against Go's net/rpc:
// replies with embedded and extra fields, the host's own errors, the order of
// results of a host command, and replies that go wrong on the wire.
func TestHostOperations(t *testing.T) {
	if hostcallPath == "" {
		t.Skip("KOVO_HOSTCALL not set")
	}
	curl := []string{"curl", "/v2/info"}
	withCurl := func(cmd HostCommand, sc Scenario) Scenario {
		cmd.Args = curl
		sc.Commands = append(sc.Commands, cmd)
		return sc
	}
	errs := func(kv ...string) map[string]string {
		m := map[string]string{}
		for i := 0; i+1 < len(kv); i += 2 {
			m[kv[i]] = kv[i+1]
		}
		return m
	}
	sequence := func(success string) []string {
		return []string{"DisableTerminalOutput true", `CallCoreCommand ["curl","/v2/info"]`,
			"GetOutputAndReset " + success}
	}
	cases := []struct {
		name   string
		sc     Scenario
		words  []string
		stdout string   // "..." at the end: a prefix of a one-line output
		calls  []string // method and JSON argument of each call, when checked
	}{
		{"org", Scenario{Org: Named{Name: "my-org", Guid: "org-guid"}}, []string{"org"},
			"ok guid=org-guid name=my-org\n", []string{`GetCurrentOrg ""`}},
		{"org without values", Scenario{}, []string{"org"}, "ok guid= name=\n", nil},
		{"space", Scenario{Space: Named{Name: "dev", Guid: "space-guid"}}, []string{"space"},
			"ok guid=space-guid name=dev\n", []string{`GetCurrentSpace ""`}},
		{"user", Scenario{User: "admin"}, []string{"user"}, "ok admin\n", []string{`Username ""`}},
		{"token", Scenario{Token: "bearer a.b.c"}, []string{"token"}, "ok bearer a.b.c\n", nil},
		{"ssl", Scenario{SSLDisabled: true}, []string{"ssl"}, "ok true\n", []string{`IsSSLDisabled ""`}},
		{"min version", Scenario{MinVersionOK: Bool(false)}, []string{"min", "6.7.0"}, "ok false\n",
			[]string{`IsMinCliVersion "6.7.0"`}},
		{"host error", Scenario{Errors: errs("Username", "not logged in")}, []string{"user"},
			"error not logged in\n", nil},
		{"closed before the reply", Scenario{Faults: errs("GetCurrentOrg", "close")}, []string{"org"},
			"error CliRpcCmd.GetCurrentOrg: reading reply: connection closed by the host\n", nil},
		{"garbage", Scenario{Faults: errs("GetCurrentSpace", "garbage")}, []string{"space"},
			"error CliRpcCmd.GetCurrentSpace: reading response: gob: undefined type id 63\n", nil},
		{"cut reply", Scenario{Faults: errs("AccessToken", "truncate")}, []string{"token"},
			"error CliRpcCmd.AccessToken: reading ...", nil},
		{"unreachable", Scenario{Unreachable: true}, []string{"user"}, "error dial tcp 127.0.0.1:...", nil},

		{"command lines", withCurl(HostCommand{Lines: []string{"{", `  "a": 1`, "", "}"}}, Scenario{}),
			append([]string{"command"}, curl...), "ok\n[{]\n[  \"a\": 1]\n[]\n[}]\n", sequence("true")},
		{"output without final line feed", withCurl(HostCommand{Output: Text("x\ny")}, Scenario{}),
			append([]string{"command"}, curl...), "ok\n[x]\n[y]\n", nil},
		{"empty output", withCurl(HostCommand{Output: Text("")}, Scenario{}),
			append([]string{"command"}, curl...), "ok\n[]\n", nil},
		{"command fails", withCurl(HostCommand{Error: "Service instance nope not found"}, Scenario{}),
			append([]string{"command"}, curl...), "error Service instance nope not found\n", sequence("false")},
		{"command unsuccessful", withCurl(HostCommand{Success: Bool(false)}, Scenario{}),
			append([]string{"command"}, curl...), "error Error executing cli core command\n", sequence("false")},
		{"unknown command", Scenario{}, []string{"command", "service", "x", "--guid"},
			"error fakehost: no scripted command for [\"service\" \"x\" \"--guid\"]\n", nil},
		{"output disabling fails", withCurl(HostCommand{}, Scenario{Errors: errs("DisableTerminalOutput", "stuck")}),
			append([]string{"command"}, curl...), "error stuck\n", sequence("true")},
		{"output collection fails", withCurl(HostCommand{}, Scenario{Errors: errs("GetOutputAndReset", "lost")}),
			append([]string{"command"}, curl...), "error something completely unexpected happened\n",
			sequence("true")},
		{"command failure comes first",
			withCurl(HostCommand{Error: "bad"}, Scenario{Errors: errs("GetOutputAndReset", "lost")}),
			append([]string{"command"}, curl...), "error bad\n", nil},
		{"connection lost on the first call", withCurl(HostCommand{}, Scenario{Faults: errs("DisableTerminalOutput", "close")}),
			append([]string{"command"}, curl...),
			"error CliRpcCmd.DisableTerminalOutput: reading reply: connection closed by the host\n",
			[]string{"DisableTerminalOutput true"}},
		{"connection lost on the second call", withCurl(HostCommand{}, Scenario{Faults: errs("CallCoreCommand", "garbage")}),
			append([]string{"command"}, curl...),
			"error CliRpcCmd.CallCoreCommand: reading response: gob: undefined type id 63\n", nil},
		{"unreachable host command", Scenario{Unreachable: true}, append([]string{"command"}, curl...),
			"error Error executing cli core command\n", nil},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			res := RunWith(t, Options{Plugin: hostcallPath}, c.sc, c.words...)
			if res.Status != 0 || res.Stderr != "" {
				t.Fatalf("status %d, stderr %q", res.Status, res.Stderr)
			}
			if prefix := strings.TrimSuffix(c.stdout, "..."); prefix != c.stdout {
				if !strings.HasPrefix(res.Stdout, prefix) || strings.Count(res.Stdout, "\n") != 1 {
					t.Errorf("stdout %q, want one line starting %q", res.Stdout, prefix)
				}
			} else if res.Stdout != c.stdout {
				t.Errorf("stdout %q\nwant   %q", res.Stdout, c.stdout)
			}
			if c.calls != nil {
				var got []string
				for _, call := range res.Calls {
					got = append(got, call.Method+" "+string(call.Args))
				}
				if !reflect.DeepEqual(got, c.calls) {
					t.Errorf("calls %q\nwant  %q", got, c.calls)
				}
			}
		})
	}
}

func TestHostReceivesTheRecordAsSent(t *testing.T) {
	if hostcallPath == "" {
		t.Skip("KOVO_HOSTCALL not set")
	}
	res := RunWith(t, Options{Plugin: hostcallPath}, Scenario{AcceptMetadata: Bool(false)}, "metadata")
	if res.Stdout != "ok false\n" {
		t.Errorf("stdout %q", res.Stdout)
	}
	want := plugin.PluginMetadata{
		Name:    "probe",
		Version: plugin.VersionType{Major: 1, Minor: 2, Build: 3},
		Commands: []plugin.Command{{Name: "probe",
			UsageDetails: plugin.Usage{Options: map[string]string{"-x": "an option"}}}},
	}
	if res.Metadata == nil || !reflect.DeepEqual(*res.Metadata, want) {
		t.Errorf("host received %+v", res.Metadata)
	}
}
