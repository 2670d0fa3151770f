// Package release checks the release directory as the host uses it: a
// plugin repository whose document lists one binary per platform, installed
// the way `cf install-plugin -r REPO NAME` does (fetch REPO/list, pick the
// plugin and the binary of the platform, download it, compare its SHA-1,
// start it with SendMetadata).
//
// Environment: KOVO_DIST (the release directory), KOVO_FAKEHOST (the fake
// host), KOVO_SOURCE_DIR (for the release tool's repo-list), KOVO_VERSION (the
// version the release was built with); KOVO_PLATFORM (the platform to
// install, default linux64) and KOVO_PLATFORM_RUNNER (a program that runs
// the installed binary: it gets the host's port, the binary, then the
// binary's words; for win64, a Wine wrapper).
package release

import (
	"crypto/sha1"
	"crypto/sha256"
	"encoding/hex"
	"encoding/json"
	"fmt"
	"io"
	"net/http"
	"net/http/httptest"
	"os"
	"os/exec"
	"path/filepath"
	"strings"
	"testing"

	"kovotests/wine"
)

// Repository is the host's plugin repository document.
type Repository struct {
	Plugins []struct {
		Name        string `json:"name"`
		Description string `json:"description"`
		Version     string `json:"version"`
		Binaries    []struct {
			Platform string `json:"platform"`
			URL      string `json:"url"`
			Checksum string `json:"checksum"`
		} `json:"binaries"`
	} `json:"plugins"`
}

// The release's binaries and the host's platform for each. The host's format
// has no Linux ARM platform: the arm64 file ("") is released, never listed.
var platforms = map[string]string{
	"kovo-linux-amd64":       "linux64",
	"kovo-linux-arm64":       "",
	"kovo-windows-amd64.exe": "win64",
	"kovo-darwin-universal":  "osx",
}

func env(t *testing.T, name string) string {
	v := os.Getenv(name)
	if v == "" {
		t.Skipf("%s is not set", name)
	}
	return v
}

func readRepository(t *testing.T, data []byte) Repository {
	var repo Repository
	dec := json.NewDecoder(strings.NewReader(string(data)))
	dec.DisallowUnknownFields()
	if err := dec.Decode(&repo); err != nil {
		t.Fatalf("repository document: %v\n%s", err, data)
	}
	if len(repo.Plugins) != 1 {
		t.Fatalf("%d plugins in the document, want 1", len(repo.Plugins))
	}
	return repo
}

// The release's own list and checksums name exactly its files, with their sums.
func TestReleaseDocumentsMatchTheFiles(t *testing.T) {
	dist := env(t, "KOVO_DIST")
	data, err := os.ReadFile(filepath.Join(dist, "list"))
	if err != nil {
		t.Fatal(err)
	}
	repo := readRepository(t, data)
	p := repo.Plugins[0]
	if p.Name != "Solvane" || p.Description == "" || p.Version != env(t, "KOVO_VERSION") {
		t.Errorf("plugin %q %q %q", p.Name, p.Description, p.Version)
	}
	sums, err := os.ReadFile(filepath.Join(dist, "checksums.txt"))
	if err != nil {
		t.Fatal(err)
	}
	// checksums.txt has a line for every binary in dist/, listed or not.
	summed := map[string]bool{}
	for _, line := range strings.Split(strings.TrimSuffix(string(sums), "\n"), "\n") {
		sum, name, _ := strings.Cut(line, "  ")
		content, err := os.ReadFile(filepath.Join(dist, name))
		if err != nil {
			t.Errorf("checksums.txt line %q: %v", line, err)
			continue
		}
		if s := sha256.Sum256(content); sum != hex.EncodeToString(s[:]) {
			t.Errorf("checksums.txt line %q, file has %x", line, s)
		}
		summed[name] = true
	}
	// Every file of the release but the sums and their signature: the
	// binaries, listed or not, their notices, the SBOM and list.
	entries, err := os.ReadDir(dist)
	if err != nil {
		t.Fatal(err)
	}
	for _, e := range entries {
		if name := e.Name(); name != "checksums.txt" && name != "checksums.txt.minisig" && !summed[name] {
			t.Errorf("%s has no line in checksums.txt", name)
		}
	}
	for _, b := range p.Binaries {
		name := filepath.Base(b.URL)
		content, err := os.ReadFile(filepath.Join(dist, name))
		if err != nil {
			t.Fatalf("binary %s: %v", b.URL, err)
		}
		if want := platforms[name]; b.Platform != want || want == "" {
			t.Errorf("%s listed for platform %q, want %q", name, b.Platform, want)
		}
		if s := sha1.Sum(content); b.Checksum != hex.EncodeToString(s[:]) {
			t.Errorf("%s: SHA-1 %s in the list, file has %x", name, b.Checksum, s)
		}
	}
}

