//go:build linux

package e2e

import (
	"bytes"
	"fmt"
	"os"
	"strings"
	"sync"
	"syscall"
	"testing"
	"unsafe"
)

func ioctl(f *os.File, request uintptr, arg unsafe.Pointer) error {
	if _, _, errno := syscall.Syscall(syscall.SYS_IOCTL, f.Fd(), request, uintptr(arg)); errno != 0 {
		return errno
	}
	return nil
}

// openTerminal gives the two ends of a new pseudo-terminal of 80 columns.
func openTerminal(t *testing.T) (master, slave *os.File) {
	t.Helper()
	master, err := os.OpenFile("/dev/ptmx", os.O_RDWR|syscall.O_NOCTTY, 0)
	if err != nil {
		t.Skipf("no pseudo-terminals: %v", err)
	}
	var unlock int32
	var number uint32
	if err := ioctl(master, syscall.TIOCSPTLCK, unsafe.Pointer(&unlock)); err != nil {
		t.Fatal(err)
	}
	if err := ioctl(master, syscall.TIOCGPTN, unsafe.Pointer(&number)); err != nil {
		t.Fatal(err)
	}
	slave, err = os.OpenFile(fmt.Sprintf("/dev/pts/%d", number), os.O_RDWR|syscall.O_NOCTTY, 0)
	if err != nil {
		t.Fatal(err)
	}
	size := struct{ Rows, Cols, X, Y uint16 }{24, 80, 0, 0}
	if err := ioctl(slave, syscall.TIOCSWINSZ, unsafe.Pointer(&size)); err != nil {
		t.Fatal(err)
	}
	return master, slave
}

// The restore question at a terminal (standard input and standard error on
// a pseudo-terminal, standard output a pipe): the answer is typed once the
// question shows; Ctrl-C ends the plugin with status 130 and nothing sent.
func TestRestorePromptAtTerminal(t *testing.T) {
	cases := []struct {
		name     string
		keys     string
		status   int
		stdout   string
		screen   string // what the terminal shows after the question
		requests int
	}{
		{"yes", "y\r", 0, "OK\n", "y\r\n", 1},
		{"no", "n\r", 0, "", "n\r\nOperation cancelled.\r\n", 0},
		{"Ctrl-C", "\x03", 130, "", "\r\n", 0},
	}
	for _, c := range cases {
		c := c
		t.Run(c.name, func(t *testing.T) {
			api := StartAPI(t, Route{Path: "/service_instances/db-guid/restore"})
			master, slave := openTerminal(t)
			defer master.Close()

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
					ready := !typed && strings.Contains(screen.String(), "[yN]: ")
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
				Space(t, api), "restore", "my-db", "backup-1")
			slave.Close()
			<-done

			if res.Status != c.status || res.Stdout != c.stdout {
				t.Errorf("status %d, stdout %q; want %d, %q", res.Status, res.Stdout, c.status, c.stdout)
			}
			want := strings.ReplaceAll(announcement, "\n", "\r\n") + question + c.screen
			if got := screen.String(); got != want {
				t.Errorf("terminal\n%q\nwant\n%q", got, want)
			}
			if got := len(api.Requests(t)); got != c.requests {
				t.Errorf("%d requests, want %d", got, c.requests)
			}
		})
	}
}
