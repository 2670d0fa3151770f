package e2e

import "testing"

const (
	announcement = "Restoring service instance my-db in org acme / space dev as alice...\n" +
		"This action will overwrite all data in this service instance.\n"
	question  = "Really restore the service instance my-db? [yN]: "
	cancelled = "Operation cancelled.\n"
	invalid   = "invalid input (not y, n, yes, or no)\n"
)

func TestRestore(t *testing.T) {
	restored := Route{Method: "POST", Path: "/service_instances/db-guid/restore"}
	info := func(status int, body string) Route {
		return Route{Method: "GET", Path: "/info", Status: status, Body: body}
	}
	allFeatures := info(200, `{"features":{"incremental_recovery":true,"point_in_time_recovery":true}}`)
	fromBackup := `POST /service_instances/db-guid/restore {"plan_id":"plan-id","service_id":"service-id","backup_id":"backup-1"}`
	asked := func(words ...string) []string { return append([]string{"restore", "my-db", "backup-1"}, words...) }
	RunCases(t, []Case{
		// Confirmation.
		{Name: "forced", Words: asked("--force"), Routes: []Route{restored},
			Stdout: "OK\n", Stderr: announcement, Requests: []string{fromBackup}},
		{Name: "alias, forced", Words: []string{"r", "my-db", "backup-1", "-f"}, Routes: []Route{restored},
			Stdout: "OK\n", Stderr: announcement, Requests: []string{fromBackup}},
		{Name: "answer y", Words: asked(), Routes: []Route{restored}, Stdin: "y\n",
			Stdout: "OK\n", Stderr: announcement + question + "y\n", Requests: []string{fromBackup}},
		{Name: "answer yes with carriage return", Words: asked(), Routes: []Route{restored}, Stdin: "yes\r\n",
			Stdout: "OK\n", Stderr: announcement + question + "yes\n", Requests: []string{fromBackup}},
		{Name: "capital Yes asked again, then n", Words: asked(), Routes: []Route{restored}, Stdin: "Yes\nn\n",
			Stderr:   announcement + question + "Yes\n" + invalid + question + "n\n" + cancelled,
			Requests: []string{}},
		{Name: "empty answer declines", Words: asked(), Routes: []Route{restored}, Stdin: "\n",
			Stderr: announcement + question + "\n" + cancelled, Requests: []string{}},
		{Name: "no input", Words: asked(), Routes: []Route{restored},
			Stderr: announcement + question + cancelled, Requests: []string{}},
		{Name: "input ends mid-line", Words: asked(), Routes: []Route{restored}, Stdin: "y",
			Stderr: announcement + question + cancelled, Requests: []string{}},
		{Name: "name shown literally", Words: []string{"restore", "{{.Name}} %s", "backup-1"},
			Scenario: func(sc *Scenario, api *API) {
				sc.Commands = append(sc.Commands, Instance(t, "{{.Name}} %s", "odd-guid", "kovo-db", Supported(t, api.Base))...)
			},
			Stdin: "n\n",
			Stderr: "Restoring service instance {{.Name}} %s in org acme / space dev as alice...\n" +
				"This action will overwrite all data in this service instance.\n" +
				"Really restore the service instance {{.Name}} %s? [yN]: n\n" + cancelled,
			Requests: []string{}},

		// Restore points and target times.
		{Name: "point in time", Routes: []Route{allFeatures, restored},
			Words:  []string{"restore", "my-db", "source-guid", "-r", "point-in-time", "-t", "2024-03-05T14:00:00Z", "-f"},
			Stdout: "OK\n", Stderr: announcement,
			Requests: []string{"GET /info", `POST /service_instances/db-guid/restore {"plan_id":"plan-id",` +
				`"service_id":"service-id","target_timestamp":"2024-03-05T14:00:00Z","restore_point":"point-in-time",` +
				`"source_service_instance_guid":"source-guid"}`}},
		{Name: "latest, confirmed", Routes: []Route{allFeatures, restored}, Stdin: "y\n",
			Words: asked("--restore-point=latest"), Stdout: "OK\n", Stderr: announcement + question + "y\n",
			Requests: []string{"GET /info", `POST /service_instances/db-guid/restore {"plan_id":"plan-id",` +
				`"service_id":"service-id","backup_id":"backup-1","restore_point":"latest"}`}},
		{Name: "target time without restore point", Routes: []Route{restored},
			Words: asked("--target-time", "2024-03-05T14:00:00Z", "--force"), Stdout: "OK\n", Stderr: announcement,
			Requests: []string{`POST /service_instances/db-guid/restore {"plan_id":"plan-id",` +
				`"service_id":"service-id","backup_id":"backup-1","target_timestamp":"2024-03-05T14:00:00Z"}`}},
		{Name: "restore point without a rule", Routes: []Route{info(200, `{}`), restored},
			Words: asked("-r", "Latest", "-f"), Stdout: "OK\n", Stderr: announcement,
			Requests: []string{"GET /info", `POST /service_instances/db-guid/restore {"plan_id":"plan-id",` +
				`"service_id":"service-id","backup_id":"backup-1","restore_point":"Latest"}`}},

		// Capability check failures: the message alone, nothing announced.
		{Name: "no /info endpoint", Routes: []Route{restored}, Words: asked("-r", "latest", "-f"), Status: 1,
			Stderr:   "this version of the kovo api does not support incremental recovery or point-in-time recovery\n",
			Requests: []string{"GET /info"}},
		{Name: "no incremental recovery", Routes: []Route{info(200, `{}`), restored}, Words: asked("-r", "full-only"),
			Status: 1, Stderr: "incremental recovery is not supported by this data service via the KOVO API\n",
			Requests: []string{"GET /info"}},
		{Name: "no point-in-time recovery", Routes: []Route{info(200, `{"features":{"incremental_recovery":true}}`)},
			Words: asked("-r", "point-in-time"), Status: 1,
			Stderr:   "point-in-time recovery is not supported by this data service via the KOVO API\n",
			Requests: []string{"GET /info"}},
		{Name: "/info unavailable", Routes: []Route{info(503, "")}, Words: asked("-r", "latest"), Status: 1,
			Stderr: "unexpected response from /info endpoint \"{base}/info\": 503 Service Unavailable\n"},
		{Name: "/info not JSON", Routes: []Route{info(200, "<html>")}, Words: asked("-r", "latest"), Status: 1,
			Stderr: "failed to decode response from /info endpoint \"{base}/info\": ..."},
		{Name: "/info over plain http refused", Words: []string{"restore", "plain-db", "b", "-r", "latest"}, Status: 1,
			Stderr: "failed to GET endpoint \"{plain}/info\": http is not allowed, url: {plain}/info\n", Requests: []string{}},

		// Restore failures, after the announcement.
		{Name: "conflict", Words: asked("-f"),
			Routes: []Route{{Path: "/service_instances/db-guid/restore", Status: 409, Body: `{"user_message":"restore in progress"}`}},
			Status: 1, Stderr: announcement + "Failed to restore service instance \"my-db\": failed, response: restore in progress\n"},
		{Name: "server error", Words: asked("-f"),
			Routes: []Route{{Path: "/service_instances/db-guid/restore", Status: 502}}, Status: 1,
			Stderr: announcement + "Failed to restore service instance \"my-db\": failed due to server error, status code: 502\n"},
		{Name: "plain http refused", Words: []string{"restore", "plain-db", "backup-1", "-f"}, Status: 1,
			Stderr: "Restoring service instance plain-db in org acme / space dev as alice...\n" +
				"This action will overwrite all data in this service instance.\n" +
				"Failed to restore service instance \"plain-db\": http client failed request for " +
				"{plain}/service_instances/plain-guid/restore: http is not allowed, url: {plain}/service_instances/plain-guid/restore\n",
			Requests: []string{}},
		{Name: "plain http allowed", Words: []string{"restore", "plain-db", "backup-1", "-f", "--unencrypted"},
			Routes: []Route{{Path: "/service_instances/plain-guid/restore"}}, Stdout: "OK\n",
			Stderr: "Restoring service instance plain-db in org acme / space dev as alice...\n" +
				"This action will overwrite all data in this service instance.\n",
			Requests: []string{`plain: POST /service_instances/plain-guid/restore {"plan_id":"plan-id","service_id":"service-id","backup_id":"backup-1"}`}},
		{Name: "unknown instance", Words: []string{"restore", "nope", "backup-1"}, Status: 1,
			Stderr: "Failed to get service instance metadata for \"nope\": failed to get service instance guid " +
				"for service instance nope: failed to get service-instance guid: Service instance nope not found\n"},
	})
}
