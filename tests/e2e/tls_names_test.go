package e2e

// Names and addresses checked against the server's certificate as Go
// checks them: one final dot of a name dropped, an IPv4-mapped IPv6 address
// compared in its IPv4 form. The fake API's certificate is for localhost,
// 127.0.0.1 and ::1 (a certificate for another host fails: faults_test.go).

import (
	"strings"
	"testing"
)

func TestTLSNamesAsGoChecksThem(t *testing.T) {
	api := StartAPI(t, Route{Method: "POST", Path: "/service_instances/tls-guid/backup"})
	port := api.Base[strings.LastIndex(api.Base, ":"):]
	for _, base := range []string{"https://localhost." + port, "https://LOCALHOST." + port,
		"https://[::ffff:127.0.0.1]" + port, "https://[::ffff:7f00:1]" + port} {
		sc := Space(t, api)
		sc.Commands = append(Instance(t, "tls-db", "tls-guid", "kovo-db", Supported(t, base)), sc.Commands...)
		res := Kovo(t, Options{Env: api.Env()}, sc, "backup", "tls-db")
		if res.Status != 0 || res.Stdout != "OK\n" || res.Stderr != "" {
			t.Errorf("%s: status %d, stdout %q, stderr %q", base, res.Status, res.Stdout, res.Stderr)
		}
	}
}
