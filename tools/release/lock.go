package main

import (
	"bufio"
	"bytes"
	"crypto/sha256"
	"encoding/hex"
	"fmt"
	"io"
	"net/http"
	"net/url"
	"os"
	"os/exec"
	"path"
	"path/filepath"
	"strings"
	"time"
)

// The lock, release.lock, names every outside input of a release, one per
// line (blank lines and # comments aside):
//
//	TARGET KIND NAME VERSION ARCH SUITE SHA256 PATH
//
// TARGET  which build takes it: linux-amd64, linux-arm64 (a sysroot each),
//
//	windows, headers (header-only libraries of every build), macos
//	(sources built for macOS), notices (the licence texts the notices
//	quote), emulator, toolchain (compilers and tools)
//
// KIND    deb   a binary package of Debian's archive (PATH: its pool file)
//
//	src   a source archive of Debian's archive (PATH as for deb)
//	tool  a package installed on the build machine, at this version and
//	      with its files as dpkg installed them (SHA256 and PATH "-")
//	file  a file of the shared toolchains (PATH: its name)
//
// SUITE   the suite whose signed index lists it (trixie, bookworm-security...).
type lockEntry struct {
	Line                                                int
	Target, Kind, Name, Version, Arch, Suite, Sum, Path string
	Text                                                string // the line as written
}

func (e lockEntry) String() string {
	return fmt.Sprintf("release.lock:%d (%s %s %s)", e.Line, e.Target, e.Name, e.Version)
}

type lockFile struct {
	file    string
	lines   []string // every line, comments kept
	entries []lockEntry
}

func parseLock(name string, data []byte) (*lockFile, error) {
	l := &lockFile{file: name}
	scanner := bufio.NewScanner(bytes.NewReader(data))
	n := 0
	for scanner.Scan() {
		n++
		raw := scanner.Text()
		l.lines = append(l.lines, raw)
		text := strings.TrimSpace(raw)
		if text == "" || strings.HasPrefix(text, "#") {
			continue
		}
		f := strings.Fields(text)
		if len(f) != 8 {
			return nil, fmt.Errorf("%s:%d: %d fields, not 8", name, n, len(f))
		}
		e := lockEntry{n, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], raw}
		switch e.Kind {
		case "deb", "src", "file":
			if len(e.Sum) != 64 || strings.Trim(e.Sum, "0123456789abcdef") != "" {
				return nil, fmt.Errorf("%s:%d: %q is not a SHA-256", name, n, e.Sum)
			}
		case "tool":
		default:
			return nil, fmt.Errorf("%s:%d: unknown kind %q", name, n, e.Kind)
		}
		l.entries = append(l.entries, e)
	}
	return l, scanner.Err()
}

func readLock(file string) (*lockFile, error) {
	data, err := os.ReadFile(file)
	if err != nil {
		return nil, err
	}
	return parseLock(file, data)
}

// sel: the entries of a target and kind ("" for any).
func (l *lockFile) sel(target, kind string) []lockEntry {
	var out []lockEntry
	for _, e := range l.entries {
		if (target == "" || e.Target == target) && (kind == "" || e.Kind == kind) {
			out = append(out, e)
		}
	}
	return out
}

func (l *lockFile) find(target, kind, name string) (lockEntry, error) {
	for _, e := range l.sel(target, kind) {
		if e.Name == name {
			return e, nil
		}
	}
	return lockEntry{}, fmt.Errorf("release.lock names no %s %s for %s", kind, name, target)
}

// archiveURL: where Debian's archive serves a pool file of a suite.
func archiveURL(suite, poolPath string) string {
	archive := "debian"
	if strings.HasSuffix(suite, "-security") {
		archive = "debian-security"
	}
	return "https://deb.debian.org/" + archive + "/" + poolPath
}

// lockEnv: where inputs are kept and fetched from.
type lockEnv struct {
	cache string                               // the cache folder outside the clone
	get   func(string) (*http.Response, error) // the archive's HTTP client
	lock  *lockFile
}

func fileSHA256(file string) (string, error) {
	f, err := os.Open(file)
	if err != nil {
		return "", err
	}
	defer f.Close()
	h := sha256.New()
	if _, err := io.Copy(h, f); err != nil {
		return "", err
	}
	return hex.EncodeToString(h.Sum(nil)), nil
}

