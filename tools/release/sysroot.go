package main

import (
	"bufio"
	"fmt"
	"os"
	"path"
	"path/filepath"
	"strings"
)

// debPackage is a locked Debian package as a sysroot's .packages lists it.
type debPackage struct {
	Name, Version, Arch, Sum, Suite, Path string
}

// sysroot is a folder of unpacked locked packages (kovo-release lock
// sysroot): which package brought each file.
type sysroot struct {
	dir      string
	packages map[string]debPackage
	owner    map[string]string
}

func loadSysroot(dir string) (*sysroot, error) {
	s := &sysroot{dir: dir, packages: map[string]debPackage{}, owner: map[string]string{}}
	f, err := os.Open(filepath.Join(dir, ".packages"))
	if err != nil {
		return nil, err
	}
	defer f.Close()
	scanner := bufio.NewScanner(f)
	for scanner.Scan() {
		fields := strings.Fields(scanner.Text())
		if len(fields) == 0 {
			continue
		}
		if len(fields) != 6 {
			return nil, fmt.Errorf("%s/.packages: %q has %d fields, not 6", dir, scanner.Text(), len(fields))
		}
		p := debPackage{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]}
		s.packages[p.Name] = p
		files, err := os.ReadFile(filepath.Join(dir, ".files", p.Name))
		if err != nil {
			return nil, err
		}
		for _, line := range strings.Split(string(files), "\n") {
			line = strings.TrimSpace(line)
			if line == "" || strings.HasSuffix(line, "/") {
				continue
			}
			s.owner[path.Clean("/"+line)] = p.Name
		}
	}
	if err := scanner.Err(); err != nil {
		return nil, err
	}
	// A file reached through a link is the file the link names.
	for p, name := range s.owner {
		if real := resolveIn(s.dir, p); real != p {
			if _, taken := s.owner[real]; !taken {
				s.owner[real] = name
			}
		}
	}
	return s, nil
}

// lookup names the package that brought the file at the absolute path p,
// a path inside the sysroot's folder.
func (s *sysroot) lookup(p string) (string, bool) {
	rel, ok := within(s.dir, p)
	if !ok {
		return "", false
	}
	if name, ok := s.owner[path.Clean(rel)]; ok {
		return name, true
	}
	name, ok := s.owner[resolveIn(s.dir, rel)]
	return name, ok
}

// read reads a file of the sysroot by its path inside it, its links
// followed inside the sysroot.
func (s *sysroot) read(p string) ([]byte, string, error) {
	real := resolveIn(s.dir, p)
	data, err := os.ReadFile(filepath.Join(s.dir, real))
	return data, real, err
}
