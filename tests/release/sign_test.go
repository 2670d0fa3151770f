package release

import (
	"os"
	"os/exec"
	"path/filepath"
	"strings"
	"testing"
)

// signRelease runs scripts/sign.sh on dist with the given settings and
// standard input; it returns the output and whether it passed.
func signRelease(t *testing.T, source, dist, stdin string, settings ...string) (string, bool) {
	t.Helper()
	cmd := exec.Command("bash", filepath.Join(source, "scripts/sign.sh"), dist)
	for _, v := range os.Environ() {
		if !strings.HasPrefix(v, "KOVO_SIGNING_") {
			cmd.Env = append(cmd.Env, v)
		}
	}
	cmd.Env = append(cmd.Env, settings...)
	cmd.Stdin = strings.NewReader(stdin)
	out, err := cmd.CombinedOutput()
	return string(out), err == nil
}

// sign.sh verifies against the published public key it is given, never one
// derived from the secret key; the password reaches minisign on standard
// input, never through the environment; and it signs only a checksums.txt
// that covers every file of the release.
func TestSignChecksAgainstThePublishedKey(t *testing.T) {
	source := env(t, "KOVO_SOURCE_DIR")
	if _, err := exec.LookPath("minisign"); err != nil {
		t.Skip("minisign is not installed")
	}
	keys := t.TempDir()
	// Keys without a password but one: minisign's key derivation takes
	// seconds per use.
	const password = "a password of the test"
	for _, name := range []string{"release", "other", "secret"} {
		args := []string{"-G", "-p", filepath.Join(keys, name+".pub"), "-s", filepath.Join(keys, name+".key")}
		if name != "secret" {
			args = append(args, "-W")
		}
		gen := exec.Command("minisign", args...)
		gen.Stdin = strings.NewReader(password + "\n" + password + "\n")
		if out, err := gen.CombinedOutput(); err != nil {
			t.Fatalf("minisign -G: %v\n%s", err, out)
		}
	}
	pubLine := func(name string) string {
		data, err := os.ReadFile(filepath.Join(keys, name+".pub"))
		if err != nil {
			t.Fatal(err)
		}
		lines := strings.Split(strings.TrimSpace(string(data)), "\n")
		return lines[len(lines)-1]
	}
	// A release folder: two files and their sums.
	release := func(t *testing.T, unlisted bool) string {
		dist := t.TempDir()
		for name, text := range map[string]string{"kovo-linux-amd64": "binary", "list": "{}"} {
			if err := os.WriteFile(filepath.Join(dist, name), []byte(text), 0o644); err != nil {
				t.Fatal(err)
			}
		}
		sums := exec.Command("sha256sum", "kovo-linux-amd64", "list")
		sums.Dir = dist
		out, err := sums.Output()
		if err != nil {
			t.Fatal(err)
		}
		if err := os.WriteFile(filepath.Join(dist, "checksums.txt"), out, 0o644); err != nil {
			t.Fatal(err)
		}
		if unlisted {
			if err := os.WriteFile(filepath.Join(dist, "sbom.cdx.json"), []byte("{}"), 0o644); err != nil {
				t.Fatal(err)
			}
		}
		return dist
	}
	key := "KOVO_SIGNING_KEY=" + filepath.Join(keys, "release.key")
	pub := "KOVO_SIGNING_PUBKEY=" + pubLine("release")
	for _, c := range []struct {
		name     string
		unlisted bool
		stdin    string
		settings []string
		passes   bool
		says     string
	}{
		{"published key as a line", false, "", []string{key, pub}, true, "verified with the public key"},
		{"published key as a file", false, "", []string{key, "KOVO_SIGNING_PUBKEY=" + filepath.Join(keys, "release.pub")}, true, "verified with the public key"},
		{"password on standard input", false, password + "\n", []string{"KOVO_SIGNING_KEY=" + filepath.Join(keys, "secret.key"), "KOVO_SIGNING_PUBKEY=" + pubLine("secret")}, true, "verified with the public key"},
		{"another key's public half", false, "", []string{key, "KOVO_SIGNING_PUBKEY=" + pubLine("other")}, false, "does not verify with KOVO_SIGNING_PUBKEY"},
		{"no public key", false, "", []string{key}, false, "KOVO_SIGNING_PUBKEY is not set"},
		{"password in the environment", false, "", []string{key, pub, "KOVO_SIGNING_PASSWORD=" + password}, false, "never in the environment"},
		{"a file not in checksums.txt", true, "", []string{key, pub}, false, "does not cover sbom.cdx.json"},
	} {
		t.Run(c.name, func(t *testing.T) {
			dist := release(t, c.unlisted)
			out, passed := signRelease(t, source, dist, c.stdin, c.settings...)
			if passed != c.passes || !strings.Contains(out, c.says) {
				t.Fatalf("passed %v, want %v and %q in:\n%s", passed, c.passes, c.says, out)
			}
			sig := filepath.Join(dist, "checksums.txt.minisig")
			_, err := os.Stat(sig)
			if c.passes != (err == nil) {
				t.Fatalf("signature there: %v, want %v", err == nil, c.passes)
			}
			if !c.passes {
				return
			}
			// What a user runs with the published key.
			published := strings.TrimPrefix(c.settings[1], "KOVO_SIGNING_PUBKEY=")
			if !strings.HasPrefix(published, "RW") {
				published = pubLine("release")
			}
			verify := exec.Command("minisign", "-Vm", filepath.Join(dist, "checksums.txt"), "-P", published)
			if out, err := verify.CombinedOutput(); err != nil || !strings.Contains(string(out), "Trusted comment: kovo ") {
				t.Fatalf("minisign -V: %v\n%s", err, out)
			}
		})
	}
}

// A release is every binary or a failure: without Zig, release.sh stops
// before building anything unless the macOS binary is left out on purpose,
// and it refuses a setting that names no binary it may leave out.
func TestReleaseRefusesAMissingPlatform(t *testing.T) {
	source := env(t, "KOVO_SOURCE_DIR")
	path := "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
	for _, dir := range filepath.SplitList(path) {
		if _, err := os.Stat(filepath.Join(dir, "zig")); err == nil {
			t.Skipf("zig is installed in %s", dir)
		}
	}
	for _, c := range []struct{ omit, says string }{
		{"unset", "no Zig for the macOS binary"},
		{"linux-arm64", "no Zig for the macOS binary"},
		{"darwin-universal linux-amd64", "linux-amd64 is no binary that may be left out"},
	} {
		dist := t.TempDir()
		cmd := exec.Command("bash", filepath.Join(source, "scripts/release.sh"))
		for _, v := range os.Environ() {
			if !strings.HasPrefix(v, "ZIG=") && !strings.HasPrefix(v, "PATH=") && !strings.HasPrefix(v, "KOVO_") {
				cmd.Env = append(cmd.Env, v)
			}
		}
		cmd.Env = append(cmd.Env, "PATH="+path, "KOVO_DIST="+dist)
		if c.omit != "unset" {
			cmd.Env = append(cmd.Env, "KOVO_RELEASE_OMIT="+c.omit)
		}
		out, err := cmd.CombinedOutput()
		if err == nil || !strings.Contains(string(out), c.says) {
			t.Errorf("KOVO_RELEASE_OMIT=%q: %v, want a failure saying %q:\n%s", c.omit, err, c.says, out)
		}
		if entries, _ := os.ReadDir(dist); len(entries) != 0 {
			t.Errorf("KOVO_RELEASE_OMIT=%q: the release folder holds %d files", c.omit, len(entries))
		}
	}
}
