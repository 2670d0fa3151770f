package main

import (
	"crypto/sha1"
	"crypto/sha256"
	"debug/elf"
	"encoding/hex"
	"os"
	"os/exec"
	"path/filepath"
	"strings"
	"testing"
)

// The maps are those of real links of the plugin (testdata/*.map.gz, the
// memory map cut down to its LOAD lines): GNU ld of the Linux amd64
// release build, and MinGW's ld of the Windows build, whose list of
// archive members opens with CMake's objects.a.
func TestLinkMapsListEveryArchiveMember(t *testing.T) {
	cases := []struct {
		file, dir  string
		members    int      // at least
		want       []string // members and objects taken
		components []string // archives the members must come from
	}{
		{"gnu-ld.map.gz", "/work/wt-reltool/build-linux-amd64/cli", 1800, []string{
			"/work/wt-reltool/build-sysroot/linux-amd64/usr/lib/x86_64-linux-gnu/libc.a(libc-start.o)",
			"/work/wt-reltool/build-sysroot/linux-amd64/usr/lib/x86_64-linux-gnu/crt1.o",
			"/work/wt-reltool/build-linux-amd64/cli/CMakeFiles/kovo.dir/main.cpp.o",
		}, []string{"libc.a", "libstdc++.a", "libssl.a", "libcrypto.a", "libz.a", "libzstd.a", "libcares.a", "libgcc.a", "libgcc_eh.a"}},
		// The list opens with CMakeFiles/kovo.dir/objects.a(main.cpp.obj):
		// read to its end, it holds zlib, GCC's runtime and MinGW's.
		{"mingw-ld.map.gz", "/work/wt-reltool/build-windows/cli", 400, []string{
			"/work/wt-reltool/build-windows/cli/CMakeFiles/kovo.dir/objects.a(main.cpp.obj)",
			"/usr/x86_64-w64-mingw32/lib/crt2.o",
			"/usr/lib/gcc/x86_64-w64-mingw32/12-posix/crtbegin.o",
		}, []string{"libz.a", "libstdc++.a", "libgcc.a", "libgcc_eh.a", "libpthread.a", "libmingw32.a", "libmingwex.a", "libmsvcrt.a", "libkernel32.a"}},
	}
	for _, c := range cases {
		t.Run(c.file, func(t *testing.T) {
			lines, err := parseLinkMap(strings.NewReader(readTestdata(t, c.file)), c.dir)
			if err != nil {
				t.Fatal(err)
			}
			if len(lines) < c.members {
				t.Errorf("%d files and members, want at least %d", len(lines), c.members)
			}
			all := "\n" + strings.Join(lines, "\n") + "\n"
			for _, w := range c.want {
				if !strings.Contains(all, "\n"+w+"\n") {
					t.Errorf("the record lacks %s", w)
				}
			}
			for _, a := range c.components {
				if !strings.Contains(all, "/"+a+"(") {
					t.Errorf("no member of %s in the record", a)
				}
			}
		})
	}
}

func TestLinkMapWithoutMembersFails(t *testing.T) {
	if _, err := parseLinkMap(strings.NewReader("Memory Configuration\n\nLinker script and memory map\n\nLOAD x.o\n"), "/b"); err == nil {
		t.Error("a map without an archive member passed")
	}
}

func TestOwnFiles(t *testing.T) {
	dir := t.TempDir()
	os.MkdirAll(filepath.Join(dir, "cli/CMakeFiles/kovo_core.dir"), 0o755)
	cases := []struct {
		file string
		own  bool
	}{
		{dir + "/cli/CMakeFiles/kovo.dir/objects.a(main.cpp.obj)", true},
		{dir + "/cli/CMakeFiles/kovo.dir/main.cpp.o", true},
		{dir + "/cli/libkovo_core.a(json.cpp.o)", true},
		{dir + "/cli/libkovo_other.a(x.o)", false},
		{"/usr/lib/x86_64-linux-gnu/libc.a(printf.o)", false},
	}
	for _, c := range cases {
		if got := ownFile(c.file); got != c.own {
			t.Errorf("%s: own %v, want %v", c.file, got, c.own)
		}
	}
}

func TestStaticCheck(t *testing.T) {
	dir := t.TempDir()
	src := filepath.Join(dir, "main.go")
	os.WriteFile(src, []byte("package main\nfunc main() {}\n"), 0o644)
	static := filepath.Join(dir, "static")
	cmd := exec.Command("go", "build", "-o", static, src)
	cmd.Env = append(os.Environ(), "CGO_ENABLED=0", "GOFLAGS=", "GO111MODULE=off")
	if out, err := cmd.CombinedOutput(); err != nil {
		t.Fatalf("go build: %v: %s", err, out)
	}
	cases := []struct {
		file    string
		machine elf.Machine
		max     int64
		fault   string
	}{
		{static, elf.EM_X86_64, 0, ""},
		{static, elf.EM_AARCH64, 0, "not EM_AARCH64"},
		{static, elf.EM_X86_64, 1000, "more than 1000"},
		{"/bin/sh", elf.EM_X86_64, 0, "not linked statically"},
		{src, elf.EM_X86_64, 0, "not an ELF file"},
	}
	for _, c := range cases {
		err := checkStatic(c.file, c.machine, c.max)
		if (c.fault == "") != (err == nil) || err != nil && !strings.Contains(err.Error(), c.fault) {
			t.Errorf("%s %v %d: %v, want %q", c.file, c.machine, c.max, err, c.fault)
		}
	}
}

