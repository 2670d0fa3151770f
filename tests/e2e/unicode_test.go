package e2e

// Names outside ASCII (accented, CJK, emoji) in arguments and in CF_TRACE
// reach the host, the lifecycle API, the file system and both output
// streams unchanged: on Windows too, where the program reads its UTF-16
// command line and environment.

import (
	"os"
	"path/filepath"
	"strings"
	"testing"
)

func TestUnicodeNames(t *testing.T) {
	const accented, cjk, emoji = "données-db", "数据库", "db-😀"
	cases := []struct {
		name, instance string
		words          []string
		trace          bool
		status         int
		stdout, stderr string
		requests       []string
	}{
		{name: "accented name", instance: accented, words: []string{"backup", accented},
			stdout: "OK\n", requests: []string{"POST /service_instances/acc-guid/backup " + backupBody}},
		{name: "CJK name and CF_TRACE path", instance: cjk, words: []string{"ls", cjk}, trace: true,
			stdout: "Getting backups of service instance " + cjk + " in org acme / space dev as alice...\n" +
				"Backup ID   Time of Backup\nbackup-1    Sun Mar  3 14:07:09 UTC 2024\n",
			requests: []string{"GET /backups?limit=5&service_instance_guid=cjk-guid"}},
		{name: "emoji name not found", words: []string{"gs", emoji}, status: 1,
			stderr: `Failed to get service instance metadata for "` + emoji + `": failed to get service instance ` +
				"guid for service instance " + emoji + ": failed to get service-instance guid: Service instance " +
				emoji + " not found\n",
			requests: []string{}},
	}
	for _, c := range cases {
		c := c
		t.Run(c.name, func(t *testing.T) {
			t.Parallel()
			api := StartAPI(t, Route{Method: "POST", Path: "/service_instances/acc-guid/backup"},
				Route{Method: "GET", Path: "/backups", Body: `{"backups":[{"id":"backup-1","timestamp":1709474829}]}`})
			sc := Space(t, api)
			sc.Commands = append(sc.Commands, Instance(t, accented, "acc-guid", "kovo-db", Supported(t, api.Base))...)
			sc.Commands = append(sc.Commands, Instance(t, cjk, "cjk-guid", "kovo-db", Supported(t, api.Base))...)
			sc.Commands = append(sc.Commands, HostCommand{Args: []string{"service", emoji, "--guid"},
				Error: "Service instance " + emoji + " not found"})
			env := api.Env()
			trace := filepath.Join(t.TempDir(), "trace-日本", "journal-é-😀.log")
			if c.trace {
				env = append(env, "CF_TRACE="+trace)
			}
			res := Kovo(t, Options{Env: env}, sc, c.words...)
			if res.Status != c.status || res.Stdout != c.stdout || res.Stderr != c.stderr {
				t.Errorf("status %d, stdout\n%q\nstderr\n%q\nwant %d,\n%q\n%q",
					res.Status, res.Stdout, res.Stderr, c.status, c.stdout, c.stderr)
			}
			name := c.words[1]
			if len(res.Calls) == 0 {
				t.Fatal("no host calls")
			}
			var asked bool
			for _, call := range res.Calls {
				asked = asked || (call.Method == "CallCoreCommand" && string(call.Args) == jsonText(t, []string{"service", name, "--guid"}))
			}
			if !asked {
				t.Errorf("the host was not asked for %q: %v", name, res.Calls)
			}
			got := []string{}
			for _, r := range api.Requests(t) {
				got = append(got, r.Summary())
			}
			if strings.Join(got, "\n") != strings.Join(c.requests, "\n") {
				t.Errorf("requests\n%s\nwant\n%s", strings.Join(got, "\n"), strings.Join(c.requests, "\n"))
			}
			if _, err := os.Stat(trace); c.trace && err != nil {
				t.Errorf("CF_TRACE file: %v", err)
			}
		})
	}
}
