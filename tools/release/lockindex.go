package main

import (
	"bufio"
	"compress/gzip"
	"fmt"
	"io"
	"net/url"
	"os"
	"os/exec"
	"path"
	"path/filepath"
	"sort"
	"strings"
)

// indexRecord is one version of a package, or of a source package's file,
// as a signed index of Debian's archive lists it.
type indexRecord struct {
	Suite, Name, Version, Arch, Path, Sum string
	Source                                bool
}

// aptIndexes has apt download Debian's indexes into a folder of its own
// (its own sources, amd64 and arm64, binary and source indexes of every
// release the lock names, with their -updates and -security suites) and
// check their signatures with the Debian archive keyring. It returns the
// folder of the verified lists.
func aptIndexes(cache string, releases []string) (string, error) {
	keyring := "/usr/share/keyrings/debian-archive-keyring.gpg"
	if _, err := os.Stat(keyring); err != nil {
		return "", fmt.Errorf("no %s (package debian-archive-keyring)", keyring)
	}
	dir := filepath.Join(cache, "lock-apt")
	for _, d := range []string{"lists/partial", "cache/archives/partial"} {
		if err := os.MkdirAll(filepath.Join(dir, d), 0o755); err != nil {
			return "", err
		}
	}
	var sources strings.Builder
	for _, r := range releases {
		for _, kind := range []string{"deb", "deb-src"} {
			opts := "[arch=amd64,arm64 signed-by=" + keyring + "]"
			fmt.Fprintf(&sources, "%s %s http://deb.debian.org/debian %s main\n", kind, opts, r)
			fmt.Fprintf(&sources, "%s %s http://deb.debian.org/debian %s-updates main\n", kind, opts, r)
			fmt.Fprintf(&sources, "%s %s http://deb.debian.org/debian-security %s-security main\n", kind, opts, r)
		}
	}
	if err := os.WriteFile(filepath.Join(dir, "sources.list"), []byte(sources.String()), 0o644); err != nil {
		return "", err
	}
	cmd := exec.Command("apt-get", "-qq",
		"-o", "Dir::Etc::SourceList="+filepath.Join(dir, "sources.list"), "-o", "Dir::Etc::SourceParts=/dev/null",
		"-o", "Dir::State::Lists="+filepath.Join(dir, "lists"), "-o", "Dir::State::status=/dev/null",
		"-o", "Dir::Cache="+filepath.Join(dir, "cache"), "-o", "Dir::Etc::Preferences=/dev/null",
		"-o", "Dir::Etc::PreferencesParts=/dev/null", "-o", "APT::Architecture=amd64",
		"-o", "APT::Architectures::=amd64", "-o", "APT::Architectures::=arm64",
		"-o", "Acquire::GzipIndexes=false", "-o", "APT::Sandbox::User=root", "update")
	cmd.Stdout = os.Stderr
	cmd.Stderr = os.Stderr
	if err := cmd.Run(); err != nil {
		return "", fmt.Errorf("apt-get update of Debian's signed indexes failed: %v", err)
	}
	return filepath.Join(dir, "lists"), nil
}

// readIndexes reads the Packages and Sources lists apt verified in dir,
// keeping the records of the names asked for.
func readIndexes(dir string, names map[string]bool) ([]indexRecord, error) {
	files, err := os.ReadDir(dir)
	if err != nil {
		return nil, err
	}
	var out []indexRecord
	for _, f := range files {
		name := f.Name()
		base := strings.TrimSuffix(name, ".gz")
		source := strings.HasSuffix(base, "_Sources")
		if !source && !strings.HasSuffix(base, "_Packages") {
			continue
		}
		// deb.debian.org_debian-security_dists_trixie-security_main_binary-amd64_Packages
		i := strings.Index(base, "_dists_")
		if i < 0 {
			continue
		}
		suite := strings.SplitN(base[i+len("_dists_"):], "_", 2)[0]
		recs, err := readIndexFile(filepath.Join(dir, name), suite, source, names)
		if err != nil {
			return nil, fmt.Errorf("%s: %v", name, err)
		}
		out = append(out, recs...)
	}
	if len(out) == 0 {
		return nil, fmt.Errorf("no index in %s lists a package of the lock", dir)
	}
	return out, nil
}

