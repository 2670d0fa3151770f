package main

import (
	"os"
	"path"
	"path/filepath"
	"strings"
)

// The platform suffixes of a file's halves: loopback_posix.cpp and
// loopback_windows.cpp are both named by `loopback`.
var platformSuffixes = []string{"_posix", "_windows", "_linux", "_darwin"}

// A bullet of the Layout map: its folder (the first code span) and the file
// names given after it.
type bullet struct {
	line   int
	folder string
	names  []string
}

// checkLayout holds the Layout section of a page to the tree: each file name
// of a folder's bullet exists in that folder, and every folder of cli/ with
// sources has a bullet naming each of its source files.
func (c *checker) checkLayout(p *page) {
	bullets, heading := layoutBullets(p)
	if heading == 0 {
		c.add(p.name, 0, "no Layout section")
		return
	}
	byFolder := map[string]*bullet{}
	for i := range bullets {
		b := &bullets[i]
		byFolder[b.folder] = b
		entries, err := os.ReadDir(filepath.Join(c.root, filepath.FromSlash(b.folder)))
		if err != nil {
			continue // the folder itself is checked as a path
		}
		for _, name := range b.names {
			c.names++
			if !namesAny(name, entries) {
				c.add(p.name, b.line, "Layout: %s has no %s", b.folder, name)
			}
		}
	}
	filepath.WalkDir(filepath.Join(c.root, "cli"), func(dir string, d os.DirEntry, err error) error {
		if err != nil || !d.IsDir() {
			return nil
		}
		rel, _ := filepath.Rel(c.root, dir)
		folder := filepath.ToSlash(rel) + "/"
		entries, _ := os.ReadDir(dir)
		var sources []string
		for _, e := range entries {
			if isSource(e) {
				sources = append(sources, e.Name())
			}
		}
		if len(sources) == 0 {
			return nil
		}
		b := byFolder[folder]
		if b == nil {
			c.add(p.name, heading, "Layout: no line for %s", folder)
			return nil
		}
		for _, source := range sources {
			if !namedBy(source, b.names) {
				c.add(p.name, b.line, "Layout: %s%s is not named", folder, source)
			}
		}
		return nil
	})
}

func isSource(e os.DirEntry) bool {
	if e.IsDir() {
		return false
	}
	name := e.Name()
	switch path.Ext(name) {
	case ".cpp", ".h", ".in":
	default:
		return false
	}
	return !strings.HasSuffix(stem(name), "_test")
}

func stem(name string) string { return strings.TrimSuffix(name, path.Ext(name)) }

// key is what names a file in the map: its stem without a platform suffix.
func key(name string) string {
	s := stem(name)
	for _, suffix := range platformSuffixes {
		s = strings.TrimSuffix(s, suffix)
	}
	return s
}

// matches tells whether a name of the map stands for a file or folder: the
// whole name, its stem, its stem without platform suffix, or a prefix
// pattern ending in *.
func matches(name, file string) bool {
	if strings.HasSuffix(name, "*") {
		return strings.HasPrefix(file, strings.TrimSuffix(name, "*"))
	}
	return name == file || name == stem(file) || name == key(file)
}

func namesAny(name string, entries []os.DirEntry) bool {
	for _, e := range entries {
		if matches(name, e.Name()) {
			return true
		}
	}
	return false
}

func namedBy(file string, names []string) bool {
	for _, name := range names {
		if matches(name, file) {
			return true
		}
	}
	return false
}

// layoutBullets reads the bullets of the "## Layout" section, continuation
// lines included; the heading's line is 0 when there is none.
func layoutBullets(p *page) ([]bullet, int) {
	heading := 0
	var bullets []bullet
	current := -1
	for i, line := range p.lines {
		if p.code[i] {
			continue
		}
		if strings.HasPrefix(line, "## ") {
			if heading > 0 {
				break
			}
			if strings.TrimSpace(line[3:]) == "Layout" {
				heading = i + 1
			}
			continue
		}
		if heading == 0 {
			continue
		}
		spans, _ := codeSpans(line)
		switch {
		case strings.HasPrefix(line, "- "):
			bullets = append(bullets, bullet{line: i + 1})
			current = len(bullets) - 1
			if len(spans) > 0 {
				bullets[current].folder = spans[0]
				spans = spans[1:]
			}
		case current >= 0 && strings.HasPrefix(line, "  ") && strings.TrimSpace(line) != "":
		default:
			current = -1
			continue
		}
		b := &bullets[current]
		if !strings.HasSuffix(b.folder, "/") {
			continue
		}
		for _, s := range spans {
			if stemToken.MatchString(s) {
				b.names = append(b.names, s)
			}
		}
	}
	return bullets, heading
}