// Only what the host can install is offered: with every release file there,
// the list holds exactly one binary each for linux64, win64 and osx, and the
// arm64 file is summed in checksums.txt but not listed; checksums.txt covers
// list too. A binary left out on purpose is named in the description.
func TestListOffersOnlyTheHostsPlatforms(t *testing.T) {
	source := env(t, "KOVO_SOURCE_DIR")
	for _, c := range []struct {
		omitted []string
		listed  []string
		note    string
	}{
		{nil, []string{
			"linux64 https://example.com/kovo/kovo-linux-amd64",
			"win64 https://example.com/kovo/kovo-windows-amd64.exe",
			"osx https://example.com/kovo/kovo-darwin-universal",
		}, ""},
		{[]string{"kovo-darwin-universal", "kovo-linux-arm64"}, []string{
			"linux64 https://example.com/kovo/kovo-linux-amd64",
			"win64 https://example.com/kovo/kovo-windows-amd64.exe",
		}, "Left out of this release on purpose: kovo-darwin-universal kovo-linux-arm64"},
	} {
		dir := t.TempDir()
		present := 0
		for name := range platforms {
			if strings.Contains(" "+strings.Join(c.omitted, " ")+" ", " "+name+" ") {
				continue
			}
			present++
			if err := os.WriteFile(filepath.Join(dir, name), []byte(name), 0o755); err != nil {
				t.Fatal(err)
			}
		}
		if out, err := repoList(source, dir, "https://example.com/kovo", "1.2.3", c.omitted...); err != nil {
			t.Fatalf("repo-list: %v\n%s", err, out)
		}
		data, err := os.ReadFile(filepath.Join(dir, "list"))
		if err != nil {
			t.Fatal(err)
		}
		plugin := readRepository(t, data).Plugins[0]
		var listed []string
		for _, b := range plugin.Binaries {
			listed = append(listed, b.Platform+" "+b.URL)
		}
		if strings.Join(listed, "\n") != strings.Join(c.listed, "\n") {
			t.Errorf("omitted %v, listed:\n%s\nwant:\n%s", c.omitted, strings.Join(listed, "\n"), strings.Join(c.listed, "\n"))
		}
		if c.note == "" && strings.Contains(plugin.Description, "Left out") || !strings.Contains(plugin.Description, c.note) {
			t.Errorf("omitted %v, description %q", c.omitted, plugin.Description)
		}
		sums, err := os.ReadFile(filepath.Join(dir, "checksums.txt"))
		if err != nil {
			t.Fatal(err)
		}
		wantArm := len(c.omitted) == 0
		if n := strings.Count(string(sums), "\n"); n != present+1 || !strings.HasSuffix(string(sums), "  list\n") ||
			strings.Contains(string(sums), "  kovo-linux-arm64\n") != wantArm {
			t.Errorf("omitted %v, checksums.txt has %d lines, want %d ending in list:\n%s", c.omitted, n, present+1, sums)
		}
	}
}

