package realcf

import (
	"crypto/tls"
	"encoding/json"
	"net/http"
	"net/http/httptest"
	"os"
	"path/filepath"
	"reflect"
	"strings"
	"testing"

	cc "kovotests/cloudcontroller"
)

func newTLSConfig(cert tls.Certificate) *tls.Config {
	return &tls.Config{Certificates: []tls.Certificate{cert}}
}

const (
	metadataFailed = `Failed to get service instance metadata for "`
	announcement   = "Restoring service instance my-db in org acme / space dev as alice...\n" +
		"This action will overwrite all data in this service instance.\n"
	question = "Really restore the service instance my-db? [yN]: "
	listing  = "Getting backups of service instance my-db in org acme / space dev as alice...\n" +
		"Backup ID   Time of Backup\n" +
		"backup-2    Mon Mar  4 14:07:09 UTC 2024\n" +
		"backup-1    Sun Mar  3 14:07:09 UTC 2024\n"
	status = "Getting status of service instance my-db in org acme / space dev as alice...\n" +
		"Backup ID   Time of Backup                 Status             Reason\n" +
		"backup-3    Tue Mar  5 14:07:09 UTC 2024   Backup completed\n"
	market = "Getting services from marketplace in org acme / space dev as alice...\n" +
		"service   supports KOVO\nkovo-db   yes\nlegacy    no\nmq        no\n"
	help = "NAME:\n   kovo - solvane operations\n\nUSAGE:\n" +
		"   cf kovo marketplace\n" +
		"   cf kovo list-backups SERVICE [-l <num> | --limit <num>] [--unencrypted]\n" +
		"   cf kovo backup SERVICE [--unencrypted]\n" +
		"   cf kovo get-status SERVICE [--unencrypted]\n" +
		"   cf kovo restore SERVICE BACKUP-ID|SOURCE-SERVICE-INSTANCE-GUID\n" +
		"       [-r full-only|latest|point-in-time | --restore-point=full-only|latest|point-in-time]\n" +
		"       [-t timestamp | --target-time=timestamp]\n" +
		"       [--force]\n" +
		"       [--unencrypted]\n\n"
	listBackupsHelp = "Usage:\n  kovo [OPTIONS] list-backups [list-backups-OPTIONS] SERVICE\n\n" +
		"Help Options:\n  /?                     Show this help message\n" +
		"  /h, /help              Show this help message\n\n" +
		"[list-backups command options]\n" +
		"          /unencrypted   Allow unencrypted connections\n" +
		"      /l, /limit:        Number of recent backups to display (default: 5)\n\n"
	backupBody = `{"plan_id": "plan-id", "service_id": "service-id"}`
)

// The space: instances of a supported offering (one of them on a lifecycle
// API that fails) and three offerings, served in two pages.
func space(api string) ([]cc.Offering, []cc.Instance) {
	kovo := cc.Offering{GUID: "off-guid", Label: "kovo-db", UniqueID: "service-id",
		Extra: `{"displayName":"Kovo DB","kovo":true,"kovoAPI":"` + api + `/v1"}`}
	offerings := []cc.Offering{kovo, {GUID: "legacy-guid", Label: "legacy", UniqueID: "legacy-id"},
		{GUID: "mq-guid", Label: "mq", UniqueID: "mq-id", Extra: `{"kovo":false}`}}
	instances := []cc.Instance{
		{Name: "my-db", GUID: "db-guid", PlanGUID: "plan-guid", PlanID: "plan-id", Offering: kovo},
		{Name: "busy-db", GUID: "busy-guid", PlanGUID: "plan-guid", PlanID: "plan-id", Offering: kovo},
	}
	return offerings, instances
}

