package e2e

// Host names resolved as a Go program built without cgo resolves them, with
// no module of the system's C library: /etc/hosts and DNS in the order that
// the files and dns sources have on nsswitch.conf's hosts line (other
// sources ignored), resolv.conf's first three servers, search list, time-out
// and attempts, and nothing else; hostile servers (silent, SERVFAIL,
// REFUSED, empty or cut answers) end a look-up within attempts x timeout x
// servers, in Go's words. The runs need KOVO_BIN to start the plugin in a root of its own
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
	return startDNSOn(t, dnsd, 1, args...)[0]
}

// startDNSOn runs one ../dnsd on port 53 of n loopback addresses of its own
// and gives them in order.
func startDNSOn(t *testing.T, dnsd string, n int, args ...string) []string {
	t.Helper()
	for try := 0; ; try++ {
		var addrs, listen []string
		for len(addrs) < n {
			addr := fmt.Sprintf("127.%d.%d.%d", 1+rand.Intn(250), rand.Intn(256), 1+rand.Intn(250))
			addrs = append(addrs, addr)
			listen = append(listen, addr+":53")
		}
		cmd := exec.Command(dnsd, append([]string{"-listen", strings.Join(listen, ",")}, args...)...)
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
			return addrs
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
		"-record", "api.corp.test=127.0.0.1", "-record", "127.000.000.002=127.0.0.1",
		"-record", "2130706433=127.0.0.1", "-record", "0x7f.0.0.2=127.0.0.1")
	// The servers that answer nothing log each question they get.
	askedLog := filepath.Join(t.TempDir(), "asked")
	silent := startDNS(t, dnsd, "-mode", "silent", "-log", askedLog)
	twenty := startDNSOn(t, dnsd, 20, "-mode", "silent", "-log", askedLog)
	servfail := startDNS(t, dnsd, "-mode", "servfail")
	refused := startDNS(t, dnsd, "-mode", "refused")
	empty := startDNS(t, dnsd, "-mode", "empty", "-log", askedLog)
	truncated := startDNS(t, dnsd, "-mode", "truncated")
	api := StartAPI(t, Route{Method: "POST", Path: "/service_instances/named-guid/backup"})
	plain := strings.TrimPrefix(api.Plain, "http://")
	_, port, _ := net.SplitHostPort(plain)
	v6port := forwardFromIPv6(t, plain)

	// Distribution settings that name NSS modules before and around dns.
	const desktop = "hosts: files mdns4_minimal [NOTFOUND=return] resolve [!UNAVAIL=return] myhostname sss dns\n"
	resolv := "nameserver " + server + "\n"
	var twentyLines string
	for _, addr := range twenty {
		twentyLines += "nameserver " + addr + "\n"
	}
	// Settings that make a look-up end in a second, with no search domain
	// taken from the machine's host name.
	quick := "options timeout:1 attempts:1\nsearch invalid\n"
	cases := []struct {
		name     string
		host     string // the API's host name; the port is the API's (v6.test: the IPv6 relay's)
		nsswitch string
		resolv   string
		hosts    string
		env      []string
		stderr   string // the end of the one line on standard error; "" for success
		// A failure comes after attempts x timeout x servers (each try waits
		// the whole time-out): no sooner than bound, after exactly asked
		// questions to the servers that answer nothing (no more tries than
		// that, however long the run takes).
		bound time.Duration
		asked int
		check func(t *testing.T) // more to check after the run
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
		// Each try waits the time-out; three tries of both questions.
		{name: "server does not answer", host: "slow.test", nsswitch: desktop,
			resolv: "nameserver " + silent + "\nsearch invalid\noptions timeout:1 attempts:3\n",
			stderr: ": lookup slow.test on " + silent + ":53: i/o timeout\n", bound: 3 * time.Second, asked: 6},
		// Go's 5 s and 2 attempts when resolv.conf says nothing.
		{name: "server does not answer, default options", host: "slow.test", nsswitch: desktop,
			resolv: "nameserver " + silent + "\nsearch invalid\n",
			stderr: ": lookup slow.test on " + silent + ":53: i/o timeout\n", bound: 10 * time.Second, asked: 4},
		// Only the first three are asked; the last one asked is named.
		{name: "twenty silent servers", host: "slow.test", nsswitch: desktop,
			resolv: twentyLines + quick,
			stderr: ": lookup slow.test on " + twenty[2] + ":53: i/o timeout\n", bound: 3 * time.Second, asked: 6,
			check: func(t *testing.T) {
				asked := map[string]bool{}
				for _, q := range questionsIn(t, askedLog) {
					asked[q.server] = true
				}
				for i, addr := range twenty {
					if asked[addr+":53"] != (i < 3) {
						t.Errorf("server %d of 20 asked: %v", i+1, asked[addr+":53"])
					}
				}
			}},
		// Options and variables that Go does not read lengthen nothing.
		{name: "retry, retrans, RES_OPTIONS and LOCALDOMAIN ignored", host: "slow.test",
			nsswitch: desktop, resolv: "nameserver " + silent + "\n" + quick +
				"options retry:30 retrans:30000 rotate\n",
			env: []string{"RES_OPTIONS=timeout:30 attempts:5 retry:5 retrans:60000 ndots:9",
				"LOCALDOMAIN=a.test b.test c.test"},
			stderr: ": lookup slow.test on " + silent + ":53: i/o timeout\n", bound: time.Second, asked: 2},
		{name: "SERVFAIL", host: "both.test", nsswitch: desktop,
			resolv: "nameserver " + servfail + "\n" + quick,
			stderr: ": lookup both.test on " + servfail + ":53: server misbehaving\n"},
		{name: "REFUSED", host: "both.test", nsswitch: desktop,
			resolv: "nameserver " + refused + "\n" + quick,
			stderr: ": lookup both.test on " + refused + ":53: server misbehaving\n"},
		// A datagram of no bytes is no answer, as for Go.
		{name: "zero-length reply", host: "both.test", nsswitch: desktop,
			resolv: "nameserver " + empty + "\nsearch invalid\noptions timeout:1 attempts:2\n",
			stderr: ": lookup both.test on " + empty + ":53: i/o timeout\n", bound: 2 * time.Second, asked: 4},
		{name: "truncated, then a cut answer over TCP", host: "both.test", nsswitch: desktop,
			resolv: "nameserver " + truncated + "\n" + quick,
			stderr: ": lookup both.test on " + truncated + ":53: server misbehaving\n"},
		// Only a canonical dotted quad is an address; every other host is a
		// name, one of digits and dots looked up in the hosts file alone. Read
		// as addresses, these would be 127.0.0.9 and 127.0.0.2, where nothing listens.
		{name: "digits and dots: a name of the hosts file", host: "127.0.0.09", nsswitch: desktop,
			resolv: resolv, hosts: "127.0.0.1 127.0.0.09\n"},
		{name: "digits and dots: never asked of DNS", host: "127.000.000.002", nsswitch: desktop,
			resolv: resolv, stderr: ": lookup 127.000.000.002: no such host\n"},
		{name: "one number: never asked of DNS", host: "2130706433", nsswitch: desktop,
			resolv: resolv, stderr: ": lookup 2130706433: no such host\n"},
		{name: "hexadecimal parts: a name asked of DNS", host: "0x7f.0.0.2", nsswitch: desktop,
			resolv: resolv},
		// A NUL byte first on a line is only a byte of a word that means nothing.
		{name: "NUL bytes in hosts and resolv.conf", host: "files.test", nsswitch: desktop,
			resolv: "\x00\n\x00nameserver 127.0.0.2\n" + resolv,
			hosts:  "\x00\n\x00 x\n127.0.0.1 files.test\n"},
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
			env := append(append(api.Env(), "KOVO_ROOT_ETC="+etc), c.env...)
			before := len(questionsIn(t, askedLog))
			res := Kovo(t, Options{Env: env}, sc, "backup", "named-db", "--unencrypted")
			if asked := len(questionsIn(t, askedLog)) - before; asked != c.asked {
				t.Errorf("%d questions to the servers that answer nothing, want %d", asked, c.asked)
			}
			if c.check != nil {
				c.check(t)
			}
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
			if res.Elapsed < c.bound {
				t.Errorf("failed after %v, before the time-outs' %v", res.Elapsed, c.bound)
			}
		})
	}
	t.Run("query IDs differ between runs", func(t *testing.T) { queryIDsDiffer(t, dnsd, api, port) })
}

