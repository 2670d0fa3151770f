package e2e

import (
	"encoding/json"
	"fmt"
	"os"
	"strings"
	"testing"
)

const (
	backupsHeading = "Getting backups of service instance my-db in org acme / space dev as alice...\n"
	statusHeading  = "Getting status of service instance my-db in org acme / space dev as alice...\n"
	marketHeading  = "Getting services from marketplace in org acme / space dev as alice...\n"
)

func TestListBackups(t *testing.T) {
	listing := func(status int, body string) []Route {
		return []Route{{Method: "GET", Path: "/backups", Status: status, Body: body}}
	}
	// Oldest first and in mixed letter case; printed newest first.
	three := listing(200, `{"backups":[{"id":"backup-1","timestamp":1709474829},`+
		`{"ID":"backup-3","Timestamp":1709647629},{"id":"backup-2","timestamp":1709561229}]}`)
	report := backupsHeading +
		"Backup ID   Time of Backup\n" +
		"backup-3    Tue Mar  5 14:07:09 UTC 2024\n" +
		"backup-2    Mon Mar  4 14:07:09 UTC 2024\n" +
		"backup-1    Sun Mar  3 14:07:09 UTC 2024\n"
	failed := `Failed to list backups for service instance "my-db": `
	RunCases(t, []Case{
		{Name: "sorted, default limit", Words: []string{"list-backups", "my-db"}, Routes: three, Stdout: report,
			Requests: []string{"GET /backups?limit=5&service_instance_guid=db-guid"}},
		{Name: "alias, limit on the wire only", Words: []string{"ls", "my-db", "-l", "2"}, Routes: three,
			Stdout: report, Requests: []string{"GET /backups?limit=2&service_instance_guid=db-guid"}},
		{Name: "negative limit", Words: []string{"list-backups", "my-db", "--limit=-3"}, Routes: three,
			Stdout: report, Requests: []string{"GET /backups?limit=-3&service_instance_guid=db-guid"}},
		{Name: "no backups", Words: []string{"ls", "my-db"}, Routes: listing(200, `{"backups":null}`),
			Stdout: backupsHeading + "Backup ID   Time of Backup\n"},
		{Name: "not found", Words: []string{"ls", "my-db"}, Status: 1,
			Stderr: failed + "failed due to server error, status code: 404\n"},
		{Name: "empty body", Words: []string{"ls", "my-db"}, Routes: listing(200, ""), Status: 1,
			Stderr: failed + "failed to parse response: unexpected end of JSON input\n"},
		{Name: "timestamp with exponent", Words: []string{"ls", "my-db"}, Status: 1,
			Routes: listing(200, `{"backups":[{"id":"b","timestamp":1.7e9}]}`),
			Stderr: failed + "failed to parse response: ..."},
		{Name: "plain http refused", Words: []string{"ls", "plain-db"}, Status: 1,
			Stderr: `Failed to list backups for service instance "plain-db": failed to GET backups for service ` +
				`instance "plain-db": http is not allowed, url: {plain}/backups?limit=5&service_instance_guid=plain-guid` + "\n",
			Requests: []string{}},
		{Name: "plain http allowed", Words: []string{"ls", "plain-db", "--unencrypted"}, Routes: three,
			Stdout:   "Getting backups of service instance plain-db in org acme / space dev as alice...\n" + report[len(backupsHeading):],
			Requests: []string{"plain: GET /backups?limit=5&service_instance_guid=plain-guid"}},
		{Name: "offering without support", Words: []string{"ls", "legacy-db"}, Status: 1,
			Stderr: "Failed to get service instance metadata for \"legacy-db\": service \"legacy\" does not support backups\n"},
	})
}