// resolution gives the Cloud Controller requests that resolve one instance.
func resolution(mode, name, guid string) []string {
	lookup := "GET /v2/spaces/space-guid/service_instances?return_user_provided_service_instances=true&q=name%3A" +
		name + "&inline-relations-depth=1"
	if mode == cc.V2On {
		// cf's own `service` reads the offering too.
		return []string{lookup, "GET /v2/services/off-guid", "GET /v2/service_instances/" + guid, "GET /v2/services/off-guid",
			"GET /v2/service_instances/" + guid, "GET /v2/service_plans/plan-guid"}
	}
	return []string{lookup, "GET /v3/service_instances?names=" + name + "&space_guids=space-guid",
		"GET /v3/service_plans/plan-guid?include=service_offering"}
}

// resources keeps the requests for resources, leaving out the documents
// cf reads for itself (the root, /v2/info, /v3).
func resources(log []string) []string {
	out := []string{}
	for _, l := range log {
		if strings.HasPrefix(l, "GET /v2/info") || l == "GET /" || l == "GET /v3" || l == "GET /login" {
			continue
		}
		out = append(out, l)
	}
	return out
}

type kovoCase struct {
	name      string
	words     []string
	stdin     string
	failures  []cc.Failure
	status    int
	stdout    string
	stderr    string
	cc        []string
	lifecycle []string
}

func cases(mode string) []kovoCase {
	db := resolution(mode, "my-db", "db-guid")
	restored := `POST /service_instances/db-guid/restore {"plan_id":"plan-id","service_id":"service-id","backup_id":"backup-1"}`
	marketplace := []string{"GET /v2/spaces/space-guid/services",
		"GET /v2/spaces/space-guid/services?order-direction=asc&page=2&results-per-page=2"}
	if mode != cc.V2On {
		marketplace = []string{"GET /v2/spaces/space-guid/services",
			"GET /v3/service_offerings?space_guids=space-guid&per_page=5000",
			"GET /v3/service_offerings?page=2&per_page=2&space_guids=space-guid"}
	}
	notFound := resolution(mode, "nope", "")[:1]
	if mode != cc.V2On {
		notFound = resolution(mode, "nope", "")[:2]
	}
	// An error document of the Cloud Controller where the plugin reads the
	// instance (v2) or the plan (v3).
	refused := cc.Failure{Path: "/v2/service_instances/db-guid", Status: 403,
		Body: `{"description":"You are not authorized to perform the requested action","error_code":"CF-NotAuthorized","code":10003}`}
	refusedText := "failed to get service metadata belonging to service instance my-db: failed to get /v2/service_instances/db-guid: "
	refusedCC := db[:3]
	// Without v2 the plan is read with its offering, as the offering read.
	if mode != cc.V2On {
		refused = cc.Failure{Path: "/v3/service_plans/plan-guid", Status: 403,
			Body: `{"errors":[{"detail":"You are not authorized to perform the requested action","title":"CF-NotAuthorized","code":10003}]}`}
		refusedText = "failed to get service metadata belonging to service instance my-db: " +
			"failed to get /v3/service_plans/plan-guid?include=service_offering: "
		refusedCC = db
	}
	return []kovoCase{
		{name: "backup", words: []string{"backup", "my-db"}, stdout: "OK\n", cc: db,
			lifecycle: []string{"POST /service_instances/db-guid/backup " + backupBody}},
		{name: "restore forced", words: []string{"restore", "my-db", "backup-1", "-f"}, stdout: "OK\n",
			stderr: announcement, cc: db, lifecycle: []string{restored}},
		{name: "restore answered yes", words: []string{"r", "my-db", "backup-1"}, stdin: "y\n", stdout: "OK\n",
			stderr: announcement + question + "y\n", cc: db, lifecycle: []string{restored}},
		{name: "restore declined", words: []string{"restore", "my-db", "backup-1"}, stdin: "n\n",
			stderr: announcement + question + "n\n" + "Operation cancelled.\n", cc: db},
		{name: "list-backups", words: []string{"list-backups", "my-db"}, stdout: listing, cc: db,
			lifecycle: []string{"GET /backups?limit=5&service_instance_guid=db-guid"}},
		{name: "get-status", words: []string{"gs", "my-db"}, stdout: status, cc: db,
			lifecycle: []string{"GET /service_instances/db-guid/status?plan_id=plan-id&service_id=service-id"}},
		{name: "marketplace", words: []string{"marketplace"}, stdout: market, cc: marketplace},
		{name: "unknown instance", words: []string{"backup", "nope"}, status: 1,
			stderr: metadataFailed + `nope": failed to get service instance guid for service instance nope: ` +
				"failed to get service-instance guid: Service instance nope not found\n",
			cc: notFound},
		{name: "lifecycle API error", words: []string{"backup", "busy-db"}, status: 1,
			stderr:    `Failed to backup service instance "busy-db": failed due to server error, status code: 500` + "\n",
			cc:        resolution(mode, "busy-db", "busy-guid"),
			lifecycle: []string{"POST /service_instances/busy-guid/backup " + backupBody}},
		{name: "Cloud Controller error", words: []string{"ls", "my-db"}, failures: []cc.Failure{refused}, status: 1,
			stderr: metadataFailed + `my-db": ` + refusedText +
				"Cloud Controller error CF-NotAuthorized: You are not authorized to perform the requested action\n",
			cc: refusedCC},
	}
}

