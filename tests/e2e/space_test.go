package e2e

// A sample space for the subcommands: the fake host knows a user, a target
// and a few service instances, and the fake lifecycle API (../fakeapi) runs
// over TLS on loopback with its certificate authority trusted through
// SSL_CERT_FILE.
//
//	my-db     offering kovo-db, lifecycle API at the fake API's https base
//	plain-db  offering kovo-db, lifecycle API at the fake API's plain http twin
//	legacy-db offering legacy, whose catalog extension says "kovo": false
//	nope      unknown to the host

import (
	"bufio"
	"encoding/json"
	"os"
	"os/exec"
	"path/filepath"
	"strings"
	"testing"
	"time"
)

// The user's access token: it must never show in what the plugin prints.
const token = "bearer e2e.S3cret-Token.v1"

// Route is one scripted answer of the fake lifecycle API (see ../fakeapi).
type Route struct {
	Method string `json:"method,omitempty"`
	Path   string `json:"path"`
	Status int    `json:"status,omitempty"`
	Reason string `json:"reason,omitempty"`
	Body   string `json:"body,omitempty"`
}

// API is a running fake lifecycle API.
type API struct {
	Base      string `json:"base"`
	Localhost string `json:"localhost"` // Base with the name localhost in place of the address
	Plain     string `json:"plain"`
	Proxy     string `json:"proxy"`
	TLSProxy  string `json:"tlsproxy"`
	CA        string `json:"-"`
	record    string
}

// Request is one request the fake API received.
type Request struct {
	Listener string              `json:"listener"`
	Event    string              `json:"event"`
	Method   string              `json:"method"`
	URI      string              `json:"uri"`
	Headers  map[string][]string `json:"headers"`
	Body     string              `json:"body"`
}

// Summary is "METHOD URI" and the body after a space when there is one,
// with "plain: " in front for the plain twin.
func (r Request) Summary() string {
	s := r.Method + " " + r.URI
	if r.Body != "" {
		s += " " + r.Body
	}
	if r.Listener != "main" {
		s = r.Listener + ": " + s
	}
	return s
}

// StartAPI runs the fake lifecycle API with the routes until the test ends.
func StartAPI(t *testing.T, routes ...Route) *API {
	t.Helper()
	return launchAPI(t, map[string][]Route{"routes": routes})
}

// storeAuthority is the fake API's authority file from KOVO_FAKEAPI_AUTHORITY:
// a plugin that trusts only its platform's certificate store (Windows) finds
// this authority there for the run, so every fake API uses it unless asked
// for a fresh one ("-authority" ""), which nobody trusts.
var storeAuthority = os.Getenv("KOVO_FAKEAPI_AUTHORITY")

// launchAPI runs the fake lifecycle API with the given scenario (and any
// extra flags, such as -mode) until the test ends.
func launchAPI(t *testing.T, routes any, flags ...string) *API {
	t.Helper()
	dir := t.TempDir()
	scenario := filepath.Join(dir, "api.json")
	data, err := json.Marshal(routes)
	if err != nil {
		t.Fatal(err)
	}
	if err := os.WriteFile(scenario, data, 0o644); err != nil {
		t.Fatal(err)
	}
	api := &API{CA: filepath.Join(dir, "ca.pem"), record: filepath.Join(dir, "requests.jsonl")}
	args := []string{"-scenario", scenario, "-ca", api.CA, "-record", api.record, "-watch-stdin"}
	if storeAuthority != "" {
		args = append(args, "-authority", storeAuthority)
	}
	args = append(args, flags...)
	cmd := exec.Command(fakeapiPath, args...)
	stdin, err := cmd.StdinPipe()
	if err != nil {
		t.Fatal(err)
	}
	stdout, err := cmd.StdoutPipe()
	if err != nil {
		t.Fatal(err)
	}
	cmd.Stderr = os.Stderr
	if err := cmd.Start(); err != nil {
		t.Fatal(err)
	}
	t.Cleanup(func() {
		stdin.Close()
		done := make(chan error, 1)
		go func() { done <- cmd.Wait() }()
		select {
		case <-done:
		case <-time.After(time.Minute):
			cmd.Process.Kill()
			<-done
		}
	})
	line, err := bufio.NewReader(stdout).ReadString('\n')
	if err != nil {
		t.Fatalf("fake API %v did not start: %v", flags, err)
	}
	if err := json.Unmarshal([]byte(line), api); err != nil {
		t.Fatalf("fake API URLs %q: %v", line, err)
	}
	return api
}

// Requests gives the requests received so far, in order.
func (a *API) Requests(t *testing.T) []Request {
	t.Helper()
	data, err := os.ReadFile(a.record)
	if err != nil {
		t.Fatal(err)
	}
	var requests []Request
	for _, line := range strings.Split(strings.TrimSpace(string(data)), "\n") {
		var r Request
		if line == "" {
			continue
		}
		if err := json.Unmarshal([]byte(line), &r); err != nil {
			t.Fatalf("request record %q: %v", line, err)
		}
		if r.Event == "request" {
			requests = append(requests, r)
		}
	}
	return requests
}

// Expand fills {base} and {plain} in a text.
func (a *API) Expand(s string) string {
	return strings.NewReplacer("{base}", a.Base, "{plain}", a.Plain).Replace(s)
}

// Env is the plugin's environment for this API: its authority trusted.
func (a *API) Env() []string { return []string{"SSL_CERT_FILE=" + a.CA} }