func TestRepoListAndChecksumsCoverList(t *testing.T) {
	dist := t.TempDir()
	for _, f := range []string{"kovo-linux-amd64", "kovo-linux-arm64", "kovo-windows-amd64.exe", "kovo-linux-amd64.notices.txt", "sbom.cdx.json"} {
		os.WriteFile(filepath.Join(dist, f), []byte(f), 0o644)
	}
	if err := repoList(dist, "https://downloads.example.com/kovo/", `1.2.3 "x"`, []string{"kovo-darwin-universal"}); err != nil {
		t.Fatal(err)
	}
	list, _ := os.ReadFile(filepath.Join(dist, "list"))
	want := `{"plugins":[{"binaries":[{"platform":"linux64","url":"https://downloads.example.com/kovo/kovo-linux-amd64","checksum":"` +
		sha1Hex("kovo-linux-amd64") + `"},{"platform":"win64","url":"https://downloads.example.com/kovo/kovo-windows-amd64.exe","checksum":"` +
		sha1Hex("kovo-windows-amd64.exe") + `"}],"description":"Backup and restore of data-service instances through their lifecycle API (cf kovo).` +
		` Left out of this release on purpose: kovo-darwin-universal",` +
		`"name":"Solvane","version":"1.2.3 \"x\""}]}` + "\n"
	if string(list) != want {
		t.Errorf("list:\n%s\nwant\n%s", list, want)
	}
	sums, _ := os.ReadFile(filepath.Join(dist, "checksums.txt"))
	var names []string
	for _, line := range strings.Split(strings.TrimSpace(string(sums)), "\n") {
		names = append(names, strings.Fields(line)[1])
	}
	if got := strings.Join(names, " "); got != "kovo-linux-amd64 kovo-linux-amd64.notices.txt kovo-linux-arm64 kovo-windows-amd64.exe list sbom.cdx.json" {
		t.Errorf("checksums.txt covers %s", got)
	}
	if !strings.Contains(string(sums), sha256Hex(string(list))+"  list\n") {
		t.Error("checksums.txt does not give list's SHA-256")
	}
}

func sha1Hex(s string) string {
	sum := sha1.Sum([]byte(s))
	return hex.EncodeToString(sum[:])
}

func sha256Hex(s string) string {
	sum := sha256.Sum256([]byte(s))
	return hex.EncodeToString(sum[:])
}

// The Windows binary's toolchain parts are named by library, each with the
// stanza of its sources in the package's copyright file.
func TestToolchainLibraries(t *testing.T) {
	dir := "/usr/lib/gcc/x86_64-w64-mingw32/12-posix/"
	mingw := "/usr/x86_64-w64-mingw32/lib/"
	cases := []struct{ file, name, folder string }{
		{dir + "libstdc++.a(string-inst.o)", "libstdc++", ""},
		{dir + "libgcc_eh.a(unwind-seh.o)", "libgcc", ""},
		{dir + "crtbegin.o", "libgcc", ""},
		{mingw + "libwinpthread.a(libwinpthread_la-thread.o)", "winpthreads", "mingw-w64-libraries/winpthreads"},
		{mingw + "libpthread.a(libwinpthread_la-mutex.o)", "winpthreads", "mingw-w64-libraries/winpthreads"},
		{mingw + "libmingwex.a(lib64_libmingwex_a-mingw_vfprintf.o)", "mingw-w64-runtime", ""},
		{mingw + "crt2.o", "mingw-w64-runtime", ""},
	}
	for _, c := range cases {
		if name, folder := toolLibrary(c.file); name != c.name || folder != c.folder {
			t.Errorf("%s: %s %q, want %s %q", c.file, name, folder, c.name, c.folder)
		}
	}
}

// testdata/zig-link.log is what the macOS build's CMake link step printed
// through its Zig wrapper with ZIG_VERBOSE_LINK=1 (Zig 0.11's linker keeps
// no map): the "zig ld" line names every archive the link read.
func TestZigLinkLine(t *testing.T) {
	log := readTestdata(t, "zig-link.log")
	got, err := parseZigLink(strings.NewReader(log), "/b/cli", "kovo")
	if err != nil {
		t.Fatal(err)
	}
	cache := "/work/wt-reltool/build-cache/zig/global/o/"
	want := []string{
		"/b/cli/CMakeFiles/kovo.dir/main.cpp.o",
		"/b/cli/libkovo_core.a",
		"/tmp/zc/deps/lib/libssl.a",
		cache + "221d5cdac3383e7f6b1eabe91bcc6a02/libc++.a",
		cache + "633945df0b1c2919226581cf2bb30d36/libc++abi.a",
		cache + "ec26e324ed60d634a4fee88a0d8944f6/libcompiler_rt.a",
		"lib:System",
		"lib:c",
	}
	if strings.Join(got, "\n") != strings.Join(want, "\n") {
		t.Errorf("the link read\n%s\nwant\n%s", strings.Join(got, "\n"), strings.Join(want, "\n"))
	}
	if _, err := parseZigLink(strings.NewReader(log), "/b/cli", "other"); err == nil {
		t.Error("a log without a link of the binary passed")
	}
}