func TestRealHosts(t *testing.T) {
	plugin, pluginExe := os.Getenv("KOVO_PLUGIN"), os.Getenv("KOVO_PLUGIN_EXE")
	api := newLifecycle(t)
	controller, err := cc.New(authority, "space-guid")
	if err != nil {
		t.Fatal(err)
	}
	t.Cleanup(controller.Close)
	offerings, instances := space(api.URL)

	for _, h := range hosts() {
		h := h
		t.Run(h.name, func(t *testing.T) {
			s := newSession(t, h, controller.URL)
			file := plugin
			if h.windows {
				file = pluginExe
			}
			if file == "" {
				t.Fatalf("no plugin binary for %s (KOVO_PLUGIN, KOVO_PLUGIN_EXE)", h.name)
			}
			if h.windows {
				file = winPath(t, file)
			}
			installed := s.must("install-plugin", "-f", file)
			if !strings.Contains(installed.stdout, "Plugin Solvane "+version+" successfully installed.") {
				t.Errorf("install-plugin: stdout %q", installed.stdout)
			}
			s.checkListed(true)
			t.Run("help", func(t *testing.T) {
				s.t = t
				// cf answers -h and --help itself, from the metadata the plugin
				// handed over, wherever they stand.
				for _, words := range [][]string{{"kovo", "-h"}, {"kovo", "list-backups", "--help"}} {
					r := s.cf("", words...)
					if r.status != 0 || r.stdout != help || r.stderr != "" {
						t.Errorf("cf %v: status %d\nstdout: %q\n  want: %q\nstderr: %q", words, r.status, r.stdout, help, r.stderr)
					}
				}
				if h.windows {
					return
				}
				// The plugin's own help, asked for by its "/" form, which cf
				// does not know: status 1, which cf reports as 1. It names the
				// program by the file cf installed.
				files, _ := filepath.Glob(filepath.Join(s.home, ".cf", "plugins", "*"))
				program := ""
				for _, f := range files {
					if filepath.Base(f) != "config.json" {
						program = filepath.Base(f)
					}
				}
				want := strings.Replace(listBackupsHelp, "kovo", program, 1)
				r := s.cf("", "kovo", "list-backups", "/h")
				if r.status != 1 || r.stdout != want || r.stderr != "" {
					t.Errorf("status %d\nstdout: %q\n  want: %q\nstderr: %q", r.status, r.stdout, want, r.stderr)
				}
			})
			for _, mode := range []string{cc.V2On, cc.V2Off, cc.V2Removed} {
				for _, c := range cases(mode) {
					c := c
					t.Run("v2 "+mode+"/"+c.name, func(t *testing.T) {
						s.t = t
						controller.Set(mode, offerings, instances, c.failures...)
						api.take()
						r := s.cf(c.stdin, append([]string{"kovo"}, c.words...)...)
						if r.status != c.status || r.stdout != c.stdout || r.stderr != c.stderr {
							t.Errorf("cf kovo %v: status %d, want %d\nstdout: %q\n  want: %q\nstderr: %q\n  want: %q",
								c.words, r.status, c.status, r.stdout, c.stdout, r.stderr, c.stderr)
						}
						if got := resources(controller.Log()); !reflect.DeepEqual(got, c.cc) {
							t.Errorf("Cloud Controller requests:\n got %q\nwant %q", got, c.cc)
						}
						log, bad := api.take()
						if log == nil {
							log = []string{}
						}
						want := c.lifecycle
						if want == nil {
							want = []string{}
						}
						if !reflect.DeepEqual(log, want) {
							t.Errorf("lifecycle API requests:\n got %q\nwant %q", log, want)
						}
						if len(bad) > 0 {
							t.Errorf("requests without the user's token: %q", bad)
						}
					})
				}
			}
			s.t = t
			s.uninstall()
			if !h.windows {
				t.Run("repository", func(t *testing.T) {
					s.t = t
					s.installFromRepository(controller, offerings, instances)
				})
			}
		})
	}
}

