package main

import (
	"io"
	"net/http"
	"os"
	"path/filepath"
	"strings"
	"testing"
)

// testdata/release.lock holds real lines of the lock; testdata/lists the
// stanzas of those packages in Debian's signed indexes, as apt left them.
func lockFixture(t *testing.T, edit func(string) string) *lockFile {
	t.Helper()
	text := readTestdata(t, "release.lock")
	if edit != nil {
		text = edit(text)
	}
	l, err := parseLock("release.lock", []byte("# a comment\n\n"+text))
	if err != nil {
		t.Fatal(err)
	}
	return l
}

func testIndex(t *testing.T, l *lockFile) []indexRecord {
	t.Helper()
	names, _ := lockNames(l)
	index, err := readIndexes("testdata/lists", names)
	if err != nil {
		t.Fatal(err)
	}
	return index
}

func TestLockAgainstTheSignedIndexes(t *testing.T) {
	const libssl = "52ffcd5422192b8b351012cda12825e64eac316041cae498a3f7ece5687ef557"
	cases := []struct {
		name        string
		edit        func(string) string
		fault, note string
	}{
		{"as Debian lists it", nil, "", ""},
		// A hash that disagrees with the index is a fault, never "behind".
		{"a tampered hash", func(s string) string { return strings.Replace(s, libssl, strings.Repeat("0", 64), 1) },
			"release.lock:3 (linux-amd64 libssl-dev 3.5.10-1~deb13u1): the lock's SHA-256 0000", ""},
		{"a tampered source hash", func(s string) string { return strings.Replace(s, "67ebca7e", "77ebca7e", 1) },
			"release.lock:4 (macos openssl 3.0.22-1~deb12u2): the lock's SHA-256 77ebca7e", ""},
		// A version the indexes no longer list: the archive stops serving it.
		{"a superseded version", func(s string) string { return strings.Replace(s, "3.5.10-1~deb13u1 ", "3.5.8-1~deb13u1  ", 1) },
			"release.lock:3 (linux-amd64 libssl-dev 3.5.8-1~deb13u1): Debian's trixie indexes no longer list libssl-dev 3.5.8-1~deb13u1 (the newest is 3.5.10-1~deb13u1 in trixie-security): the archive no longer serves it; move it with `bash scripts/lock-update.sh`", ""},
		// Still served, but a newer one is out: a note.
		{"behind", func(s string) string {
			first := strings.SplitN(s, "\n", 2)
			return "linux-amd64 deb libssl-dev 3.5.9-1~deb13u1 amd64 trixie 9988be213bb31bb87b07a61e6e201b1b570b500a607e4449725442add3a4d3e8 pool/main/o/openssl/libssl-dev_3.5.9-1~deb13u1_amd64.deb\n" + first[1]
		}, "", "release.lock behind Debian: linux-amd64 libssl-dev 3.5.9-1~deb13u1 -> 3.5.10-1~deb13u1 (trixie-security)"},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			l := lockFixture(t, c.edit)
			rep := checkAgainst(l, testIndex(t, l))
			faults, notes := strings.Join(rep.faults, "\n"), strings.Join(rep.notes, "\n")
			if (c.fault == "") != (faults == "") || !strings.Contains(faults, c.fault) {
				t.Errorf("faults:\n%s\nwant %q", faults, c.fault)
			}
			if (c.note == "") != (notes == "") || !strings.Contains(notes, c.note) {
				t.Errorf("notes:\n%s\nwant %q", notes, c.note)
			}
		})
	}
}

func TestLockUpdateMovesToTheNewest(t *testing.T) {
	l := lockFixture(t, func(s string) string {
		return strings.Replace(strings.Replace(s, "3.5.10-1~deb13u1 ", "3.5.9-1~deb13u1  ", 1), "trixie-security   52ff", "trixie            52ff", 1)
	})
	text, changes, err := updated(l, testIndex(t, l))
	if err != nil {
		t.Fatal(err)
	}
	if strings.Join(changes, "\n") != "linux-amd64 libssl-dev: 3.5.9-1~deb13u1 -> 3.5.10-1~deb13u1 (trixie-security)" {
		t.Errorf("changes: %q", changes)
	}
	want := "# a comment\n\n" + readTestdata(t, "release.lock")
	if text != want {
		t.Errorf("the moved lock:\n%s\nwant\n%s", text, want)
	}
}

func TestLockLinesRefused(t *testing.T) {
	for _, line := range []string{
		"linux-amd64 deb libssl-dev 3.5.10 amd64 trixie 52ff pool/x.deb",
		"linux-amd64 deb libssl-dev 3.5.10 amd64 trixie",
		"linux-amd64 blob libssl-dev 3.5.10 amd64 trixie - -",
	} {
		if _, err := parseLock("release.lock", []byte(line+"\n")); err == nil {
			t.Errorf("%q was taken", line)
		}
	}
}

