package e2e

import (
	"encoding/json"
	"reflect"
	"strings"
	"testing"
)

const listBackupsHelp = `Usage:
  kovo [OPTIONS] list-backups [list-backups-OPTIONS] SERVICE

Help Options:
  /?                     Show this help message
  /h, /help              Show this help message

[list-backups command options]
          /unencrypted   Allow unencrypted connections
      /l, /limit:        Number of recent backups to display (default: 5)

`

// What the run operation itself reports before any subcommand runs.
func TestRunFailures(t *testing.T) {
	context := "Failed to get CF metadata. Please ensure you are logged in and targeting an org/space. Error: "
	tls := "Failed to check if TLS is disabled. Please ensure you are logged in and targeting an org/space. Error: "
	host := func(change func(sc *Scenario)) func(*Scenario, *API) {
		return func(sc *Scenario, _ *API) { change(sc) }
	}
	RunCases(t, []Case{
		{Name: "no user name, even for help", Words: []string{"--help"}, Status: 1,
			Scenario: host(func(sc *Scenario) { sc.User = "" }), Stderr: context + "username is empty"},
		{Name: "no token", Words: []string{"backup", "my-db"}, Status: 1,
			Scenario: host(func(sc *Scenario) { sc.Token = "" }), Stderr: context + "access token is empty"},
		{Name: "no target", Words: []string{"m"}, Status: 1,
			Scenario: host(func(sc *Scenario) { sc.Errors = map[string]string{"GetCurrentSpace": "No space targeted"} }),
			Stderr:   context + "No space targeted"},
		{Name: "host gone mid-run", Words: []string{"m"}, Status: 1,
			Scenario: host(func(sc *Scenario) { sc.Faults = map[string]string{"GetCurrentOrg": "close"} }),
			Stderr:   context + "CliRpcCmd.GetCurrentOrg: reading reply: connection closed by the host"},
		{Name: "TLS setting unavailable", Words: []string{"backup", "my-db"}, Status: 1,
			Scenario: host(func(sc *Scenario) { sc.Errors = map[string]string{"IsSSLDisabled": "not logged in"} }),
			Stderr:   tls + "not logged in"},
		{Name: "no subcommand", Status: 1,
			Stderr: "Please specify one command of: backup, get-status, list-backups, marketplace or restore\n"},
		{Name: "unknown subcommand", Words: []string{"backups", "my-db"}, Status: 1,
			Stderr: "Unknown command `backups', did you mean `backup'?\n"},
		{Name: "subcommand option before the word", Words: []string{"--unencrypted", "backup", "my-db"}, Status: 1,
			Stderr: "unknown flag `unencrypted'\n"},
		{Name: "missing argument", Words: []string{"restore", "my-db"}, Status: 1,
			Stderr: "the required argument `BACKUP-ID|SOURCE-SERVICE-INSTANCE-GUID` was not provided\n"},
		{Name: "bad limit", Words: []string{"ls", "my-db", "--limit", "x"}, Status: 1,
			Stderr: "invalid argument for flag `/l, /limit' (expected int): ..."},
		{Name: "help", Words: []string{"list-backups", "-h"}, Status: 1, Stdout: listBackupsHelp},
	})
}

// One resolution costs the host exactly five commands, in this order, after
// the user's context and the TLS setting; an offering without support too.
func TestHostCallsOfOneResolution(t *testing.T) {
	api := StartAPI(t, Route{Path: "/service_instances/db-guid/backup"})
	sc := Space(t, api)
	for _, c := range []struct {
		name, guid string
		status     int
	}{{"my-db", "db-guid", 0}, {"legacy-db", "legacy-guid", 1}} {
		res := Kovo(t, Options{Env: api.Env()}, sc, "backup", c.name)
		if res.Status != c.status {
			t.Errorf("%s: status %d, stderr %q", c.name, res.Status, res.Stderr)
		}
		want := []string{"IsMinCliVersion", "GetCurrentOrg", "GetCurrentSpace", "Username", "AccessToken", "IsSSLDisabled"}
		for i := 0; i < 5; i++ {
			want = append(want, "DisableTerminalOutput", "CallCoreCommand", "GetOutputAndReset")
		}
		if got := res.Methods(); !reflect.DeepEqual(got, want) {
			t.Errorf("%s: calls\n%v\nwant\n%v", c.name, got, want)
		}
		var commands [][]string
		for _, call := range res.Calls {
			if call.Method == "CallCoreCommand" {
				var words []string
				if err := json.Unmarshal(call.Args, &words); err != nil {
					t.Fatal(err)
				}
				commands = append(commands, words)
			}
		}
		wantCommands := [][]string{
			{"service", c.name, "--guid"},
			{"curl", "/v2/service_instances/" + c.guid},
			{"curl", "/v2/services/svc-" + c.guid},
			{"curl", "/v2/service_instances/" + c.guid},
			{"curl", "/v2/service_plans/plan-" + c.guid},
		}
		if !reflect.DeepEqual(commands, wantCommands) {
			t.Errorf("%s: host commands\n%q\nwant\n%q", c.name, commands, wantCommands)
		}
	}
}

// The token goes to the lifecycle API in "Authorization" and nowhere else;
// the /info check is made without it.
func TestTokenOnlyInAuthorization(t *testing.T) {
	api := StartAPI(t,
		Route{Path: "/info", Body: `{"features":{"incremental_recovery":true}}`},
		Route{Path: "/service_instances/db-guid/backup"},
		Route{Path: "/service_instances/db-guid/restore"},
		Route{Path: "/backups", Body: `{"backups":[]}`},
		Route{Path: "/service_instances/db-guid/status", Body: `{}`})
	sc := Space(t, api)
	for _, words := range [][]string{
		{"backup", "my-db"},
		{"restore", "my-db", "b-1", "-r", "latest", "-f"},
		{"ls", "my-db"},
		{"gs", "my-db"},
	} {
		if res := Kovo(t, Options{Env: api.Env()}, sc, words...); res.Status != 0 {
			t.Errorf("%v: status %d, stderr %q", words, res.Status, res.Stderr)
		}
	}
	requests := api.Requests(t)
	if len(requests) != 5 {
		t.Fatalf("%d requests, want 5", len(requests))
	}
	secret := strings.TrimPrefix(token, "bearer ")
	for _, r := range requests {
		auth, hasAuth := r.Headers["Authorization"]
		if r.URI == "/info" {
			if hasAuth {
				t.Errorf("%s carries Authorization", r.URI)
			}
		} else if !reflect.DeepEqual(auth, []string{token}) {
			t.Errorf("%s %s: Authorization %q", r.Method, r.URI, auth)
		}
		wantType := []string(nil)
		if r.Method == "POST" {
			wantType = []string{"application/json"}
		}
		if got := r.Headers["Content-Type"]; !reflect.DeepEqual(got, wantType) {
			t.Errorf("%s %s: Content-Type %q", r.Method, r.URI, got)
		}
		if strings.Contains(r.URI, secret) || strings.Contains(r.Body, secret) {
			t.Errorf("%s %s: token in the request line or body", r.Method, r.URI)
		}
	}
}
