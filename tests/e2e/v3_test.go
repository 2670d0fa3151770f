package e2e

// Foundations whose Cloud Controller API v2 is switched off (the front
// proxy's text) or removed (the Cloud Controller's Unknown-request
// document): the fake host answers every v2 read that way and the plugin
// reads API v3 through the host's curl.

import (
	"strings"
	"testing"
)

// v3Instance gives the host commands that answer the v3 reads of an
// instance: the list for its name in space-guid and its plan with the
// offering included (catalog metadata given as JSON, or "" to leave it out).
func v3Instance(t *testing.T, name, guid, label, metadata string) []HostCommand {
	member := ""
	if metadata != "" {
		member = `,"metadata":` + metadata
	}
	list := `{"pagination":{"total_results":1,"next":null},"resources":[{"guid":"` + guid + `","name":"` + name +
		`","type":"managed","relationships":{"space":{"data":{"guid":"space-guid"}},` +
		`"service_plan":{"data":{"guid":"plan-` + guid + `"}}},"metadata":{"labels":{},"annotations":{}}}]}`
	plan := "{\n  \"guid\": \"plan-" + guid + "\",\n  \"name\": \"small\",\n" +
		`  "broker_catalog": {"id": "plan-id", "metadata": {"bullets": []}},` + "\n" +
		`  "relationships": {"service_offering": {"data": {"guid": "off-` + guid + `"}}},` + "\n" +
		`  "included": {"service_offerings": [{"guid": "off-` + guid + `", "name": "` + label +
		`", "broker_catalog": {"id": "service-id"` + member + "}}]}\n}\n"
	return []HostCommand{
		{Args: []string{"curl", v3ListPath(name)}, Output: Text(list)},
		{Args: []string{"curl", "/v3/service_plans/plan-" + guid + "?include=service_offering"}, Output: Text(plan)},
	}
}

func v3ListPath(name string) string {
	return "/v3/service_instances?names=" + name + "&space_guids=space-guid"
}

const v3Offerings = "/v3/service_offerings?space_guids=space-guid&per_page=5000"

// spaceWithoutV2 is the sample space on a foundation without API v2.
func spaceWithoutV2(t *testing.T, api *API, mode string) Scenario {
	sc := Space(t, api)
	sc.V2 = mode
	v3Error := `{"errors":[{"detail":"You are not authorized to perform the requested action",` +
		`"title":"CF-NotAuthorized","code":10003}]}`
	sc.Commands = append(sc.Commands, v3Instance(t, "my-db", "db-guid", "kovo-db",
		`{"displayName":"Kovo DB","kovo":true,"kovoAPI":"`+api.Base+`"}`)...)
	sc.Commands = append(sc.Commands, v3Instance(t, "legacy-db", "legacy-guid", "legacy", "")...)
	locked := v3Instance(t, "locked-db", "locked-guid", "kovo-db", "{}")
	locked[1].Output = Text(v3Error)
	sc.Commands = append(sc.Commands, locked...)
	sc.Commands = append(sc.Commands,
		HostCommand{Args: []string{"curl", v3ListPath("nope")}, Output: Text(`{"pagination":{},"resources":[]}`)},
		HostCommand{Args: []string{"curl", v3Offerings}, Output: Text(`{"pagination":{"next":{"href":` +
			`"https://api.example.com/v3/service_offerings?page=2&per_page=5000&space_guids=space-guid"}},"resources":[` +
			`{"guid":"o1","name":"kovo-db","broker_catalog":{"id":"service-id","metadata":{"kovo":true}}},` +
			`{"guid":"o2","name":"legacy","broker_catalog":{"id":"legacy-id","metadata":null}}]}`)},
		HostCommand{Args: []string{"curl", "/v3/service_offerings?page=2&per_page=5000&space_guids=space-guid"},
			Output: Text(`{"pagination":{"next":null},"resources":[{"guid":"o3","name":"mq","broker_catalog":{"id":"mq-id"}}]}`)})
	return sc
}

