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
	Supplier                 string
	Source, SourceVersion    string // Debian source package
	SourcePurl               string // the purl of the source it was built from
	SourceURL                string // where its exact source is kept
	TextFrom                 string // where its copyright and licence are
	Licence                  compiledIn
	Properties               map[string]string
}

var debianRelease = map[string]string{"bookworm": "debian-12", "trixie": "debian-13", "forky": "debian-14"}

func distro(suite string) string {
	if d, ok := debianRelease[release(suite)]; ok {
		return d
	}
	return release(suite)
}

// purlPart escapes a name or version for a package URL.
func purlPart(v string) string {
	return strings.ReplaceAll(url.PathEscape(v), "+", "%2B")
}

func noEpoch(v string) string {
	if i := strings.Index(v, ":"); i >= 0 {
		return v[i+1:]
	}
	return v
}

// snapshotURL: where snapshot.debian.org keeps a source package's version
// for good, once the archive no longer serves it.
func snapshotURL(source, version string) string {
	return "https://snapshot.debian.org/package/" + source + "/" + url.PathEscape(version) + "/"
}

var binNMU = regexp.MustCompile(`\+b[0-9]+$`)

func debPurl(name, version, arch, suite, source string) string {
	p := fmt.Sprintf("pkg:deb/debian/%s@%s?arch=%s&distro=%s", purlPart(name), purlPart(version), arch, distro(suite))
	if source != "" && source != name {
		p += "&upstream=" + purlPart(source)
	}
	return p
}

func sourcePurl(source, version, suite string) string {
	return fmt.Sprintf("pkg:deb/debian/%s@%s?arch=source&distro=%s", purlPart(source), purlPart(version), distro(suite))
}

// debComponent describes a package of a sysroot; its licence is that of
// the sources its own copyright file (in the package) gives for the code.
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
	from := real
	if real != "/usr/share/doc/"+p.Name+"/copyright" {
		from = fmt.Sprintf("/usr/share/doc/%s/copyright (a link to %s)", p.Name, real)
	}
	purl := debPurl(p.Name, p.Version, arch, p.Suite, source)
	c := &component{
		Ref: purl, Name: p.Name, Version: p.Version, Purl: purl, Hash: p.Sum,
		URL:           archiveURL(p.Suite, p.Path),
		Origin:        fmt.Sprintf("Debian package %s, version %s, %s, from %s (%s), SHA-256 %s", p.Name, p.Version, arch, distro(p.Suite), p.Suite, p.Sum),
		Supplier:      "Debian",
		Source:        source,
		SourceVersion: sourceVersion,
		SourcePurl:    sourcePurl(source, sourceVersion, p.Suite),
		SourceURL:     snapshotURL(source, sourceVersion),
		TextFrom:      from + " in " + path.Base(p.Path),
		Licence:       licenceOf(string(text), "", "see "+from),
		Properties:    map[string]string{"kovo:debian-source": source + " " + sourceVersion, "kovo:debian-suite": p.Suite},
	}
	return c, nil
}

// toolLibrary: which library of an installed toolchain package a linked
// file belongs to (its name in the notices and SBOM) and the folder of the
// package's source it is built from ("" for the package's own stanza).
func toolLibrary(file string) (name, folder string) {
	base := strings.ToLower(path.Base(archiveOf(file)))
	switch {
	case strings.HasPrefix(base, "libstdc++") || strings.HasPrefix(base, "libsupc++"):
		return "libstdc++", ""
	case strings.HasPrefix(base, "libgcc") || strings.HasPrefix(base, "crtbegin") || strings.HasPrefix(base, "crtend") ||
		strings.HasPrefix(base, "crtfastmath"):
		return "libgcc", ""
	case base == "libwinpthread.a" || base == "libpthread.a":
		return "winpthreads", "mingw-w64-libraries/winpthreads"
	case base == "libssp.a" || base == "libssp_nonshared.a":
		return "libssp", ""
	default:
		return "mingw-w64-runtime", ""
	}
}

