package main

import (
	"crypto/sha1"
	"encoding/hex"
	"encoding/json"
	"fmt"
	"io"
	"os"
	"path/filepath"
	"sort"
	"strings"
)

// releaseFiles: each release binary and the host's platform for it. The
// host's format has no Linux ARM platform (its installer asks for linux64
// on any 64-bit Linux), so the arm64 file is released with a checksum but
// never offered in the list.
var releaseFiles = []struct{ name, platform string }{
	{"kovo-linux-amd64", "linux64"},
	{"kovo-linux-arm64", ""},
	{"kovo-windows-amd64.exe", "win64"},
	{"kovo-darwin-universal", "osx"},
}

func fileSHA1(file string) (string, error) {
	f, err := os.Open(file)
	if err != nil {
		return "", err
	}
	defer f.Close()
	h := sha1.New()
	if _, err := io.Copy(h, f); err != nil {
		return "", err
	}
	return hex.EncodeToString(h.Sum(nil)), nil
}

// repoList writes DIST/list, the plugin repository document in the host's
// format offering the binaries of dist the host can install (each at
// baseURL/NAME, checked by the host through its SHA-1), then
// DIST/checksums.txt: sha256sum lines of the binaries, their notices, the
// SBOM and list, so that one signature covers everything a user trusts.
func repoList(dist, baseURL, version string, omitted []string) error {
	baseURL = strings.TrimRight(baseURL, "/")
	type binary struct {
		Platform string `json:"platform"`
		URL      string `json:"url"`
		Checksum string `json:"checksum"`
	}
	var bins []binary
	var sums []string
	for _, f := range releaseFiles {
		file := filepath.Join(dist, f.name)
		if _, err := os.Stat(file); err != nil {
			continue
		}
		sums = append(sums, f.name)
		if n := f.name + ".notices.txt"; exists(filepath.Join(dist, n)) {
			sums = append(sums, n)
		}
		if f.platform == "" {
			continue
		}
		sha, err := fileSHA1(file)
		if err != nil {
			return err
		}
		bins = append(bins, binary{f.platform, baseURL + "/" + f.name, sha})
	}
	if len(bins) == 0 {
		return fmt.Errorf("no release binary for a platform of the host in %s", dist)
	}
	// A binary left out on purpose is named in the description, so a user of
	// the repository sees why a platform is missing.
	description := "Backup and restore of data-service instances through their lifecycle API (cf kovo)"
	if len(omitted) > 0 {
		description += ". Left out of this release on purpose: " + strings.Join(omitted, " ")
	}
	doc := map[string]any{"plugins": []any{map[string]any{
		"name":        "Solvane",
		"description": description,
		"version":     version,
		"binaries":    bins,
	}}}
	data, err := json.Marshal(doc)
	if err != nil {
		return err
	}
	if err := os.WriteFile(filepath.Join(dist, "list"), append(data, '\n'), 0o644); err != nil {
		return err
	}
	if exists(filepath.Join(dist, "sbom.cdx.json")) {
		sums = append(sums, "sbom.cdx.json")
	}
	sums = append(sums, "list")
	sort.Strings(sums)
	var b strings.Builder
	for _, n := range sums {
		sum, err := fileSHA256(filepath.Join(dist, n))
		if err != nil {
			return err
		}
		fmt.Fprintf(&b, "%s  %s\n", sum, n)
	}
	return os.WriteFile(filepath.Join(dist, "checksums.txt"), []byte(b.String()), 0o644)
}

func exists(file string) bool {
	_, err := os.Stat(file)
	return err == nil
}