// checkListed checks that cf plugins lists the plugin's command, or not.
func (s *session) checkListed(want bool) {
	s.t.Helper()
	r := s.must("plugins")
	if got := strings.Contains(r.stdout, "Solvane") && strings.Contains(r.stdout, "kovo"); got != want {
		s.t.Errorf("cf plugins lists Solvane: %v, want %v\n%s", got, want, r.stdout)
	}
}

func (s *session) uninstall() {
	s.t.Helper()
	r := s.must("uninstall-plugin", "Solvane")
	if !strings.Contains(r.stdout, "Plugin Solvane "+version+" successfully uninstalled.") {
		s.t.Errorf("uninstall-plugin: stdout %q", r.stdout)
	}
	s.checkListed(false)
}

// installFromRepository serves the release folder on loopback as a plugin
// repository, its list as released but for where the files are served, and
// installs the plugin from it as a user would.
func (s *session) installFromRepository(controller *cc.Server, offerings []cc.Offering, instances []cc.Instance) {
	t := s.t
	dist := os.Getenv("KOVO_DIST")
	if dist == "" {
		t.Fatal("KOVO_DIST is not set")
	}
	data, err := os.ReadFile(filepath.Join(dist, "list"))
	if err != nil {
		t.Fatal(err)
	}
	var served *httptest.Server
	served = httptest.NewServer(http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		if r.URL.Path != "/list" {
			http.ServeFile(w, r, filepath.Join(dist, filepath.Base(r.URL.Path)))
			return
		}
		var doc map[string]any
		if err := json.Unmarshal(data, &doc); err != nil {
			http.Error(w, err.Error(), 500)
			return
		}
		for _, p := range doc["plugins"].([]any) {
			for _, b := range p.(map[string]any)["binaries"].([]any) {
				binary := b.(map[string]any)
				binary["url"] = served.URL + "/" + filepath.Base(binary["url"].(string))
			}
		}
		json.NewEncoder(w).Encode(doc)
	}))
	defer served.Close()
	s.must("add-plugin-repo", "kovo-repo", served.URL)
	r := s.must("repo-plugins", "-r", "kovo-repo")
	if !strings.Contains(r.stdout, "Solvane") || !strings.Contains(r.stdout, version) {
		t.Errorf("repo-plugins does not show Solvane %s:\n%s", version, r.stdout)
	}
	r = s.must("install-plugin", "-f", "-r", "kovo-repo", "Solvane")
	if !strings.Contains(r.stdout, "Plugin Solvane "+version+" successfully installed.") {
		t.Errorf("install-plugin -r: stdout %q", r.stdout)
	}
	controller.Set(cc.V2On, offerings, instances)
	if r := s.cf("", "kovo", "m"); r.status != 0 || r.stdout != market || r.stderr != "" {
		t.Errorf("cf kovo m after install from the repository: status %d\nstdout: %q\nstderr: %q", r.status, r.stdout, r.stderr)
	}
	s.uninstall()
}
