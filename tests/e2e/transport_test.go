package e2e

// The lifecycle API's transport under attack or behind a proxy: answers that
// would grow without end are cut at the body limit with one line and status
// 1 while the plugin's memory stays well below twice the limit; a proxy
// reached over TLS is checked against the same roots as the API.

import (
	"os"
	"path/filepath"
	"strings"
	"testing"
)

func TestAnswersAreBounded(t *testing.T) {
	const limit = "response body larger than 256 MiB"
	// Well below twice the limit, in KiB.
	const memoryCap = 400 << 10
	list := "Failed to list backups for service instance \"my-db\": failed to parse response: " + limit + "\n"
	status := "Failed to get status for service instance \"my-db\": failed to parse response: " + limit + "\n"
	cases := []struct {
		name   string
		words  []string
		path   string
		fault  string
		stderr string // {*}: any text within the line
	}{
		{"listing, gzip bomb", []string{"list-backups", "my-db"}, "/backups", "gzip_bomb", list},
		{"listing, endless body", []string{"list-backups", "my-db"}, "/backups", "endless", list},
		{"status, gzip bomb", []string{"get-status", "my-db"}, "/service_instances/db-guid/status", "gzip_bomb", status},
		{"status, endless body", []string{"get-status", "my-db"}, "/service_instances/db-guid/status", "endless", status},
		// The check reads only the first JSON value: the bytes it stops at are its message.
		{"info check, gzip bomb", []string{"restore", "my-db", "b-1", "-r", "latest"}, "/info", "gzip_bomb",
			"failed to decode response from /info endpoint \"{base}/info\": {*}\n"},
		{"info check, endless body", []string{"restore", "my-db", "b-1", "-r", "latest"}, "/info", "endless",
			"failed to decode response from /info endpoint \"{base}/info\": {*}\n"},
	}
	for _, c := range cases {
		c := c
		t.Run(c.name, func(t *testing.T) {
			api := startFaultAPI(t, "", faultRoute{Path: c.path, Fault: c.fault})
			res := Kovo(t, Options{Env: api.Env()}, Space(t, api), c.words...)
			if res.Status != 1 || res.Stdout != "" || !linePattern(api, c.stderr).MatchString(res.Stderr) {
				t.Errorf("status %d, stdout %q, stderr %q; want 1, \"\", %q", res.Status, res.Stdout, res.Stderr,
					api.Expand(c.stderr))
			}
			// Under the sanitizers their own bookkeeping (shadow, quarantine) sets the figure.
			if os.Getenv("KOVO_SANITIZED") == "1" {
				return
			}
			if res.MaxRSS == 0 || res.MaxRSS > memoryCap {
				t.Errorf("peak memory %d KiB, want at most %d KiB", res.MaxRSS, memoryCap)
			}
		})
	}
}

func TestProxyOverTLS(t *testing.T) {
	api := startFaultAPI(t, "", faultRoute{Path: "/service_instances/db-guid/backup", Body: "{}"})
	// A name that is not loopback, so that the proxy is used; only the proxy knows where it is.
	port := api.Base[strings.LastIndex(api.Base, ":"):]
	base := "https://api.proxied.test" + port
	sc := Space(t, api)
	sc.Commands = append(Instance(t, "my-db", "db-guid", "kovo-db", Supported(t, base)), sc.Commands...)
	target := base + "/service_instances/db-guid/backup"

	// An authority that signed neither the proxy's certificate nor the API's.
	stranger := startFaultAPI(t, "")
	otherCA := filepath.Join(t.TempDir(), "other.pem")
	pem, err := os.ReadFile(stranger.CA)
	if err != nil {
		t.Fatal(err)
	}
	if err := os.WriteFile(otherCA, pem, 0o644); err != nil {
		t.Fatal(err)
	}
	cases := []struct {
		name   string
		caFile string
		stdout string
		stderr string
	}{
		{"trusted through SSL_CERT_FILE", api.CA, "OK\n", ""},
		{"not trusted", otherCA, "", "Failed to backup service instance \"my-db\": http client failed request for " +
			target + ": Post \"" + target + "\": proxy " + api.TLSProxy +
			": certificate verification failed: unable to get local issuer certificate\n"},
	}
	for _, c := range cases {
		res := Kovo(t, Options{Env: []string{"SSL_CERT_FILE=" + c.caFile, "HTTPS_PROXY=" + api.TLSProxy}}, sc,
			"backup", "my-db")
		if res.Stdout != c.stdout || res.Stderr != c.stderr {
			t.Errorf("%s: stdout %q, stderr %q; want %q, %q", c.name, res.Stdout, res.Stderr, c.stdout, c.stderr)
		}
	}
	// Only the trusted run went through the proxy to the API.
	var seen []string
	for _, r := range api.Requests(t) {
		seen = append(seen, r.Listener+" "+r.Method+" "+r.URI)
	}
	want := []string{"tlsproxy CONNECT api.proxied.test" + port, "main POST /service_instances/db-guid/backup"}
	if strings.Join(seen, "\n") != strings.Join(want, "\n") {
		t.Errorf("requests\n%s\nwant\n%s", strings.Join(seen, "\n"), strings.Join(want, "\n"))
	}
}
