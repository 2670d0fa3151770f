package e2e

// Hostile answers from a server of the test's own on raw TCP (plain HTTP,
// so the plugin runs with --unencrypted): lines that never end, bodies that
// are all framing, transfer codings the plugin does not read, and answers
// that bend the rules as servers do and Go's client reads. Each ends with
// its one line and status while the plugin's peak memory stays flat; every
// connection the plugin opens has TCP keepalive switched on.

import (
	"bufio"
	"fmt"
	"net"
	"os"
	"strconv"
	"strings"
	"testing"
	"time"
)

// startRaw listens on 127.0.0.1; on each connection it reads the request's
// header and hands the connection to answer. It gives the listener's address.
func startRaw(t *testing.T, answer func(c net.Conn)) string {
	t.Helper()
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		t.Fatal(err)
	}
	t.Cleanup(func() { l.Close() })
	go func() {
		for {
			c, err := l.Accept()
			if err != nil {
				return
			}
			go func() {
				defer c.Close()
				r := bufio.NewReader(c)
				for {
					line, err := r.ReadString('\n')
					if err != nil {
						return
					}
					if line == "\r\n" {
						break
					}
				}
				answer(c)
			}()
		}
	}()
	return l.Addr().String()
}

// endless writes the prefix, then the unit over and over until the reader goes away.
func endless(prefix, unit string) func(c net.Conn) {
	return func(c net.Conn) {
		if _, err := c.Write([]byte(prefix)); err != nil {
			return
		}
		block := []byte(strings.Repeat(unit, 1+(64<<10)/len(unit)))
		for {
			if _, err := c.Write(block); err != nil {
				return
			}
		}
	}
}

// manyFields gives n header fields of distinct names, each value `size`
// bytes long: lines short enough that no reader cuts them.
func manyFields(n, size int) string {
	var b strings.Builder
	for i := 0; i < n; i++ {
		fmt.Fprintf(&b, "X-Field-%d: %s\r\n", i, strings.Repeat("a", size))
	}
	return b.String()
}

// once writes the answer and closes.
func once(answer string) func(c net.Conn) {
	return func(c net.Conn) { c.Write([]byte(answer)) }
}

// rawSpace is the sample space with "my-db" served at base.
func rawSpace(t *testing.T, base string) Scenario {
	return Scenario{
		Org:      Named{Name: "acme", Guid: "org-guid"},
		Space:    Named{Name: "dev", Guid: "space-guid"},
		User:     "alice",
		Token:    token,
		Commands: Instance(t, "my-db", "db-guid", "kovo-db", Supported(t, base)),
	}
}

