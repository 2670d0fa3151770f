package main

import (
	"archive/tar"
	"compress/gzip"
	"fmt"
	"io"
	"net/url"
	"os"
	"path"
	"path/filepath"
	"regexp"
	"strings"
)

// component is one third-party part linked or compiled into a binary.
type component struct {
	Ref, Name, Version, Purl string
	Hash                     string // SHA-256 of the file it came in
	URL                      string // where that file is served
	Origin                   string // one line for the notices
	Source, SourceVersion    string // Debian source package
	SourceURL                string // where its exact source is
	Text, TextFrom           string // licence and copyright text, and where it is
	Licences                 []licence
	Properties               map[string]string
}

var debianRelease = map[string]string{"bookworm": "debian-12", "trixie": "debian-13", "forky": "debian-14"}

func distro(suite string) string {
	release := strings.SplitN(suite, "-", 2)[0]
	if d, ok := debianRelease[release]; ok {
		return d
	}
	return release
}

// purlVersion escapes a Debian name or version for a package URL.
func purlVersion(v string) string {
	return strings.ReplaceAll(url.PathEscape(v), "+", "%2B")
}

func noEpoch(v string) string {
	if i := strings.Index(v, ":"); i >= 0 {
		return v[i+1:]
	}
	return v
}

func archiveURL(suite, poolPath string) string {
	archive := "debian"
	if strings.HasSuffix(suite, "-security") {
		archive = "debian-security"
	}
	return "https://deb.debian.org/" + archive + "/" + poolPath
}

func snapshotURL(source, version string) string {
	return "https://snapshot.debian.org/package/" + source + "/" + url.PathEscape(version) + "/"
}

var binNMU = regexp.MustCompile(`\+b[0-9]+$`)

// debComponent describes a package of a sysroot; its licence text is its
// own /usr/share/doc/NAME/copyright in that sysroot.
func debComponent(s *sysroot, p debPackage) (*component, error) {
	arch := p.Arch
	if strings.HasSuffix(p.Path, "_all.deb") {
		arch = "all"
	}
	text, real, err := s.read("/usr/share/doc/" + p.Name + "/copyright")
	if err != nil {
		return nil, fmt.Errorf("%s has no copyright file in %s: %v", p.Name, s.dir, err)
	}
	source := path.Base(path.Dir(p.Path))
	sourceVersion := binNMU.ReplaceAllString(p.Version, "")
	purl := debComponentRef(p)
	from := real
	if real != "/usr/share/doc/"+p.Name+"/copyright" {
		from = fmt.Sprintf("/usr/share/doc/%s/copyright (a link to %s)", p.Name, real)
	}
	c := &component{
		Ref: purl, Name: p.Name, Version: p.Version, Purl: purl, Hash: p.Sum,
		URL:           archiveURL(p.Suite, p.Path),
		Origin:        fmt.Sprintf("Debian package %s, version %s, %s, from %s (%s), SHA-256 %s", p.Name, p.Version, arch, distro(p.Suite), p.Suite, p.Sum),
		Source:        source,
		SourceVersion: sourceVersion,
		SourceURL:     archiveURL(p.Suite, path.Dir(p.Path)+"/"+source+"_"+noEpoch(sourceVersion)+".dsc"),
		Text:          string(text),
		TextFrom:      from + " in " + path.Base(p.Path),
		Properties:    map[string]string{"kovo:debian-source": source + " " + sourceVersion, "kovo:debian-suite": p.Suite},
	}
	c.Licences = licencesOf(c.Text, "see "+from)
	return c, nil
}

// toolComponent describes an installed tool package; its licence text is
// the installed /usr/share/doc/NAME/copyright.
func toolComponent(t toolPackage, suite, docRoot string) (*component, error) {
	file := filepath.Join(docRoot, "usr/share/doc", t.Name, "copyright")
	text, err := os.ReadFile(file)
	if err != nil {
		return nil, fmt.Errorf("%s has no copyright file: %v", t.Name, err)
	}
	real := resolveIn("", "/usr/share/doc/"+t.Name+"/copyright")
	purl := fmt.Sprintf("pkg:deb/debian/%s@%s?arch=%s&distro=%s", purlVersion(t.Name), purlVersion(t.Version), t.Arch, distro(suite))
	c := &component{
		Ref: purl, Name: t.Name, Version: t.Version, Purl: purl,
		Origin:        fmt.Sprintf("Debian package %s, version %s, %s, of %s, installed on the build machine as a toolchain package", t.Name, t.Version, t.Arch, distro(suite)),
		Source:        t.Source,
		SourceVersion: t.SourceVersion,
		SourceURL:     snapshotURL(t.Source, t.SourceVersion),
		Text:          string(text),
		TextFrom:      real + " as installed",
		Properties:    map[string]string{"kovo:installed": t.Name + " " + t.Version + " " + t.Arch, "kovo:debian-source": t.Source + " " + t.SourceVersion},
	}
	c.Licences = licencesOf(c.Text, "see "+real)
	return c, nil
}

