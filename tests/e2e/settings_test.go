package e2e

// Settings and outside texts that must not mislead: passwords in URLs that
// come from a Location field or a catalog, proxy variables that do not
// parse, ports past 65535 on every path, SOCKS5 proxies that misbehave,
// certificate locations that are not there, and a standard output that
// cannot be written.

import (
	"fmt"
	"io"
	"net"
	"net/http"
	"net/http/httptest"
	"os"
	"path/filepath"
	"strings"
	"sync/atomic"
	"testing"
)

// settingsRoute is a Route of the fake API with a Location field.
type settingsRoute struct {
	Method   string `json:"method,omitempty"`
	Path     string `json:"path"`
	Status   int    `json:"status,omitempty"`
	Location string `json:"location,omitempty"`
}

const backupPath = "/service_instances/db-guid/backup"

// settingsCase is one failing backup of "my-db" whose lifecycle API is at
// kovoAPI ({base} and {plain} expanded); the whole standard error is want.
type settingsCase struct {
	name    string
	kovoAPI string
	routes  []settingsRoute
	env     []string // added to trusting the API's authority
	want    string
	secret  string // a password that must not show
}

// runSettingsCases returns once every case has run.
func runSettingsCases(t *testing.T, cases []settingsCase) {
	t.Helper()
	t.Run("cases", func(t *testing.T) { runEach(t, cases) })
}

// clipped keeps a text short enough to read in a failure report.
func clipped(s string) string {
	if len(s) > 4096 {
		return s[:200] + fmt.Sprintf(" ...(%d bytes)... ", len(s)) + s[len(s)-300:]
	}
	return s
}

func runEach(t *testing.T, cases []settingsCase) {
	for _, c := range cases {
		c := c
		t.Run(c.name, func(t *testing.T) {
			t.Parallel()
			api := launchAPI(t, map[string][]settingsRoute{"routes": c.routes}, "-mode", "tls12")
			sc := Space(t, api)
			kovoAPI := api.Expand(c.kovoAPI)
			sc.Commands = append(Instance(t, "my-db", "db-guid", "kovo-db", Supported(t, kovoAPI)), sc.Commands...)
			res := Kovo(t, Options{Env: append(api.Env(), c.env...)}, sc, "backup", "my-db")
			want := strings.NewReplacer("{base}", api.Base, "{plain}", api.Plain, "{api}", kovoAPI).Replace(c.want)
			if res.Status != 1 || res.Stdout != "" || res.Stderr != want {
				t.Errorf("status %d, stdout %q, stderr\n%q\nwant 1, nothing and\n%q", res.Status, res.Stdout,
					clipped(res.Stderr), clipped(want))
			}
			if c.secret != "" && strings.Contains(res.Stderr, c.secret) {
				t.Errorf("the password shows: %q", clipped(res.Stderr))
			}
		})
	}
}

const failedBackup = "Failed to backup service instance \"my-db\": http client failed request for "

