//go:build linux

package e2e

import (
	"bytes"
	"os"
	"regexp"
	"strings"
	"sync"
	"syscall"
	"testing"
	"time"
	"unsafe"
)

// Wine's console redraws what a program writes with sequences of its own
// (cursor hidden and shown, a space as a cursor step), so the screen is
// compared as text: a step is a space, other sequences and carriage
// returns are dropped.
var wineSequence = regexp.MustCompile(`\x1b\[[0-9;?]*[A-Za-z]`)

func visibleText(screen string) string {
	screen = strings.ReplaceAll(screen, "\x1b[1C", " ")
	return strings.ReplaceAll(wineSequence.ReplaceAllString(screen, ""), "\r", "")
}

// The restore question at the console of a plugin that runs under Wine
// (KOVO_WINE set): the terminal is raw, as a console is, so Wine's console
// sees every key; the plugin's raw mode, its line editor and Ctrl-C work
// through the Windows console functions.
func TestRestorePromptAtWineConsole(t *testing.T) {
	if os.Getenv("KOVO_WINE") == "" {
		t.Skip("the plugin does not run under Wine")
	}
	cases := []struct {
		name, keys     string
		status         int
		stdout, screen string // screen: visible text after the question
		requests       int
		instance       string // other than my-db
	}{
		{"yes", "y\r", 0, "OK\n", "y\n", 1, ""},
		// Written to the console as UTF-16: it shows as written whatever the
		// console's code page. (Wine's console shows each half of a surrogate
		// pair as U+FFFD, so no emoji here; TestUnicodeNames has them.)
		{"name outside ASCII", "y\r", 0, "OK\n", "y\n", 1, "données-数据库"},
		// Wine redraws an edit its own way: only its outcome is compared.
		{"no after an edit", "x\x7fn\r", 0, "", "Operation cancelled.\n", 0, ""},
		{"Ctrl-C", "\x03", 130, "", "", 0, ""},
	}
	for _, c := range cases {
		c := c
		t.Run(c.name, func(t *testing.T) {
			api := StartAPI(t, Route{Path: "/service_instances/db-guid/restore"})
			master, slave := openTerminal(t)
			defer master.Close()
			var raw syscall.Termios
			if err := ioctl(slave, syscall.TCGETS, unsafe.Pointer(&raw)); err != nil {
				t.Fatal(err)
			}
			raw.Lflag &^= syscall.ISIG | syscall.ICANON | syscall.ECHO
			raw.Iflag &^= syscall.ICRNL
			if err := ioctl(slave, syscall.TCSETS, unsafe.Pointer(&raw)); err != nil {
				t.Fatal(err)
			}
			sc, question, instance := Space(t, api), question, "my-db"
			if c.instance != "" {
				instance = c.instance
				sc.Commands = append(sc.Commands, Instance(t, c.instance, "db-guid", "kovo-db", Supported(t, api.Base))...)
				question = "Really restore the service instance " + c.instance + "? [yN]: "
			}
			var mu sync.Mutex
			var screen bytes.Buffer
			done := make(chan struct{})
			go func() {
				defer close(done)
				typed := false
				buf := make([]byte, 1024)
				for {
					n, err := master.Read(buf)
					mu.Lock()
					screen.Write(buf[:n])
					ready := !typed && strings.Contains(visibleText(screen.String()), question)
					mu.Unlock()
					if ready {
						typed = true
						master.Write([]byte(c.keys))
					}
					if err != nil {
						return
					}
				}
			}()
			res := Kovo(t, Options{Env: api.Env(), Stdin: slave, Stderr: slave},
				sc, "restore", instance, "backup-1")
			slave.Close()
			// Wine's console may hold the terminal open after the program
			// ends: the screen is read until it shows what the case expects
			// (or the reader ends, or a minute passes), then closed.
			shown := func() bool {
				mu.Lock()
				defer mu.Unlock()
				got := visibleText(screen.String())
				i := strings.Index(got, question)
				return i >= 0 && strings.Contains(got[i:], c.screen)
			}
		reading:
			for limit := time.Now().Add(time.Minute); !shown() && time.Now().Before(limit); {
				select {
				case <-done:
					break reading
				case <-time.After(20 * time.Millisecond):
				}
			}
			master.Close()
			<-done

			if res.Status != c.status || res.Stdout != c.stdout {
				t.Errorf("status %d, stdout %q; want %d, %q", res.Status, res.Stdout, c.status, c.stdout)
			}
			got := visibleText(screen.String())
			if i := strings.Index(got, question); i < 0 || !strings.Contains(got[i:], c.screen) {
				t.Errorf("console\n%q\nwant after the question\n%q", got, c.screen)
			}
			if got := len(api.Requests(t)); got != c.requests {
				t.Errorf("%d requests, want %d", got, c.requests)
			}
		})
	}
}
