package e2e

// Trusted roots read as Go reads them on Linux: the first readable bundle
// (SSL_CERT_FILE in place of the list) plus every file of every certificate
// directory (SSL_CERT_DIR, colon-separated, in place of the list), blocks
// that do not parse passed over; a failure only when nothing was found.
// Only regular files of at most 256 MiB are read: a FIFO, a device or a
// larger file is passed over, without waiting and without memory to match.

import (
	"os"
	"path/filepath"
	"syscall"
	"testing"
)

func TestTrustedRootsReadAsGo(t *testing.T) {
	api := StartAPI(t, Route{Method: "POST", Path: "/service_instances/roots-guid/backup"})
	ca, err := os.ReadFile(api.CA)
	if err != nil {
		t.Fatal(err)
	}
	system, _ := os.ReadFile("/etc/ssl/certs/ca-certificates.crt")
	dir := t.TempDir()
	write := func(name, text string) string {
		path := filepath.Join(dir, name)
		if err := os.MkdirAll(filepath.Dir(path), 0o755); err != nil {
			t.Fatal(err)
		}
		if err := os.WriteFile(path, []byte(text), 0o644); err != nil {
			t.Fatal(err)
		}
		return path
	}
	broken := "-----BEGIN CERTIFICATE-----\nMIIBkTCB+wIJAK\n-----END CERTIFICATE-----\n"
	// The system's bundle with a company authority appended, beside a
	// hashed link to another name in the same directory.
	appended := write("store/ca-certificates.crt", string(system)+string(ca))
	if err := os.Symlink("ca-certificates.crt", filepath.Join(dir, "store/5ad8a5d6.0")); err != nil {
		t.Fatal(err)
	}
	mixed := write("mixed.pem", broken+string(ca)+broken)
	write("plain/corp-root.crt", string(ca))
	empty := write("empty.pem", "")
	gone := filepath.Join(dir, "gone")
	// A FIFO nobody writes to, /dev/zero and /dev/urandom linked in, and a
	// sparse file of 300 MiB, beside the authority in one directory.
	odd := filepath.Join(dir, "odd")
	write("odd/corp-root.crt", string(ca))
	fifo := filepath.Join(odd, "fifo.pem")
	if err := syscall.Mkfifo(fifo, 0o644); err != nil {
		t.Fatal(err)
	}
	for _, device := range []string{"/dev/zero", "/dev/urandom"} {
		if err := os.Symlink(device, filepath.Join(odd, filepath.Base(device)+".pem")); err != nil {
			t.Fatal(err)
		}
	}
	huge := write("huge.pem", string(ca))
	if err := os.Truncate(huge, 300<<20); err != nil {
		t.Fatal(err)
	}

	const failed = "Failed to backup service instance \"roots-db\": http client failed request for "
	cases := []struct {
		name string
		env  []string
		ok   bool
	}{
		{"a company authority appended to a bundle", []string{"SSL_CERT_FILE=" + appended, "SSL_CERT_DIR=" + gone}, true},
		{"malformed blocks around the authority", []string{"SSL_CERT_FILE=" + mixed, "SSL_CERT_DIR=" + gone}, true},
		{"SSL_CERT_FILE missing, a directory of unhashed files",
			[]string{"SSL_CERT_FILE=" + gone + ".pem", "SSL_CERT_DIR=" + gone + ":" + filepath.Join(dir, "plain")}, true},
		{"an empty bundle, the authority in a directory",
			[]string{"SSL_CERT_FILE=" + empty, "SSL_CERT_DIR=" + filepath.Join(dir, "store")}, true},
		{"a FIFO for SSL_CERT_FILE, devices in the directory", []string{"SSL_CERT_FILE=" + fifo, "SSL_CERT_DIR=" + odd}, true},
		{"a bundle over 256 MiB passed over", []string{"SSL_CERT_FILE=" + huge, "SSL_CERT_DIR=" + odd}, true},
		// The system's roots are read, and do not hold the test authority.
		{"SSL_CERT_FILE missing, the system's directories", []string{"SSL_CERT_FILE=" + gone + ".pem", "SSL_CERT_DIR="}, false},
	}
	sc := func() Scenario {
		sc := Space(t, api)
		sc.Commands = append(Instance(t, "roots-db", "roots-guid", "kovo-db", Supported(t, api.Base)), sc.Commands...)
		return sc
	}
	const memoryCap = 48 << 10 // KiB
	for _, c := range cases {
		res := Kovo(t, Options{Env: c.env}, sc(), "backup", "roots-db")
		if c.ok && (res.Status != 0 || res.Stdout != "OK\n" || res.Stderr != "") {
			t.Errorf("%s: status %d, stdout %q, stderr %q", c.name, res.Status, res.Stdout, res.Stderr)
		}
		target := api.Base + "/service_instances/roots-guid/backup"
		want := failed + target + ": Post \"" + target + "\": certificate verification failed: " +
			"unable to get local issuer certificate\n"
		if !c.ok && (res.Status != 1 || res.Stderr != want) {
			t.Errorf("%s: status %d, stderr %q; want 1 and %q", c.name, res.Status, res.Stderr, want)
		}
		if os.Getenv("KOVO_SANITIZED") != "1" && res.MaxRSS > memoryCap {
			t.Errorf("%s: peak memory %d KiB, want at most %d KiB", c.name, res.MaxRSS, memoryCap)
		}
	}
	// With nothing else to read, the reason is named.
	res := Kovo(t, Options{Env: []string{"SSL_CERT_FILE=" + huge, "SSL_CERT_DIR=" + gone}}, sc(), "backup", "roots-db")
	target := api.Base + "/service_instances/roots-guid/backup"
	want := failed + target + ": Post \"" + target + "\": SSL_CERT_FILE \"" + huge + "\" is larger than 256 MiB; " +
		"SSL_CERT_DIR \"" + gone + "\" names no directory\n"
	if res.Status != 1 || res.Stderr != want {
		t.Errorf("status %d, stderr %q; want 1 and %q", res.Status, res.Stderr, want)
	}
}