func readIndexFile(file, suite string, source bool, names map[string]bool) ([]indexRecord, error) {
	f, err := os.Open(file)
	if err != nil {
		return nil, err
	}
	defer f.Close()
	var r io.Reader = f
	if strings.HasSuffix(file, ".gz") {
		gz, err := gzip.NewReader(f)
		if err != nil {
			return nil, err
		}
		r = gz
	}
	return parseIndex(r, suite, source, names)
}

// parseIndex reads the stanzas of a Packages or Sources index. A Sources
// stanza gives one record per file of the source package.
func parseIndex(r io.Reader, suite string, source bool, names map[string]bool) ([]indexRecord, error) {
	scanner := bufio.NewScanner(r)
	scanner.Buffer(make([]byte, 1<<20), 1<<24)
	var out []indexRecord
	var fields map[string]string
	var sums []string
	inSums, keep := false, false
	flush := func() {
		if keep && fields != nil {
			if source {
				for _, line := range sums {
					f := strings.Fields(line)
					if len(f) == 3 {
						out = append(out, indexRecord{suite, fields["Package"], fields["Version"], "source",
							fields["Directory"] + "/" + f[2], f[0], true})
					}
				}
			} else {
				out = append(out, indexRecord{suite, fields["Package"], fields["Version"], fields["Architecture"],
					fields["Filename"], fields["SHA256"], false})
			}
		}
		fields, sums, inSums, keep = nil, nil, false, false
	}
	for scanner.Scan() {
		line := scanner.Text()
		if line == "" {
			flush()
			continue
		}
		if strings.HasPrefix(line, "Package: ") {
			name := strings.TrimSpace(line[len("Package: "):])
			keep = names[name]
			fields = map[string]string{"Package": name}
			continue
		}
		if !keep {
			continue
		}
		if line[0] == ' ' || line[0] == '\t' {
			if inSums {
				sums = append(sums, line)
			}
			continue
		}
		inSums = false
		k, v, ok := strings.Cut(line, ":")
		if !ok {
			continue
		}
		v = strings.TrimSpace(v)
		if k == "Checksums-Sha256" {
			inSums = true
			continue
		}
		if k == "Version" || k == "Architecture" || k == "Filename" || k == "SHA256" || k == "Directory" {
			fields[k] = v
		}
	}
	flush()
	return out, scanner.Err()
}

// release: the Debian release of a suite (trixie of trixie-security).
func release(suite string) string { return strings.SplitN(suite, "-", 2)[0] }

// fileKind: which file of a source package a pool path is.
func fileKind(p string) string {
	base := path.Base(p)
	switch {
	case strings.HasSuffix(base, ".dsc"):
		return "dsc"
	case strings.Contains(base, ".orig.tar.") || strings.Contains(base, ".orig-"):
		return "orig"
	case strings.Contains(base, ".debian.tar."):
		return "debian"
	default:
		return "other"
	}
}

// candidates: the index records that could stand for the entry: its name,
// architecture (or all), release, and for a source the same kind of file.
func candidates(e lockEntry, index []indexRecord) []indexRecord {
	var out []indexRecord
	for _, r := range index {
		if r.Name != e.Name || release(r.Suite) != release(e.Suite) {
			continue
		}
		switch e.Kind {
		case "src":
			if !r.Source || fileKind(r.Path) != fileKind(e.Path) {
				continue
			}
		case "deb", "tool":
			if r.Source || (r.Arch != e.Arch && r.Arch != "all") {
				continue
			}
		default:
			continue
		}
		out = append(out, r)
	}
	return out
}

// newest: the record of the newest version (the security suite first among
// equals, whose archive serves it at once).
func newest(recs []indexRecord) (indexRecord, bool) {
	if len(recs) == 0 {
		return indexRecord{}, false
	}
	sort.SliceStable(recs, func(i, j int) bool {
		if c := compareDebVersions(recs[i].Version, recs[j].Version); c != 0 {
			return c > 0
		}
		return recs[i].Suite < recs[j].Suite
	})
	return recs[0], true
}

// lockReport is what the check found: faults fail it, notes do not.
type lockReport struct {
	faults, notes []string
}

