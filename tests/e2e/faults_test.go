package e2e

// Faults on both sides of the plugin: the host connection breaking in every
// way the fake host can break it, and the lifecycle API answering with cut,
// corrupt or oversized bodies or with a TLS peer the plugin must refuse.
// Every case ends with one failure line on standard error (after the
// restore's announcement, where there is one), nothing on standard output
// and the specified status, within the harness's time limit.

import (
	"regexp"
	"strings"
	"testing"
	"unicode"
	"unicode/utf8"
)

// faultRoute is a Route of the fake API with a broken answer: Fault is one
// of reset, truncate, chunked_cut, corrupt_gzip and garbage (see ../fakeapi).
type faultRoute struct {
	Path   string `json:"path"`
	Status int    `json:"status,omitempty"`
	Body   string `json:"body,omitempty"`
	Fault  string `json:"fault,omitempty"`
}

// startFaultAPI is StartAPI with broken routes and the main listener in the
// given fake API mode ("" for the default TLS 1.2 and 1.3).
func startFaultAPI(t *testing.T, mode string, routes ...faultRoute) *API {
	t.Helper()
	if mode == "" {
		mode = "tls12"
	}
	return launchAPI(t, map[string][]faultRoute{"routes": routes}, "-mode", mode)
}

// linePattern turns an expected standard error into an anchored pattern:
// {*} stands for any text within the line (a cause worded by a library),
// {base} for the fake API's base URL; everything else is literal.
func linePattern(api *API, want string) *regexp.Regexp {
	parts := strings.Split(api.Expand(want), "{*}")
	for i, p := range parts {
		parts[i] = regexp.QuoteMeta(p)
	}
	return regexp.MustCompile(`^` + strings.Join(parts, `[^\n]*`) + `$`)
}

// readable reports whether s is UTF-8 without control characters other than
// line feeds: a cause must not bring raw peer bytes to the terminal.
func readable(s string) bool {
	if !utf8.ValidString(s) {
		return false
	}
	for _, r := range s {
		if r != '\n' && unicode.IsControl(r) {
			return false
		}
	}
	return true
}

// fault is one broken run: stderr is the whole expected standard error
// (see linePattern); stdout is empty unless given.
type fault struct {
	name     string
	words    []string // after "kovo"
	mode     string   // fake API mode of the main listener
	routes   []faultRoute
	host     func(sc *Scenario)
	status   int
	stdout   string
	stderr   string
	calls    []string // host methods in order, when checked
	requests *int     // requests that reached the fake API, when checked
}

func reached(n int) *int { return &n }

func runFaults(t *testing.T, cases []fault) {
	t.Helper()
	for _, c := range cases {
		c := c
		t.Run(c.name, func(t *testing.T) {
			t.Parallel()
			api := startFaultAPI(t, c.mode, c.routes...)
			sc := Space(t, api)
			// One page of offerings for the marketplace.
			sc.Commands = append(sc.Commands, HostCommand{Args: []string{"curl", "/v2/spaces/space-guid/services"},
				Output: Text(`{"resources":[{"entity":{"label":"kovo-db","extra":"{\"kovo\":true}"}}]}`)})
			if c.host != nil {
				c.host(&sc)
			}
			res := Kovo(t, Options{Env: api.Env()}, sc, c.words...)
			if res.Status != c.status {
				t.Errorf("status %d, want %d", res.Status, c.status)
			}
			if res.Stdout != c.stdout {
				t.Errorf("stdout %q, want %q", res.Stdout, c.stdout)
			}
			if !linePattern(api, c.stderr).MatchString(res.Stderr) {
				t.Errorf("stderr\n%q\nwant\n%q", res.Stderr, api.Expand(c.stderr))
			}
			if !readable(res.Stderr) {
				t.Errorf("stderr holds raw bytes: %q", res.Stderr)
			}
			if c.calls != nil && strings.Join(res.Methods(), " ") != strings.Join(c.calls, " ") {
				t.Errorf("host calls %v, want %v", res.Methods(), c.calls)
			}
			if c.requests != nil {
				if got := api.Requests(t); len(got) != *c.requests {
					t.Errorf("%d requests reached the API, want %d: %+v", len(got), *c.requests, got)
				}
			}
		})
	}
}