// fetch: the path of the entry's file in the cache, downloaded from
// Debian's archive when it is not there; checked by its SHA-256 either way.
func (env *lockEnv) fetch(e lockEntry) (string, error) {
	if e.Kind != "deb" && e.Kind != "src" {
		return "", fmt.Errorf("%s: a %s entry is not fetched", e, e.Kind)
	}
	dir := filepath.Join(env.cache, "inputs", e.Sum)
	file := filepath.Join(dir, path.Base(e.Path))
	if sum, err := fileSHA256(file); err == nil && sum == e.Sum {
		return file, nil
	}
	if err := os.MkdirAll(dir, 0o755); err != nil {
		return "", err
	}
	url := archiveURL(e.Suite, e.Path)
	var resp *http.Response
	var err error
	for try := 1; ; try++ {
		resp, err = env.get(url)
		if err == nil && resp.StatusCode < 500 || try == 3 {
			break
		}
		if err == nil {
			resp.Body.Close()
		}
		time.Sleep(time.Duration(try) * 2 * time.Second)
	}
	if err != nil {
		return "", fmt.Errorf("%s: cannot download %s: %v", e, url, err)
	}
	defer resp.Body.Close()
	if resp.StatusCode == http.StatusNotFound {
		return "", fmt.Errorf("%s: Debian's archive no longer serves %s (%s); the version was superseded: "+
			"move the lock with `bash scripts/lock-update.sh` (kovo-release lock update), or put the file "+
			"with SHA-256 %s into %s", e, path.Base(e.Path), url, e.Sum, dir)
	}
	if resp.StatusCode != http.StatusOK {
		return "", fmt.Errorf("%s: %s answered %s", e, url, resp.Status)
	}
	// A file of its own: two builds may fetch the same input at once.
	out, err := os.CreateTemp(dir, ".part.*")
	if err != nil {
		return "", err
	}
	part := out.Name()
	h := sha256.New()
	_, err = io.Copy(io.MultiWriter(out, h), resp.Body)
	if cerr := out.Close(); err == nil {
		err = cerr
	}
	if err != nil {
		os.Remove(part)
		return "", fmt.Errorf("%s: download of %s: %v", e, url, err)
	}
	if got := hex.EncodeToString(h.Sum(nil)); got != e.Sum {
		os.Remove(part)
		return "", fmt.Errorf("%s: %s has SHA-256 %s, not the %s the lock names", e, path.Base(e.Path), got, e.Sum)
	}
	if err := os.Chmod(part, 0o644); err != nil {
		return "", err
	}
	return file, os.Rename(part, file)
}

// sysrootKey: what a sysroot of TARGET is made of (its entries and the
// header-only libraries), so an unchanged one is kept.
func (env *lockEnv) sysrootEntries(target string) []lockEntry {
	return append(env.lock.sel(target, "deb"), env.lock.sel("headers", "deb")...)
}

// sysroot unpacks the target's packages into dir, each checked first:
// dir/.packages lists "NAME VERSION ARCH SHA256 SUITE PATH" per package and
// dir/.files/NAME the files it brought. Kept while the entries are the same.
func (env *lockEnv) sysroot(target, dir string) error {
	entries := env.sysrootEntries(target)
	if len(env.lock.sel(target, "")) == 0 {
		return fmt.Errorf("release.lock names nothing for %s", target)
	}
	var key strings.Builder
	for _, e := range entries {
		key.WriteString(e.Text + "\n")
	}
	sum := sha256.Sum256([]byte(key.String()))
	wanted := hex.EncodeToString(sum[:16])
	if have, err := os.ReadFile(filepath.Join(dir, ".lock")); err == nil && strings.TrimSpace(string(have)) == wanted {
		return nil
	}
	fmt.Fprintf(os.Stderr, "lock: unpacking the %s sysroot into %s\n", target, dir)
	if err := os.RemoveAll(dir); err != nil {
		return err
	}
	if err := os.MkdirAll(filepath.Join(dir, ".files"), 0o755); err != nil {
		return err
	}
	var packages strings.Builder
	for _, e := range entries {
		deb, err := env.fetch(e)
		if err != nil {
			return err
		}
		out, err := exec.Command("dpkg-deb", "-f", deb, "Package", "Version").Output()
		if err != nil {
			return fmt.Errorf("dpkg-deb -f %s: %v", deb, err)
		}
		if got := strings.Join(strings.Fields(strings.NewReplacer("Package:", "", "Version:", "").Replace(string(out))), " "); got != e.Name+" "+e.Version {
			return fmt.Errorf("%s: %s is %s", e, deb, got)
		}
		if out, err := exec.Command("dpkg-deb", "-x", deb, dir).CombinedOutput(); err != nil {
			return fmt.Errorf("dpkg-deb -x %s: %v: %s", deb, err, out)
		}
		list, err := exec.Command("dpkg-deb", "--fsys-tarfile", deb).Output()
		if err != nil {
			return fmt.Errorf("dpkg-deb --fsys-tarfile %s: %v", deb, err)
		}
		names, err := tarNames(list)
		if err != nil {
			return fmt.Errorf("%s: %v", deb, err)
		}
		if err := os.WriteFile(filepath.Join(dir, ".files", e.Name), []byte(names), 0o644); err != nil {
			return err
		}
		fmt.Fprintf(&packages, "%s %s %s %s %s %s\n", e.Name, e.Version, e.Arch, e.Sum, e.Suite, e.Path)
	}
	if err := os.WriteFile(filepath.Join(dir, ".packages"), []byte(packages.String()), 0o644); err != nil {
		return err
	}
	return os.WriteFile(filepath.Join(dir, ".lock"), []byte(wanted+"\n"), 0o644)
}