// toolComponent describes a library of an installed toolchain package;
// its licence comes from the installed /usr/share/doc/NAME/copyright.
func toolComponent(t toolPackage, suite, library, folder string) (*component, error) {
	file := "/usr/share/doc/" + t.Name + "/copyright"
	text, err := os.ReadFile(file)
	if err != nil {
		return nil, fmt.Errorf("%s has no copyright file: %v", t.Name, err)
	}
	real := resolveIn("", file)
	purl := debPurl(t.Name, t.Version, t.Arch, suite, t.Source)
	c := &component{
		Ref: purl + "#" + library, Name: library, Version: t.Version, Purl: purl,
		Origin: fmt.Sprintf("%s of the Debian package %s, version %s, %s, of %s, installed on the build machine as a toolchain package",
			library, t.Name, t.Version, t.Arch, distro(suite)),
		Supplier:      "Debian",
		Source:        t.Source,
		SourceVersion: t.SourceVersion,
		SourcePurl:    sourcePurl(t.Source, t.SourceVersion, suite),
		SourceURL:     snapshotURL(t.Source, t.SourceVersion),
		TextFrom:      real + " as installed",
		Licence:       licenceOf(string(text), folder, "see "+real),
		Properties:    map[string]string{"kovo:installed": t.Name + " " + t.Version + " " + t.Arch, "kovo:debian-source": t.Source + " " + t.SourceVersion},
	}
	return c, nil
}

// upstreamVersion: the upstream part of a Debian version (1.3.1 of
// 1:1.3.dfsg+really1.3.1-1+deb13u1).
func upstreamVersion(v string) string {
	v = noEpoch(v)
	if i := strings.LastIndex(v, "-"); i >= 0 {
		v = v[:i]
	}
	if i := strings.Index(v, "+really"); i >= 0 {
		v = v[i+len("+really"):]
	}
	if i := strings.Index(v, "+dfsg"); i >= 0 {
		v = v[:i]
	}
	return v
}

// sourceComponent describes a source the macOS build compiles. An
// upstream archive built as it is (no Debian patches applied) is labelled
// upstream, by its archive's SHA-256; a Debian source package (a .dsc
// unpacked with its patches) as Debian's. Its licence text is the
// archive's own licence file.
func sourceComponent(e lockEntry, archive string) (*component, error) {
	text, member, err := archiveLicence(archive)
	if err != nil {
		return nil, fmt.Errorf("%s: %v", archive, err)
	}
	c := &component{
		Name: e.Name, Hash: e.Sum, URL: archiveURL(e.Suite, e.Path),
		SourceURL:  snapshotURL(e.Name, e.Version),
		TextFrom:   member + " in " + path.Base(e.Path),
		Licence:    licenceOf(text, "", "see "+member),
		Properties: map[string]string{"kovo:source-archive": path.Base(e.Path)},
	}
	if fileKind(e.Path) == "dsc" {
		c.Version = e.Version
		c.Purl = sourcePurl(e.Name, e.Version, e.Suite)
		c.Supplier = "Debian"
		c.Source, c.SourceVersion = e.Name, e.Version
		c.Origin = fmt.Sprintf("Debian's source package %s %s (%s), its patches applied, SHA-256 of %s %s, built for macOS", e.Name, e.Version, e.Suite, path.Base(e.Path), e.Sum)
	} else {
		c.Version = upstreamVersion(e.Version)
		c.Purl = fmt.Sprintf("pkg:generic/%s@%s?checksum=sha256:%s&download_url=%s", purlPart(e.Name), purlPart(c.Version), e.Sum,
			url.QueryEscape(archiveURL(e.Suite, e.Path)))
		c.Origin = fmt.Sprintf("the upstream source archive %s (as Debian's %s %s carries it, without Debian's patches), SHA-256 %s, built for macOS",
			path.Base(e.Path), e.Name, e.Version, e.Sum)
		c.Properties["kovo:debian-source"] = e.Name + " " + e.Version
	}
	c.Ref = c.Purl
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
		Supplier:   "Zig Software Foundation",
		Origin:     fmt.Sprintf("%s of Zig %s, from the toolchain tarball %s, SHA-256 %s", part, e.Version, e.Path, e.Sum),
		TextFrom:   from,
		Properties: map[string]string{"kovo:toolchain-file": e.Path},
	}
	if err != nil {
		c.TextFrom = "nowhere: " + e.Path + " ships no licence file of Zig itself; Zig " + e.Version +
			" is distributed under the MIT licence (https://github.com/ziglang/zig/blob/" + e.Version + "/LICENSE)"
		c.Licence = compiledIn{Licences: []licence{{ID: "MIT"}}}
		return c, nil
	}
	c.Licence = licenceOf(string(text), "", "see "+from)
	return c, nil
}
