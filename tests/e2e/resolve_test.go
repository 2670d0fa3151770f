package e2e

// Host names resolved as a Go program built without cgo resolves them, with
// no module of the system's C library: /etc/hosts and DNS in the order that
// the files and dns sources have on nsswitch.conf's hosts line (other
// sources ignored), resolv.conf's server, search list, time-out and
// attempts. The runs need KOVO_BIN to start the plugin in a root of its own
// whose /etc receives the files of the directory named by KOVO_ROOT_ETC, and
// KOVO_IN_ROOT=1 to say so (scripts/release-check.sh does both, as root,
// which also lets the test's DNS servers listen on port 53 of loopback).

import (
	"bufio"
	"fmt"
	"io"
	"math/rand"
	"net"
	"os"
	"os/exec"
	"path/filepath"
	"strings"
	"testing"
	"time"
)

// startDNS runs ../dnsd on port 53 of a loopback address of its own and
// gives that address.
func startDNS(t *testing.T, dnsd string, args ...string) string {
	t.Helper()
	for try := 0; ; try++ {
		addr := fmt.Sprintf("127.%d.%d.%d", 1+rand.Intn(250), rand.Intn(256), 1+rand.Intn(250))
		cmd := exec.Command(dnsd, append([]string{"-listen", addr + ":53"}, args...)...)
		stdin, _ := cmd.StdinPipe()
		stdout, _ := cmd.StdoutPipe()
		cmd.Stderr = os.Stderr
		if err := cmd.Start(); err != nil {
			t.Fatal(err)
		}
		line, _ := bufio.NewReader(stdout).ReadString('\n')
		if line == "ready\n" {
			t.Cleanup(func() {
				stdin.Close()
				cmd.Wait()
			})
			return addr
		}
		stdin.Close()
		cmd.Wait()
		if try == 3 {
			t.Fatalf("dnsd %v did not start", args)
		}
	}
}

// forwardFromIPv6 relays connections from [::1] to a plain TCP address and
// gives the port it listens on.
func forwardFromIPv6(t *testing.T, to string) string {
	t.Helper()
	l, err := net.Listen("tcp", "[::1]:0")
	if err != nil {
		t.Fatal(err)
	}
	t.Cleanup(func() { l.Close() })
	go func() {
		for {
			in, err := l.Accept()
			if err != nil {
				return
			}
			go func() {
				defer in.Close()
				out, err := net.Dial("tcp", to)
				if err != nil {
					return
				}
				defer out.Close()
				go io.Copy(out, in)
				io.Copy(in, out)
			}()
		}
	}()
	_, port, _ := net.SplitHostPort(l.Addr().String())
	return port
}

func TestNamesResolvedInTheRoot(t *testing.T) {
	if os.Getenv("KOVO_IN_ROOT") != "1" {
		t.Skip("needs the plugin in a root of its own: scripts/release-check.sh")
	}
	dnsd, err := goBuild(t.TempDir(), "dnsd", "kovotests/dnsd")
	if err != nil {
		t.Fatal(err)
	}
	server := startDNS(t, dnsd,
		"-record", "files.test=127.0.0.9", "-record", "order.test=127.0.0.1",
		"-record", "both.test=127.0.0.1", "-record", "both.test=::1", "-record", "v6.test=::1",
		"-record", "api.corp.test=127.0.0.1")
	silent := startDNS(t, dnsd, "-silent")
	api := StartAPI(t, Route{Method: "POST", Path: "/service_instances/named-guid/backup"})
	plain := strings.TrimPrefix(api.Plain, "http://")
	_, port, _ := net.SplitHostPort(plain)
	v6port := forwardFromIPv6(t, plain)

	// Distribution settings that name NSS modules before and around dns.
	const desktop = "hosts: files mdns4_minimal [NOTFOUND=return] resolve [!UNAVAIL=return] myhostname sss dns\n"
	resolv := "nameserver " + server + "\n"
	cases := []struct {
		name     string
		host     string // the API's host name; the port is the API's (v6.test: the IPv6 relay's)
		nsswitch string
		resolv   string
		hosts    string
		stderr   string // the end of the one line on standard error; "" for success
		slowest  time.Duration
		quickest time.Duration
	}{
		// DNS would give an address where nothing listens.
		{name: "hosts file first", host: "files.test", nsswitch: desktop, resolv: resolv,
			hosts: "127.0.0.1 files.test\n"},
		{name: "IPv4 and IPv6 answers", host: "both.test", nsswitch: desktop, resolv: resolv},
		{name: "IPv6 answer only", host: "v6.test", nsswitch: desktop, resolv: resolv},
		{name: "search domain", host: "api", nsswitch: desktop, resolv: resolv + "search corp.test\n"},
		{name: "dns before files", host: "order.test", nsswitch: "hosts: sss dns myhostname files\n",
			resolv: resolv, hosts: "127.0.0.9 order.test\n"},
		{name: "no nsswitch.conf: hosts file first", host: "files.test", resolv: resolv,
			hosts: "127.0.0.1 files.test\n"},
		{name: "no such name", host: "nosuch.test", nsswitch: desktop, resolv: resolv,
			stderr: ": lookup nosuch.test on " + server + ":53: no such host\n"},
		// `resolve` is systemd-resolved's module, not DNS.
		{name: "hosts file only: no server asked", host: "both.test",
			nsswitch: "hosts: files myhostname resolve [!UNAVAIL=return]\n",
			resolv:   resolv, stderr: ": lookup both.test: no such host\n"},
		{name: "server does not answer", host: "slow.test", nsswitch: desktop,
			resolv:   "nameserver " + silent + "\noptions timeout:1 attempts:1\n",
			stderr:   ": lookup slow.test on " + silent + ":53: i/o timeout\n",
			quickest: time.Second, slowest: 8 * time.Second},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			etc := t.TempDir()
			files := map[string]string{"nsswitch.conf": c.nsswitch, "resolv.conf": c.resolv,
				"hosts": "127.0.0.1 localhost\n" + c.hosts}
			for name, text := range files {
				if text == "" {
					continue
				}
				if err := os.WriteFile(filepath.Join(etc, name), []byte(text), 0o644); err != nil {
					t.Fatal(err)
				}
			}
			apiPort := port
			if c.host == "v6.test" {
				apiPort = v6port
			}
			sc := Space(t, api)
			sc.Commands = append(sc.Commands, Instance(t, "named-db", "named-guid", "kovo-db",
				Supported(t, "http://"+net.JoinHostPort(c.host, apiPort)))...)
			res := Kovo(t, Options{Env: append(api.Env(), "KOVO_ROOT_ETC="+etc)}, sc,
				"backup", "named-db", "--unencrypted")
			if c.stderr == "" {
				if res.Status != 0 || res.Stdout != "OK\n" || res.Stderr != "" {
					t.Errorf("status %d, stdout %q, stderr %q", res.Status, res.Stdout, res.Stderr)
				}
				return
			}
			if res.Status != 1 || !strings.HasSuffix(res.Stderr, c.stderr) ||
				strings.Count(res.Stderr, "\n") != 1 {
				t.Errorf("status %d, stderr %q; want 1 and one line ending %q", res.Status, res.Stderr, c.stderr)
			}
			if c.slowest != 0 && (res.Elapsed < c.quickest || res.Elapsed > c.slowest) {
				t.Errorf("failed after %v, want %v to %v", res.Elapsed, c.quickest, c.slowest)
			}
		})
	}
}
