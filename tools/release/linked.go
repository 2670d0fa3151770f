package main

import (
	"bufio"
	"fmt"
	"io"
	"os"
	"path"
	"path/filepath"
	"sort"
	"strings"
)

// The headings of the sections of a GNU ld map (-Map), Linux's and
// MinGW's. The list of archive members ends at the next of them, and only
// there: a member may start with any character (MinGW's map opens it with
// CMakeFiles/kovo.dir/objects.a(main.cpp.obj)).
var mapHeadings = map[string]bool{
	"Archive member included to satisfy reference by file (symbol)":    true,
	"As-needed library included to satisfy reference by file (symbol)": true,
	"Allocating common symbols":                                        true,
	"Discarded input sections":                                         true,
	"Memory Configuration":                                             true,
	"Linker script and memory map":                                     true,
	"Merging program properties":                                       true,
	"Cross Reference Table":                                            true,
}

// parseLinkMap reads a GNU ld map: every archive member the link took
// ("ARCHIVE(MEMBER)") and every object file it loaded whole, relative
// paths made absolute from dir (the folder the link ran in). Sorted, each
// once.
func parseLinkMap(r io.Reader, dir string) ([]string, error) {
	scanner := bufio.NewScanner(r)
	scanner.Buffer(make([]byte, 1<<20), 1<<24)
	seen := map[string]bool{}
	var out []string
	add := func(s string) {
		if !seen[s] {
			seen[s] = true
			out = append(out, s)
		}
	}
	abs := func(p string) string {
		if filepath.IsAbs(p) {
			return filepath.Clean(p)
		}
		return filepath.Join(dir, p)
	}
	section := ""
	members := 0
	for scanner.Scan() {
		line := strings.TrimRight(scanner.Text(), "\r")
		if mapHeadings[strings.TrimSpace(line)] && line == strings.TrimSpace(line) {
			section = line
			continue
		}
		switch {
		case section == "Archive member included to satisfy reference by file (symbol)":
			if line == "" || line[0] == ' ' || line[0] == '\t' {
				continue // the file and symbol that asked for it
			}
			field := strings.Fields(line)[0]
			open := strings.LastIndex(field, "(")
			if open <= 0 || !strings.HasSuffix(field, ")") {
				return nil, fmt.Errorf("an archive member the map's list cannot hold: %q", line)
			}
			add(abs(field[:open]) + field[open:])
			members++
		case section == "Linker script and memory map" && strings.HasPrefix(line, "LOAD "):
			f := strings.TrimSpace(strings.TrimPrefix(line, "LOAD "))
			// Objects loaded whole; archives show by their members above,
			// and "linker stubs" is the linker's own.
			if strings.Contains(f, "/") && !strings.HasSuffix(f, ".a") || strings.HasSuffix(f, ".o") || strings.HasSuffix(f, ".obj") {
				add(abs(f))
			}
		}
	}
	if err := scanner.Err(); err != nil {
		return nil, err
	}
	if members == 0 {
		return nil, fmt.Errorf("the map lists no archive member the link took (no GNU ld map?)")
	}
	sort.Strings(out)
	return out, nil
}

// parseZigLink reads what Zig prints of a link with ZIG_VERBOSE_LINK=1 (its
// MachO linker keeps no map and traces nothing): the "zig ld" command line
// of the link whose output is named out, and from it every archive and
// object the link read, relative paths from dir. Zig 0.11's linker cannot
// say which members of an archive it took, so an archive stands for all of
// them.
func parseZigLink(r io.Reader, dir, out string) ([]string, error) {
	scanner := bufio.NewScanner(r)
	scanner.Buffer(make([]byte, 1<<20), 1<<24)
	var found []string
	for scanner.Scan() {
		f := strings.Fields(scanner.Text())
		if len(f) < 2 || f[0] != "zig" || f[1] != "ld" {
			continue
		}
		var inputs []string
		output := ""
		for i := 2; i < len(f); i++ {
			a := f[i]
			switch {
			case a == "-o" && i+1 < len(f):
				output = f[i+1]
				i++
			case strings.HasPrefix(a, "-l"):
				inputs = append(inputs, "lib:"+strings.TrimPrefix(a, "-l"))
			case strings.HasPrefix(a, "-"):
			case strings.HasSuffix(a, ".a") || strings.HasSuffix(a, ".o") || strings.HasSuffix(a, ".tbd") || strings.HasSuffix(a, ".dylib"):
				if !filepath.IsAbs(a) {
					a = filepath.Join(dir, a)
				}
				inputs = append(inputs, filepath.Clean(a))
			}
		}
		if path.Base(output) == path.Base(out) {
			found = inputs
		}
	}
	if err := scanner.Err(); err != nil {
		return nil, err
	}
	if found == nil {
		return nil, fmt.Errorf("no \"zig ld\" line of a link of %s (ZIG_VERBOSE_LINK=1 unset?)", out)
	}
	sort.Strings(found)
	return found, nil
}

// ownFile reports whether a linked file is one the CMake build made: an
// object below a CMakeFiles folder, CMake's objects.a of a target's objects,
// or a library lib*.a with its own CMakeFiles/NAME.dir beside it.
func ownFile(p string) bool {
	member := ""
	if i := strings.LastIndex(p, "("); i > 0 && strings.HasSuffix(p, ")") {
		p, member = p[:i], p[i:]
	}
	_ = member
	if strings.Contains(p, "/CMakeFiles/") {
		return true
	}
	base := path.Base(p)
	if strings.HasPrefix(base, "lib") && strings.HasSuffix(base, ".a") {
		dir := filepath.Join(filepath.Dir(p), "CMakeFiles", strings.TrimSuffix(strings.TrimPrefix(base, "lib"), ".a")+".dir")
		if info, err := os.Stat(dir); err == nil && info.IsDir() {
			return true
		}
	}
	return false
}

// archiveOf: the archive of a member "ARCHIVE(MEMBER)", or the file itself.
func archiveOf(p string) string {
	if i := strings.LastIndex(p, "("); i > 0 && strings.HasSuffix(p, ")") {
		return p[:i]
	}
	return p
}