// dist/ served over HTTP is a repository the host installs from.
func TestInstallFromServedRepository(t *testing.T) {
	dist := env(t, "KOVO_DIST")
	fakehost := env(t, "KOVO_FAKEHOST")
	source := env(t, "KOVO_SOURCE_DIR")
	version := env(t, "KOVO_VERSION")

	served := t.TempDir()
	offered := map[string]bool{}
	for name, platform := range platforms {
		data, err := os.ReadFile(filepath.Join(dist, name))
		if os.IsNotExist(err) && name != "kovo-linux-amd64" {
			continue
		}
		if err != nil {
			t.Fatal(err)
		}
		if err := os.WriteFile(filepath.Join(served, name), data, 0o755); err != nil {
			t.Fatal(err)
		}
		if platform != "" {
			offered[platform] = true
		}
	}
	server := httptest.NewServer(http.FileServer(http.Dir(served)))
	defer server.Close()
	if out, err := repoList(source, served, server.URL, version); err != nil {
		t.Fatalf("repo-list: %v\n%s", err, out)
	}

	get := func(url string) []byte {
		resp, err := http.Get(url)
		if err != nil {
			t.Fatal(err)
		}
		defer resp.Body.Close()
		if resp.StatusCode != http.StatusOK {
			t.Fatalf("GET %s: %s", url, resp.Status)
		}
		data, err := io.ReadAll(resp.Body)
		if err != nil {
			t.Fatal(err)
		}
		return data
	}
	repo := readRepository(t, get(server.URL+"/list"))
	platform := os.Getenv("KOVO_PLATFORM")
	if platform == "" {
		platform = "linux64"
	}
	// Every platform's binary downloads with the list's SHA-1, as the host
	// checks it; the one of KOVO_PLATFORM is then installed and started.
	var binary []byte
	for _, p := range repo.Plugins {
		if p.Name != "Solvane" {
			continue
		}
		for _, b := range p.Binaries {
			data := get(b.URL)
			if s := sha1.Sum(data); hex.EncodeToString(s[:]) != b.Checksum {
				t.Errorf("%s binary's SHA-1 %x does not match the list's %s", b.Platform, s, b.Checksum)
			}
			if !offered[b.Platform] {
				t.Errorf("%s binary listed twice or not released", b.Platform)
			}
			delete(offered, b.Platform)
			if b.Platform == platform {
				binary = data
			}
		}
	}
	if len(offered) != 0 || binary == nil {
		t.Fatalf("binaries of %v not listed, or no %s binary of Solvane in %+v", offered, platform, repo)
	}
	installed := filepath.Join(t.TempDir(), "Solvane")
	if platform == "win64" {
		installed += ".exe"
	}
	if err := os.WriteFile(installed, binary, 0o755); err != nil {
		t.Fatal(err)
	}

	dir := t.TempDir()
	scenario := filepath.Join(dir, "scenario.json")
	metadata := filepath.Join(dir, "metadata.json")
	if err := os.WriteFile(scenario, []byte("{}"), 0o644); err != nil {
		t.Fatal(err)
	}
	args := []string{"-scenario", scenario, "-metadata", metadata, "--"}
	if runner := os.Getenv("KOVO_PLATFORM_RUNNER"); runner != "" {
		args = append(args, runner)
	}
	run := exec.Command(fakehost, append(args, installed, "SendMetadata")...)
	out, err := run.CombinedOutput()
	text := string(out)
	if platform == "win64" {
		// Wine's own error lines are kept on: they name why Wine could not
		// start a program, and are shown, not compared.
		var own []string
		text, own = wine.WithoutOwnLines(text)
		if err != nil && len(own) > 0 {
			t.Logf("Wine's own lines: %q", own)
		}
	}
	if err != nil || text != "" {
		t.Fatalf("install run: %v, output %q (all of it: %q)", err, text, out)
	}
	var record struct {
		Name    string
		Version struct{ Major, Minor, Build int }
	}
	data, err := os.ReadFile(metadata)
	if err != nil {
		t.Fatal(err)
	}
	if err := json.Unmarshal(data, &record); err != nil {
		t.Fatal(err)
	}
	if record.Name != "Solvane" {
		t.Errorf("installed plugin calls itself %q", record.Name)
	}
	core := strings.FieldsFunc(version, func(r rune) bool { return r == '-' || r == '+' })[0]
	if got := fmt.Sprintf("%d.%d.%d", record.Version.Major, record.Version.Minor, record.Version.Build); got != core {
		t.Errorf("installed plugin has version %s, the list says %s", got, version)
	}
}

// repoList has the release tool write dir's list and checksums.txt.
func repoList(source, dir, url, version string, omitted ...string) ([]byte, error) {
	return exec.Command("bash", "-c", `. "$1/scripts/common.sh" && kovo_release repo-list -dist "$2" -url "$3" -version "$4" -omit "$5"`,
		"repo-list", source, dir, url, version, strings.Join(omitted, " ")).CombinedOutput()
}
