package main

import (
	"bufio"
	"crypto/sha256"
	"encoding/hex"
	"fmt"
	"io"
	"io/fs"
	"os"
	"path/filepath"
	"sort"
	"strings"
)

// The caches outside the clone (KOVO_CACHE, default ~/.cache/kovo), which a
// fresh clone on the same machine reuses, trust nothing unchecked:
//   - an entry (cache fetch/store) is a folder stored under a key made of
//     the exact inputs that produced it, with the SHA-256 of every file in
//     its SHA256SUMS; it is used only when every file matches, else removed;
//   - a shared tool cache (Go's build cache, Zig's cache) is sealed at the
//     end of a run (a list of its files and their sums) and checked at the
//     start of the next (cache prepare): one that does not match its seal
//     is emptied, not used.

// sumLines: "SHA256  NAME" per regular file below dir, as sha256sum prints
// them, sorted by name (bytes); names start with prefix.
func sumLines(dir, prefix string) ([]string, error) {
	var names []string
	err := filepath.WalkDir(dir, func(p string, d fs.DirEntry, err error) error {
		if err != nil {
			return err
		}
		if d.Type().IsRegular() {
			rel, _ := filepath.Rel(dir, p)
			names = append(names, prefix+filepath.ToSlash(rel))
		}
		return nil
	})
	if err != nil {
		return nil, err
	}
	sort.Strings(names)
	var out []string
	for _, n := range names {
		sum, err := fileSHA256(filepath.Join(dir, strings.TrimPrefix(n, prefix)))
		if err != nil {
			return nil, err
		}
		out = append(out, sum+"  "+n)
	}
	return out, nil
}

// filesKey: one key for the contents of the files under the paths given
// (relative to the working folder), the same as
// find PATHS -type f | sort | xargs sha256sum | sha256sum | cut -c1-32.
func filesKey(paths []string) (string, error) {
	var names []string
	for _, root := range paths {
		err := filepath.WalkDir(root, func(p string, d fs.DirEntry, err error) error {
			if err != nil {
				return err
			}
			if d.Type().IsRegular() {
				names = append(names, p)
			}
			return nil
		})
		if err != nil {
			return "", err
		}
	}
	sort.Strings(names)
	h := sha256.New()
	for _, n := range names {
		sum, err := fileSHA256(n)
		if err != nil {
			return "", err
		}
		fmt.Fprintf(h, "%s  %s\n", sum, n)
	}
	return hex.EncodeToString(h.Sum(nil))[:32], nil
}

// copyTree copies a folder: files with their modes, links as links.
func copyTree(from, to string) error {
	return filepath.WalkDir(from, func(p string, d fs.DirEntry, err error) error {
		if err != nil {
			return err
		}
		rel, _ := filepath.Rel(from, p)
		dest := filepath.Join(to, rel)
		info, err := d.Info()
		if err != nil {
			return err
		}
		switch {
		case d.IsDir():
			return os.MkdirAll(dest, info.Mode().Perm()|0o700)
		case d.Type()&fs.ModeSymlink != 0:
			link, err := os.Readlink(p)
			if err != nil {
				return err
			}
			return os.Symlink(link, dest)
		default:
			src, err := os.Open(p)
			if err != nil {
				return err
			}
			defer src.Close()
			dst, err := os.OpenFile(dest, os.O_CREATE|os.O_WRONLY|os.O_TRUNC, info.Mode().Perm())
			if err != nil {
				return err
			}
			if _, err := io.Copy(dst, src); err != nil {
				dst.Close()
				return err
			}
			if err := dst.Close(); err != nil {
				return err
			}
			return os.Chtimes(dest, info.ModTime(), info.ModTime())
		}
	})
}

