package main

import (
	"os"
	"path"
	"path/filepath"
	"strings"
)

// resolveIn follows the symbolic links of the absolute path p inside the
// folder root (root "" is the machine itself), so that a package's absolute
// links point into the same tree. It returns the resolved absolute path.
func resolveIn(root, p string) string {
	parts := splitPath(p)
	cur := "/"
	hops := 0
	for i := 0; i < len(parts); i++ {
		next := path.Join(cur, parts[i])
		full := filepath.Join(root, next)
		if root == "" {
			full = next
		}
		info, err := os.Lstat(full)
		if err == nil && info.Mode()&os.ModeSymlink != 0 && hops < 40 {
			hops++
			target, err := os.Readlink(full)
			if err == nil {
				if !path.IsAbs(target) {
					target = path.Join(cur, target)
				}
				parts = append(splitPath(target), parts[i+1:]...)
				cur = "/"
				i = -1
				continue
			}
		}
		cur = next
	}
	return cur
}

func splitPath(p string) []string {
	clean := strings.TrimPrefix(path.Clean("/"+p), "/")
	if clean == "" {
		return nil
	}
	return strings.Split(clean, "/")
}

// within reports whether p lies inside dir, and the path below it.
func within(dir, p string) (string, bool) {
	rel, err := filepath.Rel(dir, p)
	if err != nil || rel == ".." || strings.HasPrefix(rel, "../") {
		return "", false
	}
	return "/" + filepath.ToSlash(rel), true
}
