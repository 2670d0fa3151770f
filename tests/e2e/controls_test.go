package e2e

import (
	"strings"
	"testing"
)

// Outside text (lifecycle API bodies and reason phrases, catalog data, host
// answers and errors) never reaches the terminal as a control sequence: each
// control character is shown as an escape, in a pipe as on a terminal. Line
// feeds stay line breaks only inside table cells.
func TestOutsideTextControlsShownAsEscapes(t *testing.T) {
	hostileOrg := func(sc *Scenario, _ *API) { sc.Org.Name = "acme\x1b]0;owned\a" }
	const org = `acme\x1b]0;owned\a`
	statusRoute := func(body string) []Route {
		return []Route{{Method: "GET", Path: "/service_instances/db-guid/status", Body: body}}
	}
	RunCases(t, []Case{
		{Name: "backup id and org name in a listing", Words: []string{"ls", "my-db"}, Scenario: hostileOrg,
			Routes: []Route{{Method: "GET", Path: "/backups",
				Body: `{"backups":[{"id":"b-1\u001b[2J\rOK\u009b","timestamp":0},{"id":"b-2\n2nd","timestamp":-1}]}`}},
			Stdout: "Getting backups of service instance my-db in org " + org + " / space dev as alice...\n" +
				"Backup ID              Time of Backup\n" +
				`b-1\x1b[2J\rOK\u009b   Thu Jan  1 00:00:00 UTC 1970` + "\n" +
				"b-2                    Wed Dec 31 23:59:59 UTC 1969\n" +
				"2nd\n"},
		{Name: "format characters in backup ids", Words: []string{"ls", "my-db"},
			Routes: []Route{{Method: "GET", Path: "/backups",
				Body: `{"backups":[{"id":"\u202egnp.exe","timestamp":0},{"id":"b\u200b2\ufeff","timestamp":-1}]}`}},
			Stdout: backupsHeading + "Backup ID" + strings.Repeat(" ", 8) + "Time of Backup\n" +
				`\u202egnp.exe    Thu Jan  1 00:00:00 UTC 1970` + "\n" +
				`b\u200b2\ufeff   Wed Dec 31 23:59:59 UTC 1969` + "\n"},
		{Name: "every field of a backup status", Words: []string{"gs", "my-db"},
			Routes: statusRoute(`{"status":"Backup\u001b[31m done","time":0,"backup_id":"b\u0007",` +
				`"reason":"disk\r\u0085full\u007f","operation_type":"backup"}`),
			Stdout: statusHeading +
				"Backup ID   Time of Backup                 Status" + strings.Repeat(" ", 16) + "Reason\n" +
				`b\a         Thu Jan  1 00:00:00 UTC 1970   Backup\x1b[31m done   disk\r\u0085full\x7f` + "\n"},
		{Name: "target timestamp of a restore status", Words: []string{"gs", "my-db"},
			Routes: statusRoute(`{"status":"Restore\u001b[8m","target_timestamp":"2024\u001b[1A",` +
				`"operation_type":"restore"}`),
			Stdout: statusHeading +
				"Target Timestamp   Time of Restore                Status" + strings.Repeat(" ", 11) + "Reason\n" +
				`2024\x1b[1A        Thu Jan  1 00:00:00 UTC 1970   Restore\x1b[8m` + "\n"},
		{Name: "status without an operation", Words: []string{"gs", "my-db"},
			Routes: statusRoute(`{"status":"idle\u001bc"}`),
			Stdout: statusHeading + "Status      Reason\n" + `idle\x1bc   n/a` + "\n"},
		{Name: "user_message of a failure", Words: []string{"ls", "my-db"},
			Routes: []Route{{Method: "GET", Path: "/backups", Status: 500,
				Body: `{"user_message":"quota\u001b]52;c;aGk=\u0007 exceeded\nOK"}`}},
			Status: 1,
			Stderr: `Failed to list backups for service instance "my-db": failed, response: ` +
				`quota\x1b]52;c;aGk=\a exceeded\nOK` + "\n"},
		{Name: "reason phrase", Words: []string{"restore", "my-db", "b-1", "-r", "latest"},
			Routes: []Route{{Method: "GET", Path: "/info", Status: 503, Reason: "Down\x1b[2J\x7f"}},
			Status: 1,
			Stderr: `unexpected response from /info endpoint "{base}/info": 503 Down\x1b[2J\x7f` + "\n"},
		{Name: "catalog label and org name in the marketplace", Words: []string{"m"},
			Scenario: func(sc *Scenario, api *API) {
				hostileOrg(sc, api)
				offerings(t, []string{"db\x1b[2J\r", `{"kovo":true}`, "\u009b31mred", "{}"})(sc, api)
			},
			Stdout: "Getting services from marketplace in org " + org + " / space dev as alice...\n" +
				"service        supports KOVO\n" +
				`db\x1b[2J\r    yes` + "\n" +
				`\u009b31mred   no` + "\n"},
		{Name: "org name in the restore announcement", Words: []string{"restore", "my-db", "b-1", "-f"},
			Scenario: hostileOrg, Routes: []Route{{Method: "POST", Path: "/service_instances/db-guid/restore"}},
			Stdout: "OK\n",
			Stderr: "Restoring service instance my-db in org " + org + " / space dev as alice...\n" +
				"This action will overwrite all data in this service instance.\n"},
		{Name: "host error while resolving", Words: []string{"backup", "nope"},
			Scenario: func(sc *Scenario, _ *API) {
				for i := range sc.Commands {
					if sc.Commands[i].Error != "" {
						sc.Commands[i].Error = "Service instance nope\r\x1b[32mOK\x1b[0m"
					}
				}
			},
			Status: 1, Stderr: `Failed to get service instance metadata for "nope": failed to get service instance ` +
				`guid for service instance nope: failed to get service-instance guid: ` +
				`Service instance nope\r\x1b[32mOK\x1b[0m` + "\n"},
		{Name: "host error for the user context", Words: []string{"ls", "my-db"},
			Scenario: func(sc *Scenario, _ *API) { sc.Errors = map[string]string{"GetCurrentOrg": "denied\x1b[2J\n"} },
			Status:   1, Stderr: "Failed to get CF metadata. Please ensure you are logged in and targeting an " +
				`org/space. Error: denied\x1b[2J\n`},
	})
}