// cacheFetch copies the entry KIND/KEY into dest (made anew) when it is
// there and whole; false otherwise (a damaged entry is removed).
func cacheFetch(cache, kind, key, dest string) (bool, error) {
	entry := filepath.Join(cache, kind, key)
	want, err := os.ReadFile(filepath.Join(entry, "SHA256SUMS"))
	if err != nil {
		return false, nil
	}
	have, err := sumLines(filepath.Join(entry, "files"), "./")
	if err != nil || strings.Join(have, "\n")+"\n" != string(want) && !(len(have) == 0 && len(want) == 0) {
		fmt.Fprintf(os.Stderr, "cache: %s/%s is damaged; not used\n", kind, key)
		return false, os.RemoveAll(entry)
	}
	if err := os.RemoveAll(dest); err != nil {
		return false, err
	}
	return true, copyTree(filepath.Join(entry, "files"), dest)
}

// cacheStore stores the folder src as the entry KIND/KEY; the entry appears
// whole or not at all.
func cacheStore(cache, kind, key, src string) error {
	dir := filepath.Join(cache, kind)
	if err := os.MkdirAll(dir, 0o755); err != nil {
		return err
	}
	tmp, err := os.MkdirTemp(dir, ".new.")
	if err != nil {
		return err
	}
	defer os.RemoveAll(tmp)
	if err := copyTree(src, filepath.Join(tmp, "files")); err != nil {
		return err
	}
	sums, err := sumLines(filepath.Join(tmp, "files"), "./")
	if err != nil {
		return err
	}
	text := ""
	if len(sums) > 0 {
		text = strings.Join(sums, "\n") + "\n"
	}
	if err := os.WriteFile(filepath.Join(tmp, "SHA256SUMS"), []byte(text), 0o644); err != nil {
		return err
	}
	entry := filepath.Join(dir, key)
	os.RemoveAll(entry)
	if err := os.Rename(tmp, entry); err != nil {
		return nil // another run stored it first
	}
	return nil
}

// toolCaches: the shared tool caches, Go's build cache and Zig's caches.
func toolCaches(cache string) []string {
	return []string{filepath.Join(cache, "go-build"), filepath.Join(cache, "zig")}
}

// sealMatches: the tool cache holds exactly the files its seal lists.
func sealMatches(dir string) bool {
	seal, err := os.Open(dir + ".seal")
	if err != nil {
		return false
	}
	defer seal.Close()
	var want []string
	scanner := bufio.NewScanner(seal)
	scanner.Buffer(make([]byte, 1<<16), 1<<20)
	for scanner.Scan() {
		want = append(want, scanner.Text())
	}
	have, err := sumLines(dir, "./")
	return err == nil && strings.Join(have, "\n") == strings.Join(want, "\n")
}

// cachePrepare empties each tool cache that does not match its seal
// (damaged, or left by a run cut short) and removes the seals for the run.
func cachePrepare(cache string) error {
	for _, dir := range toolCaches(cache) {
		if _, err := os.Stat(dir); err == nil && !sealMatches(dir) {
			fmt.Fprintf(os.Stderr, "cache: %s does not match its seal (damaged, or left by a run cut short); emptied\n", dir)
			if err := os.RemoveAll(dir); err != nil {
				return err
			}
		}
		if err := os.MkdirAll(dir, 0o755); err != nil {
			return err
		}
		os.Remove(dir + ".seal")
	}
	return nil
}

// cacheSeal records the files of each tool cache and their sums.
func cacheSeal(cache string) error {
	for _, dir := range toolCaches(cache) {
		if _, err := os.Stat(dir); err != nil {
			continue
		}
		sums, err := sumLines(dir, "./")
		if err != nil {
			return err
		}
		text := ""
		if len(sums) > 0 {
			text = strings.Join(sums, "\n") + "\n"
		}
		if err := os.WriteFile(dir+".seal.new", []byte(text), 0o644); err != nil {
			return err
		}
		if err := os.Rename(dir+".seal.new", dir+".seal"); err != nil {
			return err
		}
	}
	return nil
}
