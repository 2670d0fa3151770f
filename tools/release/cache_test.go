package main

import (
	"os"
	"os/exec"
	"path/filepath"
	"strings"
	"testing"
)

func writeFiles(t *testing.T, dir string, files map[string]string) {
	t.Helper()
	for name, text := range files {
		p := filepath.Join(dir, name)
		if err := os.MkdirAll(filepath.Dir(p), 0o755); err != nil {
			t.Fatal(err)
		}
		if err := os.WriteFile(p, []byte(text), 0o644); err != nil {
			t.Fatal(err)
		}
	}
}

// The key of a folder's files is the one the shell pipeline it replaces
// gives, so entries stored by either are found by the other.
func TestFilesKeyAsFindAndSha256sum(t *testing.T) {
	dir := t.TempDir()
	writeFiles(t, dir, map[string]string{"cli/a.cpp": "a", "cli/B.cpp": "b", "cli/sub/c.h": "c", "CMakeLists.txt": "x", "cmake/x.cmake": "y"})
	wd, _ := os.Getwd()
	defer os.Chdir(wd)
	os.Chdir(dir)
	got, err := filesKey([]string{"cli", "cmake", "CMakeLists.txt"})
	if err != nil {
		t.Fatal(err)
	}
	want, err := exec.Command("bash", "-c", "find cli cmake CMakeLists.txt -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum | cut -c1-32").Output()
	if err != nil {
		t.Fatal(err)
	}
	if got != strings.TrimSpace(string(want)) {
		t.Errorf("key %s, the pipeline gives %s", got, want)
	}
}

func TestCacheEntriesAreCheckedBeforeUse(t *testing.T) {
	cache := t.TempDir()
	src := t.TempDir()
	writeFiles(t, src, map[string]string{"lib/libssl.a": "ssl", "include/ssl.h": "h"})
	os.Symlink("libssl.a", filepath.Join(src, "lib/libssl.so"))
	if err := cacheStore(cache, "deps", "k1", src); err != nil {
		t.Fatal(err)
	}
	dest := filepath.Join(t.TempDir(), "out")
	if ok, err := cacheFetch(cache, "deps", "k1", dest); !ok || err != nil {
		t.Fatalf("fetch of a whole entry: %v %v", ok, err)
	}
	if data, _ := os.ReadFile(filepath.Join(dest, "lib/libssl.a")); string(data) != "ssl" {
		t.Errorf("fetched %q", data)
	}
	if link, _ := os.Readlink(filepath.Join(dest, "lib/libssl.so")); link != "libssl.a" {
		t.Errorf("the link came back as %q", link)
	}
	for name, damage := range map[string]func(entry string){
		"a changed file": func(e string) { os.WriteFile(filepath.Join(e, "files/lib/libssl.a"), []byte("evil"), 0o644) },
		"a file added":   func(e string) { os.WriteFile(filepath.Join(e, "files/lib/extra.a"), []byte("x"), 0o644) },
		"a file removed": func(e string) { os.Remove(filepath.Join(e, "files/include/ssl.h")) },
	} {
		t.Run(name, func(t *testing.T) {
			if err := cacheStore(cache, "deps", "k2", src); err != nil {
				t.Fatal(err)
			}
			entry := filepath.Join(cache, "deps", "k2")
			damage(entry)
			if ok, _ := cacheFetch(cache, "deps", "k2", filepath.Join(t.TempDir(), "out")); ok {
				t.Error("a damaged entry was used")
			}
			if _, err := os.Stat(entry); !os.IsNotExist(err) {
				t.Error("a damaged entry was kept")
			}
		})
	}
	if ok, _ := cacheFetch(cache, "deps", "missing", dest); ok {
		t.Error("a missing entry was found")
	}
}

func TestToolCachesMatchTheirSeal(t *testing.T) {
	cache := t.TempDir()
	writeFiles(t, cache, map[string]string{"go-build/00/a": "a", "zig/global/b": "b"})
	if err := cacheSeal(cache); err != nil {
		t.Fatal(err)
	}
	os.WriteFile(filepath.Join(cache, "zig/global/b"), []byte("changed"), 0o644)
	if err := cachePrepare(cache); err != nil {
		t.Fatal(err)
	}
	if _, err := os.Stat(filepath.Join(cache, "go-build/00/a")); err != nil {
		t.Error("a cache that matches its seal was emptied")
	}
	if _, err := os.Stat(filepath.Join(cache, "zig/global/b")); !os.IsNotExist(err) {
		t.Error("a cache that does not match its seal was kept")
	}
	// A run cut short leaves no seal: the next one trusts nothing.
	if err := cachePrepare(cache); err != nil {
		t.Fatal(err)
	}
	if _, err := os.Stat(filepath.Join(cache, "go-build/00/a")); !os.IsNotExist(err) {
		t.Error("a cache without a seal was kept")
	}
}
