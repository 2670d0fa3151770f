package e2e

// Two things from outside that the plugin takes as they come and that must
// not cost it its life: a host reply of the wrong type, and OpenSSL's own
// processor settings in the environment.

import (
	"os"
	"path/filepath"
	"strconv"
	"strings"
	"testing"
)

// A reply of ten million booleans (a 10 MB message) in place of a boolean or
// a struct fails the call as soon as its type is read: the plugin's peak
// memory stays near the message, not the gigabyte a tree of its elements
// would take. Counted by the kernel (the plugin's ru_maxrss).
func TestWrongReplyTypeCostsItsMessage(t *testing.T) {
	const memoryCap = 96 << 10 // KiB
	context := "Failed to get CF metadata. Please ensure you are logged in and targeting an org/space. Error: "
	cases := []struct {
		name, method   string
		words          []string
		stdout, stderr string
	}{
		{"metadata at install", "SetPluginMetadata", []string{"SendMetadata"},
			"CliRpcCmd.SetPluginMetadata: reading reply: gob: expected bool, received slice\n", ""},
		{"the org of a run", "GetCurrentOrg", []string{"kovo", "backup", "my-db"},
			"", context + "CliRpcCmd.GetCurrentOrg: reading reply: gob: expected struct, received slice"},
		{"the TLS setting", "IsSSLDisabled", []string{"kovo", "backup", "my-db"}, "",
			"Failed to check if TLS is disabled. Please ensure you are logged in and targeting an org/space. " +
				"Error: CliRpcCmd.IsSSLDisabled: reading reply: gob: expected bool, received slice"},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			rss := filepath.Join(t.TempDir(), "maxrss")
			sc := Scenario{User: "admin", Token: "bearer abc", Faults: map[string]string{c.method: "flood"}}
			res := RunWith(t, Options{Env: []string{"FAKEHOST_PLUGIN_MAXRSS=" + rss}}, sc, c.words...)
			if res.Status != 1 || res.Stdout != c.stdout || res.Stderr != c.stderr {
				t.Errorf("status %d, stdout %q, stderr %q; want 1, %q, %q", res.Status, res.Stdout, res.Stderr, c.stdout, c.stderr)
			}
			figure, err := os.ReadFile(rss)
			if err != nil {
				t.Fatalf("no memory figure: %v", err)
			}
			kib, err := strconv.ParseInt(strings.TrimSpace(string(figure)), 10, 64)
			if err != nil {
				t.Fatal(err)
			}
			if os.Getenv("KOVO_SANITIZED") != "1" && (kib == 0 || kib > memoryCap) {
				t.Errorf("peak memory %d KiB, want at most %d KiB", kib, memoryCap)
			}
		})
	}
}

// OpenSSL's processor settings claiming every instruction set there is
// (OPENSSL_ia32cap on x86, OPENSSL_armcap on ARM) would end the first TLS
// handshake with an illegal instruction; they are no settings of the plugin
// and are ignored. The run fails only on a processor that lacks an
// instruction the library would then use; that the settings are gone before
// OpenSSL starts is shown on any processor by the unit test beside
// cli/net/openssl_settings_linux.cpp.
func TestOpenSSLProcessorSettingsIgnored(t *testing.T) {
	if os.Getenv("KOVO_WINE") != "" {
		t.Skip("the Windows build speaks TLS through WinHTTP, without OpenSSL")
	}
	api := StartAPI(t, Route{Method: "POST", Path: "/service_instances/cpu-guid/backup"})
	sc := Space(t, api)
	sc.Commands = append(Instance(t, "cpu-db", "cpu-guid", "kovo-db", Supported(t, api.Base)), sc.Commands...)
	all := strings.Repeat("0xffffffffffffffff:", 7) + "0xffffffffffffffff"
	env := append(api.Env(), "OPENSSL_ia32cap="+all, "OPENSSL_armcap=0xffffffff")
	res := Kovo(t, Options{Env: env}, sc, "backup", "cpu-db")
	if res.Status != 0 || res.Stdout != "OK\n" || res.Stderr != "" {
		t.Errorf("status %d, stdout %q, stderr %q; want 0 and OK", res.Status, res.Stdout, res.Stderr)
	}
	if n := len(api.Requests(t)); n != 1 {
		t.Errorf("the API got %d requests, want 1", n)
	}
}