type dnsQuestion struct{ server, id string }

// questionsIn reads the questions that dnsd logged.
func questionsIn(t *testing.T, path string) []dnsQuestion {
	t.Helper()
	data, err := os.ReadFile(path)
	if err != nil && !os.IsNotExist(err) {
		t.Fatal(err)
	}
	var out []dnsQuestion
	for _, line := range strings.Split(strings.TrimSpace(string(data)), "\n") {
		if server, id, ok := strings.Cut(line, " "); ok {
			out = append(out, dnsQuestion{server, id})
		}
	}
	return out
}

// queryIDsDiffer checks that query IDs cannot be guessed even where
// /dev/urandom cannot be read: the root the plugin runs in has no /dev at
// all, and two runs must send other IDs.
func queryIDsDiffer(t *testing.T, dnsd string, api *API, port string) {
	var runs [][]string
	for run := 0; run < 2; run++ {
		log := filepath.Join(t.TempDir(), "asked")
		server := startDNS(t, dnsd, "-log", log)
		etc := t.TempDir()
		conf := "nameserver " + server + "\nsearch invalid\noptions timeout:1 attempts:1\n"
		if err := os.WriteFile(filepath.Join(etc, "resolv.conf"), []byte(conf), 0o644); err != nil {
			t.Fatal(err)
		}
		sc := Space(t, api)
		sc.Commands = append(sc.Commands, Instance(t, "named-db", "named-guid", "kovo-db",
			Supported(t, "http://"+net.JoinHostPort("nosuch.test", port)))...)
		res := Kovo(t, Options{Env: append(api.Env(), "KOVO_ROOT_ETC="+etc)}, sc,
			"backup", "named-db", "--unencrypted")
		if !strings.HasSuffix(res.Stderr, ": no such host\n") {
			t.Fatalf("run %d: stderr %q", run, res.Stderr)
		}
		var ids []string
		for _, q := range questionsIn(t, log) {
			ids = append(ids, q.id)
		}
		if len(ids) == 0 {
			t.Fatalf("run %d asked no question", run)
		}
		runs = append(runs, ids)
	}
	if runs[0][0] == runs[1][0] || strings.Join(runs[0], " ") == strings.Join(runs[1], " ") {
		t.Errorf("both runs sent the IDs %v and %v", runs[0], runs[1])
	}
}
