package e2e

// Hosts that only look like addresses are names: only a canonical dotted
// quad or a bracketed IPv6 literal is an address. On Linux such a name of
// digits and dots is looked up in /etc/hosts alone (none of these is there);
// under Wine, whose WinHTTP would read it as an address, it is refused
// before anything is sent. Every reading of each one is a loopback address.
// An IPv6 literal with an IPv4 part that is not canonical ("::ffff:0127.0.0.1",
// which a lenient reader takes for 127.0.0.1) is neither an address nor a
// domain name: no resolver is asked about it, on any platform, and the token
// goes nowhere.

import (
	"os"
	"strings"
	"testing"
)

func TestNumericHostsAreNames(t *testing.T) {
	api := StartAPI(t, Route{Method: "POST", Path: "/service_instances/num-guid/backup"})
	_, port, _ := strings.Cut(strings.TrimPrefix(api.Plain, "http://"), ":")
	hosts := []string{"127.1", "127.000.000.001", "2130706433"}
	wine := os.Getenv("KOVO_WINE") != ""
	if wine {
		hosts = append(hosts, "0x7f.0.0.1", "0177.0.0.1")
	}
	// refused runs a backup whose lifecycle API is at urlHost and checks that
	// it fails looking up name, with the Windows wording where winHTTP says.
	refused := func(urlHost, name string, winHTTP bool) {
		kovoAPI := "http://" + urlHost + ":" + port
		sc := Space(t, api)
		sc.Commands = append(Instance(t, "num-db", "num-guid", "kovo-db", Supported(t, kovoAPI)), sc.Commands...)
		res := Kovo(t, Options{Env: api.Env()}, sc, "backup", "num-db", "--unencrypted")
		target := kovoAPI + "/service_instances/num-guid/backup"
		cause := "no such host"
		if winHTTP {
			cause = "not a canonical IP address, refused (WinHTTP would read it as one)"
		}
		want := "Failed to backup service instance \"num-db\": http client failed request for " + target +
			": Post \"" + target + "\": lookup " + name + ": " + cause + "\n"
		if res.Status != 1 || res.Stdout != "" || res.Stderr != want {
			t.Errorf("%s: status %d, stdout %q, stderr %q; want 1 and %q", name, res.Status, res.Stdout, res.Stderr, want)
		}
	}
	for _, host := range hosts {
		refused(host, host, wine)
	}
	for _, literal := range []string{"::ffff:0127.0.0.1", "::ffff:127.000.000.001", "::ffff:127.1",
		"::0127.0.0.1", "::ffff:0x7f.0.0.1"} {
		refused("["+literal+"]", literal, false)
	}
	if n := len(api.Requests(t)); n != 0 {
		t.Errorf("the API was reached %d times", n)
	}
}