func TestFetchChecksAndNamesTheLockLine(t *testing.T) {
	l := lockFixture(t, nil)
	e := l.entries[0]
	cases := []struct {
		name, body string
		status     int
		fault      string
	}{
		{"another file", "not the package", 200, "has SHA-256"},
		{"no longer served", "", 404, "release.lock:3 (linux-amd64 libssl-dev 3.5.10-1~deb13u1): Debian's archive no longer serves libssl-dev_3.5.10-1~deb13u1_amd64.deb"},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			env := &lockEnv{cache: t.TempDir(), lock: l}
			asked := 0
			env.get = func(url string) (*http.Response, error) {
				asked++
				return &http.Response{StatusCode: c.status, Status: http.StatusText(c.status), Body: io.NopCloser(strings.NewReader(c.body))}, nil
			}
			_, err := env.fetch(e)
			if err == nil || !strings.Contains(err.Error(), c.fault) {
				t.Errorf("got %v, want %q", err, c.fault)
			}
			if asked != 1 {
				t.Errorf("asked the archive %d times", asked)
			}
			if files, _ := os.ReadDir(filepath.Join(env.cache, "inputs", e.Sum)); len(files) != 0 {
				t.Errorf("a refused download stayed in the cache: %v", files)
			}
		})
	}
	// A file in the cache with the locked SHA-256 is taken without asking.
	env := &lockEnv{cache: t.TempDir(), lock: l, get: func(string) (*http.Response, error) { t.Fatal("asked the archive"); return nil, nil }}
	entry := lockEntry{Line: 9, Target: "x", Kind: "deb", Name: "n", Version: "1", Sum: "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824", Path: "pool/n_1.deb"}
	dir := filepath.Join(env.cache, "inputs", entry.Sum)
	os.MkdirAll(dir, 0o755)
	os.WriteFile(filepath.Join(dir, "n_1.deb"), []byte("hello"), 0o644)
	if file, err := env.fetch(entry); err != nil || filepath.Base(file) != "n_1.deb" {
		t.Errorf("from the cache: %q %v", file, err)
	}
}

func TestDebianVersionOrder(t *testing.T) {
	ordered := []string{"1.0~rc1", "1.0", "1.0-1~deb12u1", "1.0-1", "1.0-1+deb12u1", "1.0a", "1.2", "1.10", "1:0.1"}
	for i := 0; i+1 < len(ordered); i++ {
		if c := compareDebVersions(ordered[i], ordered[i+1]); c >= 0 {
			t.Errorf("%s vs %s: %d, want < 0", ordered[i], ordered[i+1], c)
		}
		if c := compareDebVersions(ordered[i+1], ordered[i]); c <= 0 {
			t.Errorf("%s vs %s: %d, want > 0", ordered[i+1], ordered[i], c)
		}
	}
	if compareDebVersions("3.5.10-1~deb13u1", "3.5.10-1~deb13u1") != 0 {
		t.Error("a version differs from itself")
	}
}

// The licence texts of the notices come from the locked base-files package
// (testdata holds the real one), links inside it followed; the build
// machine's own /usr/share/common-licenses is never read.
func TestCommonLicencesFromTheLockedPackage(t *testing.T) {
	l := lockFixture(t, nil)
	e, err := l.find("notices", "deb", "base-files")
	if err != nil {
		t.Fatal(err)
	}
	env := &lockEnv{cache: t.TempDir(), lock: l, get: func(string) (*http.Response, error) { t.Fatal("asked the archive"); return nil, nil }}
	dir := filepath.Join(env.cache, "inputs", e.Sum)
	os.MkdirAll(dir, 0o755)
	deb, _ := os.ReadFile("testdata/base-files_13.8+deb13u8_amd64.deb")
	os.WriteFile(filepath.Join(dir, "base-files_13.8+deb13u8_amd64.deb"), deb, 0o644)
	texts, from, err := lockedCommonLicences(env, []string{"GPL", "GPL-3", "Apache-2.0"})
	if err != nil {
		t.Fatal(err)
	}
	if from != "Debian's base-files 13.8+deb13u8, SHA-256 "+e.Sum {
		t.Errorf("from %q", from)
	}
	if texts["GPL"] != texts["GPL-3"] || !strings.Contains(texts["GPL"], "GNU GENERAL PUBLIC LICENSE\n                       Version 3") {
		t.Errorf("GPL (a link to GPL-3 in the package): %.80q", texts["GPL"])
	}
	if !strings.Contains(texts["Apache-2.0"], "Apache License") {
		t.Errorf("Apache-2.0: %.80q", texts["Apache-2.0"])
	}
	if _, _, err := lockedCommonLicences(env, []string{"No-Such-Licence"}); err == nil || !strings.Contains(err.Error(), "release.lock:5 (notices base-files") {
		t.Errorf("a text the package lacks: %v", err)
	}
}

func TestInstalledToolsAtTheLockedVersions(t *testing.T) {
	l, err := parseLock("release.lock", []byte("toolchain tool gcc-12 12.2.0-14+deb12u1 amd64 bookworm - -\n"+
		"toolchain tool cmake 3.25.1-1 amd64 bookworm - -\n"))
	if err != nil {
		t.Fatal(err)
	}
	env := &lockEnv{lock: l}
	cases := []struct {
		name      string
		installed map[string]string
		changed   string
		fault     string
	}{
		{"as locked", map[string]string{"gcc-12": "12.2.0-14+deb12u1", "cmake": "3.25.1-1"}, "", ""},
		{"missing", map[string]string{"gcc-12": "12.2.0-14+deb12u1"}, "", "release.lock:2 (toolchain cmake 3.25.1-1): cmake is not installed"},
		{"another version", map[string]string{"gcc-12": "12.2.0-14", "cmake": "3.25.1-1"}, "", "gcc-12 is 12.2.0-14 here, the lock names 12.2.0-14+deb12u1"},
		{"a changed file", map[string]string{"gcc-12": "12.2.0-14+deb12u1", "cmake": "3.25.1-1"}, "cmake", "files of cmake differ from what dpkg installed"},
	}
	for _, c := range cases {
		err := env.checkTools(func(n string) (string, error) {
			if v, ok := c.installed[n]; ok {
				return v, nil
			}
			return "", os.ErrNotExist
		}, func(n string) error {
			if n == c.changed {
				return os.ErrInvalid
			}
			return nil
		})
		if (c.fault == "") != (err == nil) || err != nil && !strings.Contains(err.Error(), c.fault) {
			t.Errorf("%s: %v, want %q", c.name, err, c.fault)
		}
	}
}