// jsonText gives v as JSON text.
func jsonText(t *testing.T, v any) string {
	data, err := json.Marshal(v)
	if err != nil {
		t.Fatal(err)
	}
	return string(data)
}

// Instance gives the five host commands that resolve a service instance:
// its GUID, the instance, its offering and its plan.
func Instance(t *testing.T, name, guid, label, extra string) []HostCommand {
	entity := func(fields map[string]any) *string {
		return Text(jsonText(t, map[string]any{"metadata": map[string]any{"guid": "x"}, "entity": fields}))
	}
	return []HostCommand{
		{Args: []string{"service", name, "--guid"}, Lines: []string{guid}},
		{Args: []string{"curl", "/v2/service_instances/" + guid}, Output: entity(map[string]any{
			"name": name, "service_guid": "svc-" + guid, "service_plan_url": "/v2/service_plans/plan-" + guid})},
		{Args: []string{"curl", "/v2/services/svc-" + guid}, Output: entity(map[string]any{
			"label": label, "unique_id": "service-id", "extra": extra})},
		{Args: []string{"curl", "/v2/service_plans/plan-" + guid}, Output: entity(map[string]any{
			"name": "small", "unique_id": "plan-id"})},
	}
}

// Supported is the catalog extension of an offering whose lifecycle API is at url.
func Supported(t *testing.T, url string) string {
	return jsonText(t, map[string]any{"kovo": true, "kovoAPI": url})
}

// Space is the sample space with the instances of this file's comment.
func Space(t *testing.T, api *API) Scenario {
	sc := Scenario{
		Org:   Named{Name: "acme", Guid: "org-guid"},
		Space: Named{Name: "dev", Guid: "space-guid"},
		User:  "alice",
		Token: token,
	}
	sc.Commands = append(sc.Commands, Instance(t, "my-db", "db-guid", "kovo-db", Supported(t, api.Base))...)
	sc.Commands = append(sc.Commands, Instance(t, "plain-db", "plain-guid", "kovo-db", Supported(t, api.Plain))...)
	sc.Commands = append(sc.Commands, Instance(t, "legacy-db", "legacy-guid", "legacy", `{"kovo":false}`)...)
	sc.Commands = append(sc.Commands, HostCommand{Args: []string{"service", "nope", "--guid"},
		Error: "Service instance nope not found"})
	return sc
}

// Kovo runs "kovo" and the words under the fake host and checks that the
// token shows in neither stream.
func Kovo(t *testing.T, o Options, sc Scenario, words ...string) Result {
	t.Helper()
	res := RunWith(t, o, sc, append([]string{"kovo"}, words...)...)
	secret := strings.TrimPrefix(token, "bearer ")
	if strings.Contains(res.Stdout, secret) || strings.Contains(res.Stderr, secret) {
		t.Errorf("kovo %v printed the access token: stdout %q, stderr %q", words, res.Stdout, res.Stderr)
	}
	return res
}

// Case is one run of a subcommand against the sample space. Texts may hold
// {base} and {plain}; a Stderr ending in "..." is the start of one line. Requests, when not nil, are the Summary of every
// request the fake API received, in order.
type Case struct {
	Name     string
	Words    []string // after "kovo"
	Routes   []Route
	Scenario func(sc *Scenario, api *API) // changes to the sample space
	Env      []string                     // in place of trusting the API's authority
	Stdin    string
	Status   int
	Stdout   string
	Stderr   string
	Requests []string
}

// RunCases runs each case in a fresh sample space with its own fake API.
func RunCases(t *testing.T, cases []Case) {
	t.Helper()
	for _, c := range cases {
		c := c
		t.Run(c.Name, func(t *testing.T) {
			t.Parallel()
			var api *API
			if c.Env != nil {
				// Not trusted: an authority of its own, in no store either.
				api = launchAPI(t, map[string][]Route{"routes": c.Routes}, "-authority", "")
			} else {
				api = StartAPI(t, c.Routes...)
			}
			sc := Space(t, api)
			if c.Scenario != nil {
				c.Scenario(&sc, api)
			}
			o := Options{Env: api.Env(), Stdin: strings.NewReader(c.Stdin)}
			if c.Env != nil {
				o.Env = c.Env
			}
			res := Kovo(t, o, sc, c.Words...)
			if res.Status != c.Status {
				t.Errorf("status %d, want %d", res.Status, c.Status)
			}
			if want := api.Expand(c.Stdout); res.Stdout != want {
				t.Errorf("stdout\n%q\nwant\n%q", res.Stdout, want)
			}
			want := api.Expand(c.Stderr)
			if prefix := strings.TrimSuffix(want, "..."); prefix != want {
				if !strings.HasPrefix(res.Stderr, prefix) || strings.Count(res.Stderr, "\n") != 1 ||
					!strings.HasSuffix(res.Stderr, "\n") {
					t.Errorf("stderr\n%q\nwant one line starting\n%q", res.Stderr, prefix)
				}
			} else if res.Stderr != want {
				t.Errorf("stderr\n%q\nwant\n%q", res.Stderr, want)
			}
			if c.Requests != nil {
				got := []string{}
				for _, r := range api.Requests(t) {
					got = append(got, r.Summary())
				}
				want := []string{}
				for _, r := range c.Requests {
					want = append(want, api.Expand(r))
				}
				if strings.Join(got, "\n") != strings.Join(want, "\n") {
					t.Errorf("requests\n%s\nwant\n%s", strings.Join(got, "\n"), strings.Join(want, "\n"))
				}
			}
		})
	}
}