func TestGetStatus(t *testing.T) {
	status := func(code int, body string) []Route {
		return []Route{{Method: "GET", Path: "/service_instances/db-guid/status", Status: code, Body: body}}
	}
	failed := `Failed to get status for service instance "my-db": `
	RunCases(t, []Case{
		{Name: "backup", Words: []string{"get-status", "my-db"},
			Routes: status(200, `{"status":"Backup completed","time":1709647629,"backup_id":"backup-3","operation_type":"backup"}`),
			Stdout: statusHeading +
				"Backup ID   Time of Backup                 Status             Reason\n" +
				"backup-3    Tue Mar  5 14:07:09 UTC 2024   Backup completed\n",
			Requests: []string{"GET /service_instances/db-guid/status?plan_id=plan-id&service_id=service-id"}},
		{Name: "restore to a target time", Words: []string{"gs", "my-db"},
			Routes: status(200, `{"status":"Restore failed","time":1709650000,"reason":"storage quota exceeded",`+
				`"target_timestamp":"2024-03-05T14:00:00Z","operation_type":"restore"}`),
			Stdout: statusHeading +
				"Target Timestamp       Time of Restore                Status           Reason\n" +
				"2024-03-05T14:00:00Z   Tue Mar  5 14:46:40 UTC 2024   Restore failed   storage quota exceeded\n"},
		{Name: "restore told by the message", Words: []string{"gs", "my-db"},
			Routes: status(200, `{"status":"A Restore is running","backup_id":"backup-2"}`),
			Stdout: statusHeading +
				"Backup ID   Time of Restore                Status                 Reason\n" +
				"backup-2    Thu Jan  1 00:00:00 UTC 1970   A Restore is running\n"},
		{Name: "no operation", Words: []string{"gs", "my-db"},
			Routes: status(200, `{"status":"No operation in progress","reason":"not shown"}`),
			Stdout: statusHeading + "Status                     Reason\n" + "No operation in progress   n/a\n"},
		{Name: "server error with message", Words: []string{"gs", "my-db"},
			Routes: status(500, `{"user_message":"lifecycle API unavailable"}`), Status: 1,
			Stderr: failed + "failed, response: lifecycle API unavailable\n"},
		{Name: "quoted time", Words: []string{"gs", "my-db"}, Routes: status(200, `{"time":"1709647629"}`), Status: 1,
			Stderr: failed + "failed to parse response: ..."},
		{Name: "plain http refused", Words: []string{"gs", "plain-db"}, Status: 1,
			Stderr: `Failed to get status for service instance "plain-db": failed to GET status for service ` +
				`instance "plain-db": http is not allowed, url: ` +
				"{plain}/service_instances/plain-guid/status?plan_id=plan-id&service_id=service-id\n",
			Requests: []string{}},
		{Name: "unknown instance", Words: []string{"gs", "nope"}, Status: 1,
			Stderr: "Failed to get service instance metadata for \"nope\": failed to get service instance guid " +
				"for service instance nope: failed to get service-instance guid: Service instance nope not found\n"},
	})
}

// offerings scripts the pages of the space's offerings: each page is a list
// of label and catalog extension pairs, or the literal output of the curl
// when it is a single text.
func offerings(t *testing.T, pages ...[]string) func(*Scenario, *API) {
	return func(sc *Scenario, _ *API) {
		for i, page := range pages {
			path := "/v2/spaces/space-guid/services"
			if i > 0 {
				path += fmt.Sprintf("?page=%d", i+1)
			}
			cmd := HostCommand{Args: []string{"curl", path}}
			if len(page) == 1 {
				cmd.Output = Text(page[0])
			} else {
				doc := map[string]any{"total_results": len(page) / 2, "next_url": nil}
				if i+1 < len(pages) {
					doc["next_url"] = fmt.Sprintf("/v2/spaces/space-guid/services?page=%d", i+2)
				}
				resources := []any{}
				for j := 0; j+1 < len(page); j += 2 {
					resources = append(resources, map[string]any{"entity": map[string]any{
						"label": page[j], "unique_id": page[j] + "-id", "extra": page[j+1]}})
				}
				doc["resources"] = resources
				cmd.Output = Text(jsonText(t, doc))
			}
			sc.Commands = append(sc.Commands, cmd)
		}
	}
}