func TestWithoutV2(t *testing.T) {
	resolve := func(name string) [][]string {
		return [][]string{{"service", name, "--guid"}, {"curl", v3ListPath(name)},
			{"curl", "/v3/service_plans/plan-" + map[string]string{"my-db": "db-guid", "legacy-db": "legacy-guid",
				"locked-db": "locked-guid"}[name] + "?include=service_offering"}}
	}
	metadataFailed := `Failed to get service instance metadata for "`
	cases := []struct {
		name     string
		words    []string
		routes   []Route
		status   int
		stdout   string
		stderr   string
		commands [][]string
		requests []string
	}{
		{name: "backup", words: []string{"backup", "my-db"},
			routes: []Route{{Method: "POST", Path: "/service_instances/db-guid/backup"}},
			stdout: "OK\n", commands: resolve("my-db"),
			requests: []string{"POST /service_instances/db-guid/backup " + backupBody}},
		{name: "restore", words: []string{"restore", "my-db", "backup-1", "-f"},
			routes: []Route{{Method: "POST", Path: "/service_instances/db-guid/restore"}},
			stdout: "OK\n", stderr: announcement, commands: resolve("my-db"),
			requests: []string{`POST /service_instances/db-guid/restore {"plan_id":"plan-id","service_id":"service-id","backup_id":"backup-1"}`}},
		{name: "list-backups", words: []string{"list-backups", "my-db"},
			routes:   []Route{{Method: "GET", Path: "/backups", Body: `{"backups":[{"id":"backup-1","timestamp":1709474829}]}`}},
			stdout:   backupsHeading + "Backup ID   Time of Backup\n" + "backup-1    Sun Mar  3 14:07:09 UTC 2024\n",
			commands: resolve("my-db"),
			requests: []string{"GET /backups?limit=5&service_instance_guid=db-guid"}},
		{name: "get-status", words: []string{"get-status", "my-db"},
			routes: []Route{{Method: "GET", Path: "/service_instances/db-guid/status",
				Body: `{"status":"Backup completed","time":1709647629,"backup_id":"backup-3","operation_type":"backup"}`}},
			stdout: statusHeading + "Backup ID   Time of Backup                 Status             Reason\n" +
				"backup-3    Tue Mar  5 14:07:09 UTC 2024   Backup completed\n",
			commands: resolve("my-db"),
			requests: []string{"GET /service_instances/db-guid/status?plan_id=plan-id&service_id=service-id"}},
		{name: "marketplace", words: []string{"marketplace"},
			stdout: marketHeading + "service   supports KOVO\nkovo-db   yes\nlegacy    no\nmq        no\n",
			commands: [][]string{{"curl", "/v2/spaces/space-guid/services"}, {"curl", v3Offerings},
				{"curl", "/v3/service_offerings?page=2&per_page=5000&space_guids=space-guid"}}},
		{name: "unknown instance", words: []string{"backup", "nope"}, status: 1,
			stderr: metadataFailed + `nope": failed to get service instance guid for service instance nope: ` +
				"failed to get service-instance guid: Service instance nope not found\n",
			commands: [][]string{{"service", "nope", "--guid"}, {"curl", v3ListPath("nope")}}, requests: []string{}},
		{name: "offering without support", words: []string{"ls", "legacy-db"}, status: 1,
			stderr:   metadataFailed + `legacy-db": service "legacy" does not support backups` + "\n",
			commands: resolve("legacy-db"), requests: []string{}},
		{name: "v3 error document", words: []string{"gs", "locked-db"}, status: 1,
			stderr: metadataFailed + `locked-db": failed to get service metadata belonging to service instance locked-db: ` +
				"failed to get /v3/service_plans/plan-locked-guid?include=service_offering: Cloud Controller error " +
				"CF-NotAuthorized: You are not authorized to perform the requested action\n",
			commands: resolve("locked-db"), requests: []string{}},
	}
	for _, mode := range []string{"off", "removed"} {
		for _, c := range cases {
			mode, c := mode, c
			t.Run(mode+"/"+c.name, func(t *testing.T) {
				t.Parallel()
				api := StartAPI(t, c.routes...)
				res := Kovo(t, Options{Env: api.Env()}, spaceWithoutV2(t, api, mode), c.words...)
				if res.Status != c.status || res.Stdout != api.Expand(c.stdout) || res.Stderr != c.stderr {
					t.Errorf("status %d, stdout\n%q\nstderr\n%q\nwant %d,\n%q\n%q",
						res.Status, res.Stdout, res.Stderr, c.status, api.Expand(c.stdout), c.stderr)
				}
				var commands []string
				for _, call := range res.Calls {
					if call.Method == "CallCoreCommand" {
						commands = append(commands, string(call.Args))
					}
				}
				want := []string{}
				for _, args := range c.commands {
					want = append(want, jsonText(t, args))
				}
				if strings.Join(commands, "\n") != strings.Join(want, "\n") {
					t.Errorf("host commands\n%s\nwant\n%s", strings.Join(commands, "\n"), strings.Join(want, "\n"))
				}
				if c.requests != nil {
					got := []string{}
					for _, r := range api.Requests(t) {
						got = append(got, r.Summary())
					}
					if strings.Join(got, "\n") != strings.Join(c.requests, "\n") {
						t.Errorf("requests\n%s\nwant\n%s", strings.Join(got, "\n"), strings.Join(c.requests, "\n"))
					}
				}
			})
		}
	}
}

