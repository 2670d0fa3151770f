package e2e

import "testing"

const backupBody = `{"plan_id": "plan-id", "service_id": "service-id"}`

func TestBackup(t *testing.T) {
	accepted := Route{Method: "POST", Path: "/service_instances/db-guid/backup", Body: `{"state":"started"}`}
	answer := func(status int, body string) Route {
		return Route{Method: "POST", Path: "/service_instances/db-guid/backup", Status: status, Body: body}
	}
	sent := []string{"POST /service_instances/db-guid/backup " + backupBody}
	RunCases(t, []Case{
		{Name: "accepted", Words: []string{"backup", "my-db"}, Routes: []Route{accepted},
			Stdout: "OK\n", Requests: sent},
		{Name: "alias", Words: []string{"b", "my-db"}, Routes: []Route{accepted}, Stdout: "OK\n", Requests: sent},
		{Name: "extra words ignored", Words: []string{"backup", "my-db", "more", "words"}, Routes: []Route{accepted},
			Stdout: "OK\n", Requests: sent},
		{Name: "accepted without body", Words: []string{"backup", "my-db"}, Routes: []Route{answer(200, "")},
			Stdout: "OK\n"},
		{Name: "202 with user message", Words: []string{"backup", "my-db"},
			Routes: []Route{answer(202, `{"user_message":"a backup is already running"}`)}, Status: 1,
			Stderr: "Failed to backup service instance \"my-db\": failed, response: a backup is already running\n"},
		{Name: "500 without message", Words: []string{"backup", "my-db"}, Routes: []Route{answer(500, "oops")},
			Status: 1,
			Stderr: "Failed to backup service instance \"my-db\": failed due to server error, status code: 500\n"},
		{Name: "plain http refused", Words: []string{"backup", "plain-db"}, Status: 1,
			Stderr: "Failed to backup service instance \"plain-db\": http client failed request for " +
				"{plain}/service_instances/plain-guid/backup: http is not allowed, url: " +
				"{plain}/service_instances/plain-guid/backup\n",
			Requests: []string{}},
		{Name: "plain http allowed", Words: []string{"backup", "plain-db", "--unencrypted"},
			Routes: []Route{{Path: "/service_instances/plain-guid/backup"}}, Stdout: "OK\n",
			Requests: []string{"plain: POST /service_instances/plain-guid/backup " + backupBody}},
		{Name: "certificate not trusted", Words: []string{"backup", "my-db"}, Routes: []Route{accepted},
			Env: []string{}, Status: 1,
			Stderr: "Failed to backup service instance \"my-db\": http client failed request for " +
				"{base}/service_instances/db-guid/backup: Post \"{base}/service_instances/db-guid/backup\": ...",
			Requests: []string{}},
		{Name: "host skips validation", Words: []string{"backup", "my-db"}, Routes: []Route{accepted},
			Env: []string{}, Scenario: func(sc *Scenario, _ *API) { sc.SSLDisabled = true },
			Stdout: "OK\n", Requests: sent},
		{Name: "host name resolved", Words: []string{"backup", "named-db"},
			Routes: []Route{{Method: "POST", Path: "/service_instances/named-guid/backup"}},
			Scenario: func(sc *Scenario, api *API) {
				sc.Commands = append(sc.Commands, Instance(t, "named-db", "named-guid", "kovo-db", Supported(t, api.Localhost))...)
			},
			Stdout: "OK\n", Requests: []string{"POST /service_instances/named-guid/backup " + backupBody}},
		{Name: "offering without support", Words: []string{"backup", "legacy-db"}, Status: 1,
			Stderr:   "Failed to get service instance metadata for \"legacy-db\": service \"legacy\" does not support backups\n",
			Requests: []string{}},
		{Name: "unknown instance", Words: []string{"backup", "nope"}, Status: 1,
			Stderr: "Failed to get service instance metadata for \"nope\": failed to get service instance guid " +
				"for service instance nope: failed to get service-instance guid: Service instance nope not found\n"},
	})
}