// A Location field's password is hidden wherever the failure names it, and
// a Location of 900 KB is named cut to 2 KiB.
func TestLocationPasswordsHidden(t *testing.T) {
	long := "http://127.0.0.1:1/" + strings.Repeat("a", 900_000)
	shortened := "http://127.0.0.1:1/" + strings.Repeat("a", 2048-len("http://127.0.0.1:1/")) + "…"
	runSettingsCases(t, []settingsCase{
		{name: "redirect to plain http refused", kovoAPI: "{base}",
			routes: []settingsRoute{{Path: backupPath, Status: 302, Location: "http://u:Pr0xyPw-77@127.0.0.1:1/x"}},
			want: failedBackup + "{base}" + backupPath + ": Post \"http://u:***@127.0.0.1:1/x\": " +
				"http is not allowed, url: http://u:***@127.0.0.1:1/x\n",
			secret: "Pr0xyPw-77"},
		{name: "Location that does not parse", kovoAPI: "{base}",
			routes: []settingsRoute{{Path: backupPath, Status: 307, Location: "https://u:Pr0xyPw-77@127.0.0.1:x/"}},
			want: failedBackup + "{base}" + backupPath + ": Post \"{base}" + backupPath + "\": " +
				"failed to parse Location header \"https://u:***@127.0.0.1:x/\": " +
				"parse \"https://u:***@127.0.0.1:x/\": invalid port \":x\" after host\n",
			secret: "Pr0xyPw-77"},
		{name: "long Location cut", kovoAPI: "{base}",
			routes: []settingsRoute{{Path: backupPath, Status: 302, Location: long}},
			want: failedBackup + "{base}" + backupPath + ": Post \"" + shortened + "\": " +
				"http is not allowed, url: " + shortened + "\n"},
	})

	// Too many redirects, each to a Location with a password: the last one is
	// named with it hidden.
	var hops atomic.Int32
	loop := httptest.NewServer(http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		hops.Add(1)
		w.Header().Set("Location", "http://u:Pr0xyPw-77@"+r.Host+"/again")
		w.WriteHeader(http.StatusTemporaryRedirect)
	}))
	defer loop.Close()
	api := StartAPI(t)
	sc := Space(t, api)
	sc.Commands = append(Instance(t, "loop-db", "db-guid", "kovo-db", Supported(t, loop.URL)), sc.Commands...)
	res := Kovo(t, Options{}, sc, "backup", "loop-db", "--unencrypted")
	host := strings.TrimPrefix(loop.URL, "http://")
	want := "Failed to backup service instance \"loop-db\": http client failed request for " + loop.URL + backupPath +
		": Post \"http://u:***@" + host + "/again\": stopped after 10 redirects\n"
	if res.Status != 1 || res.Stderr != want || hops.Load() != 10 {
		t.Errorf("status %d, %d requests, stderr\n%q\nwant 1, 10 and\n%q", res.Status, hops.Load(), res.Stderr, want)
	}
}

// A catalog's kovoAPI that does not parse is named twice, its password hidden both times.
func TestKovoAPIPasswordHidden(t *testing.T) {
	api := StartAPI(t)
	sc := Space(t, api)
	bad := "https://svc:S3cretKovo@127.0.0.1:x/"
	sc.Commands = append(Instance(t, "bad-db", "bad-guid", "kovo-db", Supported(t, bad)), sc.Commands...)
	res := Kovo(t, Options{}, sc, "get-status", "bad-db")
	shown := "https://svc:***@127.0.0.1:x/"
	want := "Failed to get service instance metadata for \"bad-db\": service \"kovo-db\" does not have a valid " +
		"kovoAPI URL \"" + shown + "\": parse \"" + shown + "\": invalid port \":x\" after host\n"
	if res.Status != 1 || res.Stderr != want {
		t.Errorf("status %d, stderr\n%q\nwant 1 and\n%q", res.Status, res.Stderr, want)
	}
}

// socksPeer is a SOCKS5 proxy on loopback that answers as `answer` says;
// it counts the connections it got.
type socksPeer struct {
	URL   string
	conns atomic.Int32
}

func startSocks(t *testing.T, answer func(c net.Conn)) *socksPeer {
	t.Helper()
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		t.Fatal(err)
	}
	t.Cleanup(func() { l.Close() })
	p := &socksPeer{URL: "socks5://" + l.Addr().String()}
	go func() {
		for {
			c, err := l.Accept()
			if err != nil {
				return
			}
			p.conns.Add(1)
			go func() {
				defer c.Close()
				answer(c)
			}()
		}
	}()
	return p
}

// greeted reads a greeting offering one method and answers with reply.
func greeted(c net.Conn, reply ...byte) bool {
	hello := make([]byte, 3)
	if _, err := io.ReadFull(c, hello); err != nil {
		return false
	}
	_, err := c.Write(reply)
	return err == nil
}