// checkAgainst compares each deb, src and tool entry with the signed
// indexes: a version the indexes no longer list (Debian's archive
// superseded it and will stop serving it) and a file whose SHA-256 or path
// disagrees with the index are faults; a newer version listed is a note.
func checkAgainst(l *lockFile, index []indexRecord) lockReport {
	var rep lockReport
	move := "move it with `bash scripts/lock-update.sh` (kovo-release lock update), then build and check the release"
	for _, e := range l.entries {
		if e.Kind == "file" {
			continue
		}
		recs := candidates(e, index)
		var same []indexRecord
		for _, r := range recs {
			if r.Version == e.Version {
				same = append(same, r)
			}
		}
		top, listed := newest(recs)
		switch {
		case !listed:
			rep.faults = append(rep.faults, fmt.Sprintf("%s: Debian's %s indexes list no %s for %s at all", e, release(e.Suite), e.Name, e.Arch))
			continue
		case len(same) == 0:
			rep.faults = append(rep.faults, fmt.Sprintf("%s: Debian's %s indexes no longer list %s %s (the newest is %s in %s): the archive no longer serves it; %s",
				e, release(e.Suite), e.Name, e.Version, top.Version, top.Suite, move))
			continue
		}
		if e.Kind != "tool" {
			match := false
			var disagree []string
			for _, r := range same {
				if r.Sum == e.Sum && r.Path == unescapePath(e.Path) {
					match = true
				} else {
					disagree = append(disagree, fmt.Sprintf("%s gives SHA-256 %s for %s", r.Suite, r.Sum, r.Path))
				}
			}
			if !match {
				rep.faults = append(rep.faults, fmt.Sprintf("%s: the lock's SHA-256 %s of %s disagrees with Debian's signed index (%s): the lock line or the archive was tampered with",
					e, e.Sum, e.Path, strings.Join(disagree, "; ")))
				continue
			}
		}
		if compareDebVersions(top.Version, e.Version) > 0 {
			rep.notes = append(rep.notes, fmt.Sprintf("release.lock behind Debian: %s %s %s -> %s (%s)", e.Target, e.Name, e.Version, top.Version, top.Suite))
		}
	}
	return rep
}

// updated: the lock with every deb, src and tool entry moved to the newest
// version its release's indexes list; comments kept, columns aligned.
func updated(l *lockFile, index []indexRecord) (string, []string, error) {
	byLine := map[int]lockEntry{}
	for _, e := range l.entries {
		byLine[e.Line] = e
	}
	var out strings.Builder
	var changes []string
	for i, raw := range l.lines {
		e, ok := byLine[i+1]
		if !ok {
			out.WriteString(raw + "\n")
			continue
		}
		if e.Kind != "file" {
			top, listed := newest(candidates(e, index))
			if !listed {
				return "", nil, fmt.Errorf("%s: Debian's %s indexes list no %s for %s", e, release(e.Suite), e.Name, e.Arch)
			}
			n := e
			n.Version, n.Suite = top.Version, top.Suite
			if e.Kind != "tool" && (top.Sum != e.Sum || top.Path != unescapePath(e.Path)) {
				n.Sum, n.Path = top.Sum, top.Path
			}
			if n.Version != e.Version || n.Sum != e.Sum || n.Path != e.Path || n.Suite != e.Suite {
				changes = append(changes, fmt.Sprintf("%s %s: %s -> %s (%s)", e.Target, e.Name, e.Version, n.Version, n.Suite))
			}
			e = n
		}
		fmt.Fprintf(&out, "%-12s %-5s %-28s %-28s %-6s %-17s %s %s\n", e.Target, e.Kind, e.Name, e.Version, e.Arch, e.Suite, e.Sum, e.Path)
	}
	return out.String(), changes, nil
}

// lockNames: every package name of the lock, for reading the indexes.
func lockNames(l *lockFile) (map[string]bool, []string) {
	names := map[string]bool{}
	seen := map[string]bool{}
	var releases []string
	for _, e := range l.entries {
		if e.Kind == "file" {
			continue
		}
		names[e.Name] = true
		if r := release(e.Suite); !seen[r] {
			seen[r] = true
			releases = append(releases, r)
		}
	}
	sort.Strings(releases)
	return names, releases
}

// unescapePath: a pool path as the indexes write it (a lock line may carry
// it URL-encoded, as apt-get source --print-uris gives it).
func unescapePath(p string) string {
	if u, err := url.PathUnescape(p); err == nil {
		return u
	}
	return p
}
