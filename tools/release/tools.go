package main

import (
	"fmt"
	"os"
	"os/exec"
	"path"
	"path/filepath"
	"strings"
)

// toolPackage is a package installed on the build machine that the lock
// names as a tool (the cross compilers and their runtimes).
type toolPackage struct {
	Name, Version, Arch, Source, SourceVersion string
}

// tools maps the installed files of the lock's tool packages to them.
type tools struct {
	packages map[string]toolPackage
	owner    map[string]string
}

// loadTools reads dpkg's record of every tool entry; dpkgInfo is dpkg's
// info folder (/var/lib/dpkg/info).
func loadTools(l *lockFile, dpkgInfo string) (*tools, error) {
	t := &tools{packages: map[string]toolPackage{}, owner: map[string]string{}}
	for _, e := range l.sel("toolchain", "tool") {
		out, err := exec.Command("dpkg-query", "-W", "-f", "${Version}\t${Architecture}\t${source:Package}\t${source:Version}", e.Name).Output()
		if err != nil {
			return nil, fmt.Errorf("%s is not installed (release.lock names it)", e.Name)
		}
		f := strings.Split(string(out), "\t")
		if len(f) != 4 {
			return nil, fmt.Errorf("dpkg-query about %s: %q", e.Name, out)
		}
		if f[0] != e.Version {
			return nil, fmt.Errorf("%s is %s here, release.lock names %s", e.Name, f[0], e.Version)
		}
		t.packages[e.Name] = toolPackage{e.Name, f[0], f[1], f[2], f[3]}
		lists, _ := filepath.Glob(filepath.Join(dpkgInfo, e.Name+".list"))
		more, _ := filepath.Glob(filepath.Join(dpkgInfo, e.Name+":*.list"))
		lists = append(lists, more...)
		if len(lists) == 0 {
			return nil, fmt.Errorf("dpkg has no file list of %s", e.Name)
		}
		for _, list := range lists {
			data, err := os.ReadFile(list)
			if err != nil {
				return nil, err
			}
			for _, line := range strings.Split(string(data), "\n") {
				if line = strings.TrimSpace(line); line != "" {
					t.owner[path.Clean(line)] = e.Name
				}
			}
		}
	}
	for p, name := range t.owner {
		if real := resolveIn("", p); real != p {
			if _, taken := t.owner[real]; !taken {
				t.owner[real] = name
			}
		}
	}
	return t, nil
}

func (t *tools) lookup(p string) (string, bool) {
	if name, ok := t.owner[path.Clean(p)]; ok {
		return name, true
	}
	name, ok := t.owner[resolveIn("", p)]
	return name, ok
}