// A proxy setting that does not parse fails the request, naming the value
// with its password hidden; ports past 65535 fail on every path before
// anything is sent; a missing certificate location is named.
func TestSettingsFailClearly(t *testing.T) {
	silent := startSocks(t, func(c net.Conn) {})
	plain, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		t.Fatal(err)
	}
	var proxied atomic.Int32
	go func() {
		for {
			c, err := plain.Accept()
			if err != nil {
				return
			}
			proxied.Add(1)
			c.Close()
		}
	}()
	t.Cleanup(func() { plain.Close() })
	httpProxy := "http://" + plain.Addr().String()
	invalidPort := ": dial tcp: address 70000: invalid port\n"
	proxiedAPI := "https://api.proxied.test:8443"
	request := "{api}" + backupPath + ": Post \"{api}" + backupPath + "\": "
	runSettingsCases(t, []settingsCase{
		{name: "proxy with a bad escape in its password", kovoAPI: proxiedAPI,
			env: []string{"HTTPS_PROXY=http://ada:50%off@127.0.0.1:3128"},
			want: failedBackup + request + "invalid proxy address \"http://ada:***@127.0.0.1:3128\": " +
				"parse \"http://ada:***@127.0.0.1:3128\": invalid URL escape in the password\n",
			secret: "50%off"},
		{name: "lower-case proxy with a bad port", kovoAPI: proxiedAPI,
			env: []string{"https_proxy=socks5://u:pw@127.0.0.1:x1080"},
			want: failedBackup + request + "invalid proxy address \"socks5://u:***@127.0.0.1:x1080\": " +
				"parse \"socks5://u:***@127.0.0.1:x1080\": invalid port \":x1080\" after host\n"},
		{name: "port 70000 direct", kovoAPI: "https://127.0.0.1:70000",
			want: failedBackup + request[:len(request)-2] + invalidPort},
		{name: "20-digit port direct", kovoAPI: "https://127.0.0.1:18446744073709551617",
			want: failedBackup + request + "dial tcp: address 18446744073709551617: invalid port\n"},
		{name: "port 0 direct", kovoAPI: "https://127.0.0.1:0",
			want: failedBackup + request + "dial tcp: address 0: invalid port\n"},
		{name: "port 70000 through an HTTP proxy", kovoAPI: "https://api.proxied.test:70000",
			env:  []string{"HTTPS_PROXY=" + httpProxy},
			want: failedBackup + request[:len(request)-2] + invalidPort},
		{name: "port 70000 through SOCKS5", kovoAPI: "https://api.proxied.test:70000",
			env:  []string{"HTTPS_PROXY=" + silent.URL},
			want: failedBackup + request[:len(request)-2] + invalidPort},
		{name: "proxy on port 70000", kovoAPI: proxiedAPI,
			env:  []string{"HTTPS_PROXY=http://127.0.0.1:70000"},
			want: failedBackup + request + "proxy http://127.0.0.1:70000" + invalidPort},
		// Only when nothing at all is found; a missing file beside the
		// system's directories is only a location with no roots.
		{name: "missing certificate file and directory", kovoAPI: "{base}",
			env: []string{"SSL_CERT_FILE=/nonexistent/ca.pem", "SSL_CERT_DIR=/nonexistent/certs"},
			want: failedBackup + request + "SSL_CERT_FILE \"/nonexistent/ca.pem\" names no file; " +
				"SSL_CERT_DIR \"/nonexistent/certs\" names no directory\n"},
	})
	if silent.conns.Load() != 0 || proxied.Load() != 0 {
		t.Errorf("a proxy was reached for an invalid port: SOCKS5 %d, HTTP %d", silent.conns.Load(), proxied.Load())
	}
}

