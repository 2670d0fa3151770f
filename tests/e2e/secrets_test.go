package e2e

import (
	"strings"
	"testing"
)

// A lifecycle API URL may carry a user part; every message that names the
// URL shows its password as "***".
func TestURLPasswordHidden(t *testing.T) {
	withUser := func(u string) string { return strings.Replace(u, "://", "://svc:secret@", 1) }
	cases := []struct {
		name   string
		words  []string
		routes []Route
		env    bool // trust the API's authority
		want   string
	}{
		{name: "plain http refused", words: []string{"backup", "pw-plain"},
			want: "Failed to backup service instance \"pw-plain\": http client failed request for " +
				"{plain*}/service_instances/pwp-guid/backup: http is not allowed, url: " +
				"{plain*}/service_instances/pwp-guid/backup\n"},
		{name: "transport failure", words: []string{"backup", "pw-db"},
			want: "Failed to backup service instance \"pw-db\": http client failed request for " +
				"{base*}/service_instances/pw-guid/backup: Post \"{base*}/service_instances/pw-guid/backup\": "},
		{name: "restore point check", words: []string{"restore", "pw-db", "b-1", "-r", "latest", "-f"},
			routes: []Route{{Method: "GET", Path: "/info", Status: 503}}, env: true,
			want: "unexpected response from /info endpoint " +
				"\"{base*}/info\": 503 Service Unavailable\n"},
	}
	for _, c := range cases {
		c := c
		t.Run(c.name, func(t *testing.T) {
			t.Parallel()
			api := StartAPI(t, c.routes...)
			sc := Space(t, api)
			sc.Commands = append(sc.Commands, Instance(t, "pw-db", "pw-guid", "kovo-db", Supported(t, withUser(api.Base)))...)
			sc.Commands = append(sc.Commands, Instance(t, "pw-plain", "pwp-guid", "kovo-db", Supported(t, withUser(api.Plain)))...)
			o := Options{}
			if c.env {
				o.Env = api.Env()
			}
			res := Kovo(t, o, sc, c.words...)
			shown := func(u string) string { return strings.Replace(u, "://", "://svc:***@", 1) }
			want := strings.NewReplacer("{base*}", shown(api.Base), "{plain*}", shown(api.Plain)).Replace(c.want)
			if res.Status != 1 || !strings.HasPrefix(res.Stderr, want) || res.Stdout != "" {
				t.Errorf("status %d, stdout %q, stderr\n%q\nwant it to start with\n%q", res.Status, res.Stdout, res.Stderr, want)
			}
			if strings.Contains(res.Stderr, "secret") {
				t.Errorf("the password shows: %q", res.Stderr)
			}
		})
	}
}