func faultOn(method, kind string) func(*Scenario) {
	return func(sc *Scenario) { sc.Faults = map[string]string{method: kind} }
}

func TestHostFaults(t *testing.T) {
	context := "Failed to get CF metadata. Please ensure you are logged in and targeting an org/space. Error: "
	tls := "Failed to check if TLS is disabled. Please ensure you are logged in and targeting an org/space. Error: "
	resolve := "Failed to get service instance metadata for \"my-db\": "
	guid := resolve + "failed to get service instance guid for service instance my-db: failed to get service-instance guid: "
	backup := []string{"backup", "my-db"}
	runFaults(t, []fault{
		// The user's context: the message has no line feed.
		{name: "closed before the space", words: backup, host: faultOn("GetCurrentSpace", "close"), status: 1,
			stderr: context + "CliRpcCmd.GetCurrentSpace: reading reply: connection closed by the host",
			calls:  []string{"IsMinCliVersion", "GetCurrentOrg", "GetCurrentSpace"}},
		{name: "malformed gob for the user", words: backup, host: faultOn("Username", "garbage"), status: 1,
			stderr: context + "CliRpcCmd.Username: reading response: gob: undefined type id 63"},
		{name: "token reply cut", words: backup, host: faultOn("AccessToken", "truncate"), status: 1,
			stderr: context + "CliRpcCmd.AccessToken: reading {*}"},
		{name: "org reply cut", words: backup, host: faultOn("GetCurrentOrg", "truncate"), status: 1,
			stderr: context + "CliRpcCmd.GetCurrentOrg: reading {*}"},
		{name: "token refused", words: backup, status: 1,
			host:   func(sc *Scenario) { sc.Errors = map[string]string{"AccessToken": "token expired, log in again"} },
			stderr: context + "token expired, log in again",
			calls:  []string{"IsMinCliVersion", "GetCurrentOrg", "GetCurrentSpace", "Username", "AccessToken"}},
		{name: "host gone after the version check", words: backup, host: faultOn("IsMinCliVersion", "stop"),
			status: 1, stderr: context + "dial tcp 127.0.0.1:{*}", calls: []string{"IsMinCliVersion"}},
		{name: "host gone even for help", words: []string{"backup", "-h"}, host: faultOn("IsMinCliVersion", "stop"),
			status: 1, stderr: context + "dial tcp 127.0.0.1:{*}"},

		// The TLS setting.
		{name: "malformed gob for the TLS setting", words: backup, host: faultOn("IsSSLDisabled", "garbage"),
			status: 1, stderr: tls + "CliRpcCmd.IsSSLDisabled: reading response: gob: undefined type id 63"},
		{name: "host gone before the TLS setting", words: backup, host: faultOn("AccessToken", "stop"),
			status: 1, stderr: tls + "dial tcp 127.0.0.1:{*}"},

		// Host commands of the resolution: three calls on one connection.
		{name: "closed before the command's answer", words: backup, host: faultOn("CallCoreCommand", "close"),
			status: 1, stderr: guid + "CliRpcCmd.CallCoreCommand: reading reply: connection closed by the host\n"},
		{name: "malformed gob for output disabling", words: backup,
			host: faultOn("DisableTerminalOutput", "garbage"), status: 1,
			stderr: guid + "CliRpcCmd.DisableTerminalOutput: reading response: gob: undefined type id 63\n"},
		{name: "command output cut", words: backup, host: faultOn("GetOutputAndReset", "truncate"), status: 1,
			stderr: guid + "something completely unexpected happened\n"},
		{name: "curl of the offering fails", words: backup, status: 1,
			host: func(sc *Scenario) {
				for i := range sc.Commands {
					if strings.Join(sc.Commands[i].Args, " ") == "curl /v2/services/svc-db-guid" {
						sc.Commands[i] = HostCommand{Args: sc.Commands[i].Args, Error: "Server error, status code: 502"}
					}
				}
			},
			stderr: resolve + "failed to get service metadata belonging to service instance my-db: " +
				"failed to get /v2/services/svc-db-guid err: Server error, status code: 502\n"},
		{name: "host gone before the resolution", words: backup, host: faultOn("IsSSLDisabled", "stop"),
			status: 1, stderr: guid + "Error executing cli core command\n"},
		{name: "host gone in the middle of the resolution", words: backup,
			host: faultOn("GetOutputAndReset", "stop"), status: 1,
			stderr: resolve + "failed to get service metadata belonging to service instance my-db: " +
				"failed to get /v2/service_instances/db-guid: Error executing cli core command\n"},
		{name: "marketplace: host gone before the space", words: []string{"marketplace"},
			host: faultOn("IsSSLDisabled", "stop"), status: 1, stderr: "Failed to list marketplace: dial tcp 127.0.0.1:{*}\n"},
		{name: "marketplace: page answer cut", words: []string{"m"}, host: faultOn("GetOutputAndReset", "truncate"),
			status: 1, stderr: "Failed to list marketplace: something completely unexpected happened\n"},
	})
}