// SOCKS5 failures say SOCKS5 and what the proxy did.
func TestSocksFailuresNamed(t *testing.T) {
	const kovoAPI = "https://api.proxied.test:8443"
	cases := []struct {
		name   string
		answer func(c net.Conn)
		want   string
	}{
		{"closed after the greeting", func(c net.Conn) { greeted(c) },
			"SOCKS5: the proxy closed the connection after the greeting"},
		{"SOCKS4-style reply", func(c net.Conn) { greeted(c, 0, 0x5a) },
			"SOCKS5: the proxy answered the greeting with protocol version 0, not 5"},
		{"no acceptable method", func(c net.Conn) { greeted(c, 5, 0xff) },
			"SOCKS5: the proxy accepts no offered authentication method (none)"},
		{"connection refused by the proxy", func(c net.Conn) {
			if greeted(c, 5, 0) {
				request := make([]byte, 4+1+len("api.proxied.test")+2)
				io.ReadFull(c, request)
				c.Write([]byte{5, 5, 0, 1, 0, 0, 0, 0, 0, 0})
			}
		}, "SOCKS5: the proxy refused the connection to api.proxied.test:8443: connection refused"},
		{"cut in the middle of its reply", func(c net.Conn) {
			if greeted(c, 5, 0) {
				request := make([]byte, 4+1+len("api.proxied.test")+2)
				io.ReadFull(c, request)
				c.Write([]byte{5, 0, 0, 1, 127})
			}
		}, "SOCKS5: the proxy closed the connection in the middle of its reply"},
	}
	for _, c := range cases {
		c := c
		t.Run(c.name, func(t *testing.T) {
			t.Parallel()
			peer := startSocks(t, c.answer)
			api := StartAPI(t)
			sc := Space(t, api)
			sc.Commands = append(Instance(t, "my-db", "db-guid", "kovo-db", Supported(t, kovoAPI)), sc.Commands...)
			res := Kovo(t, Options{Env: []string{"HTTPS_PROXY=" + peer.URL}}, sc, "backup", "my-db")
			target := kovoAPI + backupPath
			want := failedBackup + target + ": Post \"" + target + "\": proxy " +
				strings.Replace(peer.URL, "socks5:", "socks5h:", 1) + ": " + c.want + "\n"
			if res.Status != 1 || res.Stderr != want {
				t.Errorf("status %d, stderr\n%q\nwant 1 and\n%q", res.Status, res.Stderr, want)
			}
		})
	}
}

// A standard output that cannot be written (a full disk, a closed
// descriptor) ends the run with one line and status 1, whatever was to be
// written: a report, "OK", a help text.
func TestOutputWriteFailures(t *testing.T) {
	api := StartAPI(t,
		Route{Method: "GET", Path: "/backups", Body: `{"backups":[{"id":"b-1","timestamp":1709474829}]}`},
		Route{Method: "POST", Path: backupPath})
	sc := Space(t, api)
	sc.Commands = append(sc.Commands, HostCommand{Args: []string{"curl", "/v2/spaces/space-guid/services"},
		Output: Text(`{"resources":[{"entity":{"label":"kovo-db","extra":"{\"kovo\":true}"}}]}`)})

	// The plugin started by a shell with standard output closed.
	closer := filepath.Join(t.TempDir(), "closed-stdout.sh")
	script := fmt.Sprintf("#!/bin/sh\nexec %q \"$@\" >&-\n", pluginPath)
	if err := os.WriteFile(closer, []byte(script), 0o755); err != nil {
		t.Fatal(err)
	}
	outputs := []struct {
		name   string
		open   func() (*os.File, error)
		plugin string
		reason string
	}{
		{"full disk", func() (*os.File, error) { return os.OpenFile("/dev/full", os.O_WRONLY, 0) }, "",
			"no space left on device"},
		{"descriptor not open for writing", func() (*os.File, error) { return os.Open(os.DevNull) }, "",
			"bad file descriptor"},
		{"closed descriptor", nil, closer, "bad file descriptor"},
	}
	for _, out := range outputs {
		for _, words := range [][]string{{"ls", "my-db"}, {"backup", "my-db"}, {"m"}, {"backup", "-h"}} {
			o := Options{Env: api.Env(), Plugin: out.plugin}
			if out.open != nil {
				f, err := out.open()
				if err != nil {
					t.Fatal(err)
				}
				o.Stdout = f
				defer f.Close()
			}
			res := Kovo(t, o, sc, words...)
			want := "Failed to write to standard output: " + out.reason + "\n"
			if res.Status != 1 || res.Stderr != want {
				t.Errorf("%s, %v: status %d, stderr %q; want 1 and %q", out.name, words, res.Status, res.Stderr, want)
			}
		}
	}
}
