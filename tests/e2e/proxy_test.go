package e2e

import (
	"os"
	"strings"
	"testing"
)

// A proxy on plain HTTP, named by HTTPS_PROXY with a user part: the request
// for the API's https URL goes through it as a CONNECT tunnel, the name of
// the API resolved only by the proxy, and the API's certificate checked as
// without a proxy.
func TestProxyOverPlainHTTP(t *testing.T) {
	api := startFaultAPI(t, "", faultRoute{Path: "/service_instances/db-guid/backup", Body: "{}"})
	port := api.Base[strings.LastIndex(api.Base, ":"):]
	base := "https://api.proxied.test" + port
	sc := Space(t, api)
	sc.Commands = append(Instance(t, "my-db", "db-guid", "kovo-db", Supported(t, base)), sc.Commands...)
	proxy := strings.Replace(api.Proxy, "http://", "http://user:secret@", 1)
	res := Kovo(t, Options{Env: append(api.Env(), "HTTPS_PROXY="+proxy)}, sc, "backup", "my-db")
	if res.Status != 0 || res.Stdout != "OK\n" || res.Stderr != "" {
		t.Errorf("status %d, stdout %q, stderr %q; want 0, \"OK\\n\", \"\"", res.Status, res.Stdout, res.Stderr)
	}
	var seen []string
	for _, r := range api.Requests(t) {
		uri := r.URI
		if os.Getenv("KOVO_WINE") != "" {
			// Wine's WinHTTP writes the absolute form inside the tunnel too.
			uri = strings.TrimPrefix(uri, base)
		}
		seen = append(seen, r.Listener+" "+r.Method+" "+uri)
	}
	want := []string{"proxy CONNECT api.proxied.test" + port, "main POST /service_instances/db-guid/backup"}
	if strings.Join(seen, "\n") != strings.Join(want, "\n") {
		t.Errorf("requests\n%s\nwant\n%s", strings.Join(seen, "\n"), strings.Join(want, "\n"))
	}
}