func TestMarketplace(t *testing.T) {
	supported := `{"kovo":true,"kovoAPI":"https://kovo.example/api"}`
	failed := "Failed to list marketplace: "
	RunCases(t, []Case{
		{Name: "two pages", Words: []string{"marketplace"},
			Scenario: offerings(t, []string{"kovo-db", supported, "legacy", `{"kovo":false}`},
				[]string{"cache", `{}`, "search", `{"Kovo":true}`, "queue", `null`}),
			Stdout: marketHeading +
				"service   supports KOVO\n" +
				"kovo-db   yes\n" +
				"legacy    no\n" +
				"cache     no\n" +
				"search    yes\n" +
				"queue     no\n",
			Requests: []string{}},
		{Name: "alias, no offerings", Words: []string{"m"}, Scenario: offerings(t, []string{`{"resources":[]}`}),
			Stdout: marketHeading + "service   supports KOVO\n"},
		{Name: "empty extension", Words: []string{"m"},
			Scenario: offerings(t, []string{"bare", "", "kovo-db", supported}, []string{"plain", ""}),
			Stdout:   marketHeading + "service   supports KOVO\nbare      no\nkovo-db   yes\nplain     no\n"},
		{Name: "empty extension beside a broken one", Words: []string{"m"},
			Scenario: offerings(t, []string{"bare", "", "kovo-db", supported}, []string{"odd", `{"kovo":1}`}),
			Status:   1, Stderr: failed + "failed to parse service offering catalog: ..."},
		{Name: "pages as the Cloud Controller sends them", Words: []string{"m"},
			Scenario: func(sc *Scenario, api *API) {
				next := "/v2/spaces/space-guid/services?order-direction=asc&page=2&results-per-page=50"
				sc.Commands = append(sc.Commands,
					HostCommand{Args: []string{"curl", "/v2/spaces/space-guid/services"},
						Lines: ccPage(t, next, ccOffering("user-provided-syslog", nil), ccOffering("kovo-db", &supported))},
					HostCommand{Args: []string{"curl", next},
						Lines: ccPage(t, "", ccOffering("p-redis", nil))})
			},
			Stdout: marketHeading + "service                supports KOVO\n" +
				"user-provided-syslog   no\n" +
				"kovo-db                yes\n" +
				"p-redis                no\n"},
		{Name: "flag as text", Words: []string{"m"}, Scenario: offerings(t, []string{"odd", `{"kovo":"true"}`, "x", "{}"}),
			Status: 1, Stderr: failed + "failed to parse service offering catalog: ..."},
		{Name: "page not JSON", Words: []string{"m"},
			Scenario: offerings(t, []string{"kovo-db", supported}, []string{"<html>"}), Status: 1,
			Stderr: failed + "error unmarshaling /v2/spaces/space-guid/services?page=2 response: ..."},
		{Name: "page read fails", Words: []string{"m"},
			Scenario: func(sc *Scenario, api *API) {
				offerings(t, []string{"kovo-db", supported}, []string{"-"})(sc, api)
				sc.Commands[len(sc.Commands)-1].Success = Bool(false)
			},
			Status: 1, Stderr: failed + "Error executing cli core command\n"},
	})
}

// ccOffering is one service offering as the Cloud Controller lists it, every
// usual field present; extra nil stands for the API's null.
func ccOffering(label string, extra *string) map[string]any {
	var ext any
	if extra != nil {
		ext = *extra
	}
	guid := "guid-" + label
	return map[string]any{
		"metadata": map[string]any{"guid": guid, "url": "/v2/services/" + guid,
			"created_at": "2024-03-05T14:07:09Z", "updated_at": "2024-03-05T14:07:09Z"},
		"entity": map[string]any{
			"label": label, "provider": nil, "url": nil, "description": label + " service",
			"long_description": nil, "version": nil, "info_url": nil, "active": true, "bindable": true,
			"unique_id": "id-" + label, "extra": ext, "tags": []string{}, "requires": []string{},
			"documentation_url": nil, "service_broker_guid": "broker-guid", "service_broker_name": "broker",
			"plan_updateable": false, "bindings_retrievable": true, "instances_retrievable": true,
			"allow_context_updates": false, "service_plans_url": "/v2/services/" + guid + "/service_plans"},
	}
}

// ccPage is a page of offerings as `cf curl` prints it: indented, one
// line per host output line; next "" stands for a null next_url.
func ccPage(t *testing.T, next string, resources ...map[string]any) []string {
	var nextURL any
	if next != "" {
		nextURL = next
	}
	page := map[string]any{"total_results": 3, "total_pages": 2, "prev_url": nil,
		"next_url": nextURL, "resources": resources}
	data, err := json.MarshalIndent(page, "", "   ")
	if err != nil {
		t.Fatal(err)
	}
	return strings.Split(string(data), "\n")
}

// A reader of standard output that went away (cf kovo ls db | head -0) makes
// writes fail; the report is given up quietly and the status stays 0.
func TestReaderOfOutputGone(t *testing.T) {
	api := StartAPI(t,
		Route{Method: "GET", Path: "/backups", Body: `{"backups":[{"id":"b-1","timestamp":1709474829}]}`},
		Route{Method: "POST", Path: "/service_instances/db-guid/backup"})
	sc := Space(t, api)
	sc.Commands = append(sc.Commands, HostCommand{Args: []string{"curl", "/v2/spaces/space-guid/services"},
		Output: Text(`{"resources":[{"entity":{"label":"kovo-db","extra":"{\"kovo\":true}"}}]}`)})
	for _, words := range [][]string{{"ls", "my-db"}, {"backup", "my-db"}, {"m"}} {
		r, w, err := os.Pipe()
		if err != nil {
			t.Fatal(err)
		}
		r.Close()
		res := Kovo(t, Options{Env: api.Env(), Stdout: w}, sc, words...)
		w.Close()
		if res.Status != 0 || res.Stderr != "" {
			t.Errorf("%v: status %d, stderr %q; want 0 and nothing", words, res.Status, res.Stderr)
		}
	}
}