// debFile: the path of one file of the entry's package, taken out of the
// checked package once and kept beside it in the cache (a tool a build
// runs, such as an emulator).
func (env *lockEnv) debFile(e lockEntry, file string) (string, error) {
	dir := filepath.Join(env.cache, "inputs", e.Sum, "files")
	want := filepath.Join(dir, filepath.FromSlash(file))
	if _, err := os.Stat(want); err == nil {
		return want, nil
	}
	deb, err := env.fetch(e)
	if err != nil {
		return "", err
	}
	tarball, err := exec.Command("dpkg-deb", "--fsys-tarfile", deb).Output()
	if err != nil {
		return "", fmt.Errorf("dpkg-deb --fsys-tarfile %s: %v", deb, err)
	}
	data, mode, err := tarMember(tarball, file)
	if err != nil {
		return "", fmt.Errorf("%s: %v", e, err)
	}
	if err := os.MkdirAll(filepath.Dir(want), 0o755); err != nil {
		return "", err
	}
	if err := os.WriteFile(want+".part", data, mode); err != nil {
		return "", err
	}
	return want, os.Rename(want+".part", want)
}

// checkTools: every tool entry installed at its version, with its files as
// dpkg installed them.
func (env *lockEnv) checkTools(query func(name string) (string, error), verify func(name string) error) error {
	for _, e := range env.lock.sel("toolchain", "tool") {
		have, err := query(e.Name)
		switch {
		case err != nil:
			return fmt.Errorf("%s: %s is not installed (bash scripts/bootstrap.sh)", e, e.Name)
		case have != e.Version:
			return fmt.Errorf("%s: %s is %s here, the lock names %s (install it, or move the lock with bash scripts/lock-update.sh)", e, e.Name, have, e.Version)
		case verify(e.Name) != nil:
			return fmt.Errorf("%s: files of %s differ from what dpkg installed (dpkg --verify %s)", e, e.Name, e.Name)
		}
	}
	return nil
}

func dpkgVersion(name string) (string, error) {
	out, err := exec.Command("dpkg-query", "-W", "-f=${Version}", name).Output()
	return string(out), err
}

func dpkgVerify(name string) error {
	return exec.Command("dpkg", "--verify", name).Run()
}

// checkFile: FILE is the file entry NAME.
func (env *lockEnv) checkFile(name, file string) error {
	e, err := env.lock.find("toolchain", "file", name)
	if err != nil {
		return err
	}
	sum, err := fileSHA256(file)
	if err != nil {
		return err
	}
	if sum != e.Sum {
		return fmt.Errorf("%s: %s has SHA-256 %s, not the lock's %s", e, file, sum, e.Sum)
	}
	return nil
}

// sourcePackage fetches every file the lock names of a source package (its
// .dsc, upstream archive and signature, Debian's changes) and links each into
// dir under its plain name, as the .dsc names it (pool paths are
// URL-encoded: "+" as %2b); it gives the .dsc's path.
func (env *lockEnv) sourcePackage(target, name, dir string) (string, error) {
	if err := os.RemoveAll(dir); err != nil {
		return "", err
	}
	if err := os.MkdirAll(dir, 0o755); err != nil {
		return "", err
	}
	dsc := ""
	for _, e := range env.lock.sel(target, "src") {
		if e.Name != name {
			continue
		}
		file, err := env.fetch(e)
		if err != nil {
			return "", err
		}
		plain, err := url.PathUnescape(path.Base(e.Path))
		if err != nil {
			return "", fmt.Errorf("%s: %v", e, err)
		}
		link := filepath.Join(dir, plain)
		if err := os.Symlink(file, link); err != nil {
			return "", err
		}
		if strings.HasSuffix(plain, ".dsc") {
			dsc = link
		}
	}
	if dsc == "" {
		return "", fmt.Errorf("release.lock names no .dsc of the source package %s for %s", name, target)
	}
	return dsc, nil
}