func TestLifecycleAPIFaults(t *testing.T) {
	backupURL := "{base}/service_instances/db-guid/backup"
	listURL := "{base}/backups?limit=5&service_instance_guid=db-guid"
	restoreURL := "{base}/service_instances/db-guid/restore"
	statusURL := "{base}/service_instances/db-guid/status?plan_id=plan-id&service_id=service-id"
	backupSent := "Failed to backup service instance \"my-db\": http client failed request for " + backupURL +
		": Post \"" + backupURL + "\": {*}\n"
	listUnread := "Failed to list backups for service instance \"my-db\": failed to parse response: {*}\n"
	statusUnread := "Failed to get status for service instance \"my-db\": failed to parse response: {*}\n"
	// A well-formed body, so that only a read that notices the fault fails.
	on := func(path, fault string) []faultRoute {
		return []faultRoute{{Path: path, Fault: fault, Body: `{"backups":[{"id":"b-1","timestamp":1}]}`}}
	}
	onBackup := func(fault string) []faultRoute { return on("/service_instances/db-guid/backup", fault) }
	onList := func(fault string) []faultRoute { return on("/backups", fault) }
	backup := []string{"backup", "my-db"}
	list := []string{"list-backups", "my-db"}
	skipValidation := func(sc *Scenario) { sc.SSLDisabled = true }
	runFaults(t, []fault{
		// The connection reset before any answer.
		{name: "backup: reset", words: backup, routes: onBackup("reset"), status: 1, stderr: backupSent,
			requests: reached(1)},
		{name: "list-backups: reset", words: list, routes: onList("reset"), status: 1,
			stderr: "Failed to list backups for service instance \"my-db\": failed to GET backups for service " +
				"instance \"my-db\": Get \"" + listURL + "\": {*}\n"},
		{name: "get-status: reset", words: []string{"get-status", "my-db"},
			routes: on("/service_instances/db-guid/status", "reset"), status: 1,
			stderr: "Failed to get status for service instance \"my-db\": failed to GET status for service " +
				"instance \"my-db\": Get \"" + statusURL + "\": {*}\n"},
		{name: "restore: reset", words: []string{"restore", "my-db", "b-1", "-f"},
			routes: on("/service_instances/db-guid/restore", "reset"), status: 1,
			stderr: "Restoring service instance my-db in org acme / space dev as alice...\n" +
				"This action will overwrite all data in this service instance.\n" +
				"Failed to restore service instance \"my-db\": http client failed request for " + restoreURL +
				": Post \"" + restoreURL + "\": {*}\n", requests: reached(1)},
		{name: "restore: reset at the info check", words: []string{"restore", "my-db", "b-1", "-r", "latest", "-f"},
			routes: on("/info", "reset"), status: 1,
			stderr: "failed to GET endpoint \"{base}/info\": Get \"{base}/info\": {*}\n", requests: reached(1)},

		// A 200 answer whose body cannot be read or decoded.
		{name: "list-backups: body cut short", words: list, routes: onList("truncate"), status: 1, stderr: listUnread},
		{name: "list-backups: chunked body cut", words: list, routes: onList("chunked_cut"), status: 1,
			stderr: listUnread},
		{name: "list-backups: corrupt gzip", words: list, routes: onList("corrupt_gzip"), status: 1,
			stderr: listUnread},
		{name: "list-backups: 10 MB of garbage", words: list, routes: onList("garbage"), status: 1,
			stderr: listUnread},
		{name: "list-backups: terminal control bytes", words: list, status: 1, stderr: listUnread,
			routes: []faultRoute{{Path: "/backups", Body: "\x1b]0;owned\x07\x1b[2J"}}},
		{name: "restore: 10 MB of garbage at the info check", words: []string{"restore", "my-db", "b-1", "-r", "latest"},
			routes: on("/info", "garbage"), status: 1,
			stderr: "failed to decode response from /info endpoint \"{base}/info\": {*}\n", requests: reached(1)},
		{name: "get-status: chunked body cut", words: []string{"gs", "my-db"},
			routes: on("/service_instances/db-guid/status", "chunked_cut"), status: 1, stderr: statusUnread},
		{name: "get-status: 10 MB of garbage", words: []string{"gs", "my-db"},
			routes: on("/service_instances/db-guid/status", "garbage"), status: 1, stderr: statusUnread},

		// An error status whose body is unreadable falls back to the status code.
		{name: "list-backups: 503 with a cut body", words: list, status: 1,
			routes: []faultRoute{{Path: "/backups", Status: 503, Body: `{"user_message":"down"}`, Fault: "truncate"}},
			stderr: "Failed to list backups for service instance \"my-db\": failed due to server error, status code: 503\n"},

		// The body of an accepted backup is never read, so its faults go unnoticed.
		{name: "backup: accepted, body cut", words: backup, routes: onBackup("truncate"), stdout: "OK\n"},
		{name: "backup: accepted, corrupt gzip", words: backup, routes: onBackup("corrupt_gzip"), stdout: "OK\n"},
		{name: "backup: accepted, 10 MB of garbage", words: backup, routes: onBackup("garbage"), stdout: "OK\n"},
		// Nor waited for: an answer whose body never ends does not hold the plugin up.
		{name: "backup: accepted, body never ends", words: backup, routes: onBackup("stall"), stdout: "OK\n"},
		{name: "restore: accepted, body never ends", words: []string{"restore", "my-db", "b-1", "-f"},
			routes: on("/service_instances/db-guid/restore", "stall"), stdout: "OK\n",
			stderr: "Restoring service instance my-db in org acme / space dev as alice...\n" +
				"This action will overwrite all data in this service instance.\n"},
		{name: "restore: info check 404, body never ends", words: []string{"restore", "my-db", "b-1", "-r", "latest"},
			routes: []faultRoute{{Path: "/info", Status: 404, Fault: "stall"}}, status: 1, requests: reached(1),
			stderr: "this version of the kovo api does not support incremental recovery or point-in-time recovery\n"},

		// TLS peers the plugin must refuse: nothing reaches the API.
		{name: "certificate for another host", words: backup, mode: "wronghost", routes: onBackup(""), status: 1,
			stderr: backupSent, requests: reached(0)},
		{name: "expired certificate", words: backup, mode: "expired", routes: onBackup(""), status: 1,
			stderr: backupSent, requests: reached(0)},
		{name: "TLS 1.3 only", words: backup, mode: "tls13", routes: onBackup(""), status: 1, stderr: backupSent,
			requests: reached(0)},
		{name: "TLS 1.3 only, validation skipped", words: backup, mode: "tls13", routes: onBackup(""),
			host: skipValidation, status: 1, stderr: backupSent, requests: reached(0)},
		{name: "TLS 1.3 only, listing", words: list, mode: "tls13", routes: onList(""), status: 1,
			stderr: "Failed to list backups for service instance \"my-db\": failed to GET backups for service " +
				"instance \"my-db\": Get \"" + listURL + "\": {*}\n", requests: reached(0)},
		{name: "expired certificate at the info check", words: []string{"restore", "my-db", "b-1", "-r", "latest"},
			mode: "expired", routes: on("/info", ""), status: 1,
			stderr: "failed to GET endpoint \"{base}/info\": Get \"{base}/info\": {*}\n", requests: reached(0)},
		// Skipping validation is the host's choice and lets a bad certificate pass.
		{name: "expired certificate, validation skipped", words: backup, mode: "expired", routes: onBackup(""),
			host: skipValidation, stdout: "OK\n", stderr: "", requests: reached(1)},
	})
}