// The marketplace's first v3 page is an error document: a failure, never an
// empty listing.
func TestWithoutV2MarketplaceError(t *testing.T) {
	api := StartAPI(t)
	sc := spaceWithoutV2(t, api, "removed")
	for i := range sc.Commands {
		if sc.Commands[i].Args[0] == "curl" && sc.Commands[i].Args[1] == v3Offerings {
			sc.Commands[i].Output = Text(`{"errors":[{"detail":"Token is expired","title":"CF-InvalidAuthToken","code":1000}]}`)
		}
	}
	res := Kovo(t, Options{Env: api.Env()}, sc, "m")
	want := "Failed to list marketplace: Cloud Controller error CF-InvalidAuthToken: Token is expired\n"
	if res.Status != 1 || res.Stdout != "" || res.Stderr != want {
		t.Errorf("status %d, stdout %q, stderr %q; want 1, \"\", %q", res.Status, res.Stdout, res.Stderr, want)
	}
}

// Where v2 answers, an error document fails the read it answers: never an
// offering without support or an empty marketplace.
func TestCloudControllerErrorDocuments(t *testing.T) {
	denied := `{"description":"You are not authorized to perform the requested action",` +
		`"error_code":"CF-NotAuthorized","code":10003}`
	answer := func(path string) func(sc *Scenario, _ *API) {
		return func(sc *Scenario, _ *API) {
			sc.Commands = append([]HostCommand{{Args: []string{"curl", path}, Output: Text(denied + "\n")}}, sc.Commands...)
		}
	}
	RunCases(t, []Case{
		{Name: "offering read", Words: []string{"backup", "my-db"}, Scenario: answer("/v2/services/svc-db-guid"),
			Status: 1, Requests: []string{},
			Stderr: `Failed to get service instance metadata for "my-db": failed to get service metadata belonging to ` +
				"service instance my-db: failed to get /v2/services/svc-db-guid err: Cloud Controller error " +
				"CF-NotAuthorized: You are not authorized to perform the requested action\n"},
		{Name: "marketplace page", Words: []string{"marketplace"}, Scenario: answer("/v2/spaces/space-guid/services"),
			Status: 1, Stderr: "Failed to list marketplace: Cloud Controller error CF-NotAuthorized: You are not " +
				"authorized to perform the requested action\n"},
	})
}