func TestHostileAnswers(t *testing.T) {
	// Flat, in KiB: far below what one unbounded line would take.
	const memoryCap = 32 << 10
	const body = `{"backups":[{"id":"b-1","timestamp":1709474829}]}`
	report := backupsHeading + "Backup ID   Time of Backup\n" + "b-1         Sun Mar  3 14:07:09 UTC 2024\n"
	header := "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
	chunked := header + "Transfer-Encoding: chunked\r\n\r\n"
	length := fmt.Sprintf("Content-Length: %d", len(body))
	// {get}: the request failed; {parse}: its body could not be read.
	cases := []struct {
		name   string
		answer func(c net.Conn)
		status int
		stdout string
		stderr string
	}{
		{"status line never ends", endless("HTTP/1.1 200 ", "a"), 1, "",
			"{get}response header larger than 1 MiB\n"},
		{"header field never ends", endless(header+"X-Long: ", "a"), 1, "",
			"{get}response header larger than 1 MiB\n"},
		{"header fields never end", endless(header, "X-More: a\r\n"), 1, "",
			"{get}response header larger than 1 MiB\n"},
		{"chunk extension never ends", endless(chunked+"5;", "a"), 1, "",
			"{parse}chunk line longer than 4 KiB\n"},
		{"one-byte chunks with 32 KiB extensions", endless(chunked, "1;"+strings.Repeat("e", 32<<10)+"\r\n[\r\n"),
			1, "", "{parse}chunk line longer than 4 KiB\n"},
		{"one-byte chunks with 4000-byte extensions", endless(chunked, "1;"+strings.Repeat("e", 4000)+"\r\n[\r\n"),
			1, "", "{parse}response body larger than 256 MiB\n"},
		{"trailer field never ends", endless(chunked+"0\r\nX-Trailer: ", "a"), 1, "",
			"{parse}response header and trailer larger than 1 MiB\n"},
		{"last chunk repeated forever", endless(chunked+"0;x\r\n", "0;x\r\n"), 1, "",
			"{parse}response header and trailer larger than 1 MiB\n"},
		// A gzip header, then empty stored blocks: bytes that decode to nothing.
		{"header over 1 MiB, then its end", once(header + manyFields(800, 1300) + length + "\r\n\r\n" + body), 1, "",
			"{get}response header larger than 1 MiB\n"},
		{"interim answer and nothing after", once("HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n"),
			1, "", "{get}connection closed in the middle of the response header\n"},
		{"interim answer before the answer", once("HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n" +
			"HTTP/1.1 200 OK\r\n" + length + "\r\n\r\n" + body), 0, report, ""},
		{"six interim answers", once(strings.Repeat("HTTP/1.1 103 Early Hints\r\n\r\n", 6) +
			"HTTP/1.1 200 OK\r\n" + length + "\r\n\r\n" + body), 1, "", "{get}too many interim (1xx) answers\n"},
		{"gzip of empty stored blocks", endless(header+"Content-Encoding: gzip\r\n\r\n\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03",
			"\x00\x00\x00\xff\xff"), 1, "", "{parse}response body larger than 256 MiB\n"},
		{"gzip as a transfer coding", once(header + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n"), 1, "",
			"{get}unsupported transfer encoding: \"gzip, chunked\"\n"},

		// Read as Go's client reads them.
		{"no reason phrase", once("HTTP/1.1 200\r\n" + length + "\r\n\r\n" + body), 0, report, ""},
		{"bare LF line ends", once("HTTP/1.1 200 OK\n" + length + "\nContent-Type: application/json\n\n" + body),
			0, report, ""},
		{"chunk extensions and a trailer", once(chunked + "5;a=b;c=\"d;e\"\r\n" + body[:5] + "\r\n" +
			fmt.Sprintf("%x", len(body)-5) + "\r\n" + body[5:] + "\r\n0;last\r\nX-Checksum: 1\r\n\r\n"),
			0, report, ""},
	}
	for _, c := range cases {
		c := c
		t.Run(c.name, func(t *testing.T) {
			t.Parallel()
			base := "http://" + startRaw(t, c.answer)
			url := base + "/backups?limit=5&service_instance_guid=db-guid"
			stderr := strings.NewReplacer(
				"{get}", `Failed to list backups for service instance "my-db": failed to GET backups for service `+
					`instance "my-db": Get "`+url+`": `,
				"{parse}", `Failed to list backups for service instance "my-db": failed to parse response: `,
			).Replace(c.stderr)
			res := Kovo(t, Options{}, rawSpace(t, base), "list-backups", "my-db", "--unencrypted")
			if res.Status != c.status || res.Stdout != c.stdout || res.Stderr != stderr {
				t.Errorf("status %d, stdout %q, stderr %q; want %d, %q, %q", res.Status, res.Stdout, res.Stderr,
					c.status, c.stdout, stderr)
			}
			if os.Getenv("KOVO_SANITIZED") == "1" {
				return
			}
			if res.MaxRSS == 0 || res.MaxRSS > memoryCap {
				t.Errorf("peak memory %d KiB, want at most %d KiB", res.MaxRSS, memoryCap)
			}
		})
	}
}

// keepAliveTimer reads the kernel's table of TCP sockets for the one at the
// local port: its timer kind (2: keepalive) and when it fires, in seconds.
func keepAliveTimer(local, remote int) (kind int, seconds float64, found bool) {
	for _, table := range []string{"/proc/net/tcp", "/proc/net/tcp6"} {
		data, err := os.ReadFile(table)
		if err != nil {
			continue
		}
		for _, line := range strings.Split(string(data), "\n")[1:] {
			f := strings.Fields(line)
			if len(f) < 6 || !strings.HasSuffix(f[1], fmt.Sprintf(":%04X", local)) ||
				!strings.HasSuffix(f[2], fmt.Sprintf(":%04X", remote)) {
				continue
			}
			tr, when, _ := strings.Cut(f[5], ":")
			k, _ := strconv.ParseInt(tr, 16, 32)
			ticks, _ := strconv.ParseInt(when, 16, 64)
			// Clock ticks of USER_HZ, 100 a second.
			return int(k), float64(ticks) / 100, true
		}
	}
	return 0, 0, false
}

// The plugin's sockets, straight to the API and to a proxy, probe a silent
// peer after 15 s: checked in the kernel's table while the server keeps
// the plugin waiting, then the answer comes.
func TestKeepAliveOnEveryConnection(t *testing.T) {
	if _, err := os.Stat("/proc/net/tcp"); err != nil {
		t.Skip("no /proc/net/tcp")
	}
	const body = `{"backups":[]}`
	cases := []struct {
		name  string
		proxy bool
	}{{"direct", false}, {"through a proxy", true}}
	for _, c := range cases {
		c := c
		t.Run(c.name, func(t *testing.T) {
			t.Parallel()
			seen := make(chan string, 1)
			addr := startRaw(t, func(conn net.Conn) {
				local := conn.RemoteAddr().(*net.TCPAddr).Port
				serverPort := conn.LocalAddr().(*net.TCPAddr).Port
				kind, seconds, found := 0, 0.0, false
				// Until the request is acknowledged the retransmission timer (1) runs.
				for deadline := time.Now().Add(time.Minute); time.Now().Before(deadline); {
					if kind, seconds, found = keepAliveTimer(local, serverPort); found && kind != 1 {
						break
					}
					time.Sleep(20 * time.Millisecond)
				}
				seen <- fmt.Sprintf("found %v, timer %d, fires in %.0f s", found, kind, seconds)
				fmt.Fprintf(conn, "HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n%s", len(body), body)
			})
			base := "http://" + addr
			env := []string{}
			if c.proxy {
				base = fmt.Sprintf("http://api.proxied.test:%d", mustPort(t, addr))
				env = append(env, "HTTP_PROXY=http://"+addr)
			}
			res := Kovo(t, Options{Env: env}, rawSpace(t, base), "list-backups", "my-db", "--unencrypted")
			if res.Status != 0 {
				t.Fatalf("status %d, stderr %q", res.Status, res.Stderr)
			}
			got := <-seen
			// Armed at 15 s (not the system's two hours), a moment ago.
			var kind int
			var seconds float64
			if _, err := fmt.Sscanf(got, "found true, timer %d, fires in %g s", &kind, &seconds); err != nil ||
				kind != 2 || seconds > 15 || seconds < 10 {
				t.Errorf("plugin's socket: %s; want the keepalive timer (2) firing within 15 s", got)
			}
		})
	}
}

func mustPort(t *testing.T, addr string) int {
	_, port, err := net.SplitHostPort(addr)
	if err != nil {
		t.Fatal(err)
	}
	n, err := strconv.Atoi(port)
	if err != nil {
		t.Fatal(err)
	}
	return n
}