// sourceComponent describes a source archive the macOS build compiles; its
// licence text is the archive's own licence file.
func sourceComponent(e lockEntry, archive string) (*component, error) {
	text, member, err := archiveLicence(archive)
	if err != nil {
		return nil, fmt.Errorf("%s: %v", archive, err)
	}
	purl := fmt.Sprintf("pkg:deb/debian/%s@%s?arch=source&distro=%s", purlVersion(e.Name), purlVersion(e.Version), distro(e.Suite))
	c := &component{
		Ref: purl, Name: e.Name, Version: e.Version, Purl: purl, Hash: e.Sum,
		URL:           archiveURL(e.Suite, e.Path),
		Origin:        fmt.Sprintf("source archive %s of Debian's %s %s (%s), SHA-256 %s, built for macOS", path.Base(e.Path), e.Name, e.Version, e.Suite, e.Sum),
		Source:        e.Name,
		SourceVersion: e.Version,
		SourceURL:     archiveURL(e.Suite, e.Path),
		Text:          text,
		TextFrom:      member + " in " + path.Base(e.Path),
		Properties:    map[string]string{"kovo:debian-source": e.Name + " " + e.Version},
	}
	c.Licences = licencesOf(text, "see "+member)
	return c, nil
}

// archiveLicence reads the licence file at the top of a .tar.gz source
// archive: LICENSE.txt, LICENSE or COPYING.
func archiveLicence(file string) (string, string, error) {
	f, err := os.Open(file)
	if err != nil {
		return "", "", err
	}
	defer f.Close()
	gz, err := gzip.NewReader(f)
	if err != nil {
		return "", "", err
	}
	r := tar.NewReader(gz)
	found := map[string]string{}
	names := map[string]string{}
	for {
		h, err := r.Next()
		if err == io.EOF {
			break
		}
		if err != nil {
			return "", "", err
		}
		parts := strings.Split(strings.TrimPrefix(h.Name, "./"), "/")
		if len(parts) != 2 || h.Typeflag != tar.TypeReg {
			continue
		}
		switch parts[1] {
		case "LICENSE.txt", "LICENSE", "COPYING":
			data, err := io.ReadAll(r)
			if err != nil {
				return "", "", err
			}
			found[parts[1]] = string(data)
			names[parts[1]] = h.Name
		}
	}
	for _, name := range []string{"LICENSE.txt", "LICENSE", "COPYING"} {
		if text, ok := found[name]; ok {
			return text, names[name], nil
		}
	}
	return "", "", fmt.Errorf("no licence file at its top")
}

// zigParts are the runtime libraries of Zig a macOS link takes, with the
// licence file of each inside the unpacked Zig folder.
var zigParts = map[string]string{
	"libc++":      "lib/zig/libcxx/LICENSE.TXT",
	"libc++abi":   "lib/zig/libcxxabi/LICENSE.TXT",
	"libunwind":   "lib/zig/libunwind/LICENSE.TXT",
	"compiler-rt": "LICENSE",
}

// zigComponent describes one of Zig's runtime libraries; zigRoot is the
// unpacked folder of the locked Zig tarball. Zig's compiler-rt is Zig's own
// code, under Zig's licence, which not every Zig tarball ships: then the
// notices say so and the SBOM names the licence the Zig project gives.
func zigComponent(part string, e lockEntry, zigRoot string) (*component, error) {
	rel := zigParts[part]
	from := rel + " in " + e.Path
	text, err := os.ReadFile(filepath.Join(zigRoot, rel))
	if err != nil && part != "compiler-rt" {
		return nil, fmt.Errorf("Zig's %s: no licence file %s in %s", part, rel, zigRoot)
	}
	purl := fmt.Sprintf("pkg:generic/zig-%s@%s", strings.ReplaceAll(part, "+", "p"), e.Version)
	c := &component{
		Ref: purl, Name: "zig-" + part, Version: e.Version, Purl: purl, Hash: e.Sum,
		URL:        e.Path,
		Origin:     fmt.Sprintf("%s of Zig %s, from the toolchain tarball %s, SHA-256 %s", part, e.Version, e.Path, e.Sum),
		Text:       string(text),
		TextFrom:   from,
		Properties: map[string]string{"kovo:toolchain-file": e.Path},
	}
	if err != nil {
		c.TextFrom = "nowhere: " + e.Path + " ships no licence file of Zig itself; Zig " + e.Version +
			" is distributed under the MIT licence (https://github.com/ziglang/zig/blob/" + e.Version + "/LICENSE)"
		c.Licences = []licence{{ID: "MIT"}}
		return c, nil
	}
	c.Licences = licencesOf(c.Text, "see "+from)
	return c, nil
}
