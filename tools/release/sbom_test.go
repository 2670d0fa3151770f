package main

import (
	"archive/tar"
	"bytes"
	"compress/gzip"
	"encoding/json"
	"os"
	"path/filepath"
	"strings"
	"testing"
)

const (
	libcCopyright = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n" +
		"Upstream-Name: GNU C Library\n\nFiles: *\nCopyright: 1991-2025 Free Software Foundation, Inc.\n" +
		"License: LGPL-2.1+\n On Debian systems, see /usr/share/common-licenses/LGPL-2.1.\n"
	gccCopyright = "This is the Debian prepackaged version of the GNU compiler collection.\n\n" +
		"GCC RUNTIME LIBRARY EXCEPTION\nVersion 3.1, 31 March 2009\n"
	jsonCopyright = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n\n" +
		"Files: *\nCopyright: 2015 THL A29 Limited\nLicense: Expat\n"
)

// fixture lays out a small release: a sysroot of three packages (one whose
// doc folder is a link to another's, as libstdc++-12-dev's is), a header
// package, the link trace of one binary and the binary itself.
func fixture(t *testing.T, linked ...string) config {
	t.Helper()
	root := t.TempDir()
	write := func(rel, text string) {
		t.Helper()
		file := filepath.Join(root, rel)
		if err := os.MkdirAll(filepath.Dir(file), 0o755); err != nil {
			t.Fatal(err)
		}
		if err := os.WriteFile(file, []byte(text), 0o644); err != nil {
			t.Fatal(err)
		}
	}
	sr := "build-sysroot/linux-amd64"
	write("release.lock", "linux-amd64 deb libc6-dev 2.41-12+deb13u6 amd64 trixie-security "+strings.Repeat("a", 64)+" pool/updates/main/g/glibc/libc6-dev_2.41-12+deb13u6_amd64.deb\n"+
		"headers deb rapidjson-dev 1.1.0+dfsg2-7.4 amd64 trixie "+strings.Repeat("c", 64)+" pool/main/r/rapidjson/rapidjson-dev_1.1.0+dfsg2-7.4_all.deb\n")
	write(sr+"/.packages", "libc6-dev 2.41-12+deb13u6 amd64 "+strings.Repeat("a", 64)+" trixie-security pool/updates/main/g/glibc/libc6-dev_2.41-12+deb13u6_amd64.deb\n"+
		"libstdc++-12-dev 12.4.0-5 amd64 "+strings.Repeat("b", 64)+" trixie pool/main/g/gcc-12/libstdc++-12-dev_12.4.0-5_amd64.deb\n"+
		"gcc-12-base 12.4.0-5 amd64 "+strings.Repeat("d", 64)+" trixie pool/main/g/gcc-12/gcc-12-base_12.4.0-5_amd64.deb\n"+
		"rapidjson-dev 1.1.0+dfsg2-7.4 amd64 "+strings.Repeat("c", 64)+" trixie pool/main/r/rapidjson/rapidjson-dev_1.1.0+dfsg2-7.4_all.deb\n")
	write(sr+"/.files/libc6-dev", "/usr/lib/x86_64-linux-gnu/libc.a\n/usr/share/doc/libc6-dev/copyright\n")
	write(sr+"/.files/libstdc++-12-dev", "/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a\n/usr/share/doc/libstdc++-12-dev\n")
	write(sr+"/.files/gcc-12-base", "/usr/share/doc/gcc-12-base/copyright\n")
	write(sr+"/.files/rapidjson-dev", "/usr/include/rapidjson/rapidjson.h\n/usr/share/doc/rapidjson-dev/copyright\n")
	write(sr+"/usr/lib/x86_64-linux-gnu/libc.a", "libc")
	write(sr+"/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a", "libstdc++")
	write(sr+"/usr/share/doc/libc6-dev/copyright", libcCopyright)
	write(sr+"/usr/share/doc/gcc-12-base/copyright", gccCopyright)
	write(sr+"/usr/share/doc/rapidjson-dev/copyright", jsonCopyright)
	if err := os.Symlink("gcc-12-base", filepath.Join(root, sr, "usr/share/doc/libstdc++-12-dev")); err != nil {
		t.Fatal(err)
	}
	write("common/LGPL-2.1", "GNU LESSER GENERAL PUBLIC LICENSE\nVersion 2.1, February 1999\n")
	write("build-release/CMakeFiles/kovo.dir/main.cpp.o", "object")
	write("dist/kovo-linux-amd64", "\x7fELF binary")
	if err := os.MkdirAll(filepath.Join(root, "dpkg"), 0o755); err != nil {
		t.Fatal(err)
	}
	var lines []string
	for _, l := range linked {
		lines = append(lines, strings.ReplaceAll(l, "ROOT", root))
	}
	write("build-release-inputs/kovo-linux-amd64.linked", strings.Join(lines, "\n")+"\n")
	cfg := config{root: root, dist: filepath.Join(root, "dist"), dpkgInfo: filepath.Join(root, "dpkg"),
		version: "1.2.3", commit: "0123abc", time: 1765000000}
	// The licence texts of the locked base-files package.
	cfg.commonLicences = func(names []string) (map[string]string, string, error) {
		texts := map[string]string{}
		for _, n := range names {
			data, err := os.ReadFile(filepath.Join(root, "common", n))
			if err != nil {
				return nil, "", err
			}
			texts[n] = string(data)
		}
		return texts, "Debian's base-files 13.8+deb13u8", nil
	}
	return withDefaults(cfg)
}

var traced = []string{
	"ROOT/build-release/CMakeFiles/kovo.dir/main.cpp.o",
	// CMake's archive of a target's objects, as MinGW's map names it.
	"ROOT/build-release/CMakeFiles/kovo.dir/objects.a(main.cpp.obj)",
	"ROOT/build-sysroot/linux-amd64/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a",
	"ROOT/build-sysroot/linux-amd64/usr/lib/gcc/x86_64-linux-gnu/12/../../../x86_64-linux-gnu/libc.a",
	"ROOT/build-sysroot/linux-amd64/usr/lib/x86_64-linux-gnu/libc.a(printf.o)",
}

// release writes the notices and the SBOM, as release.sh has the tool do.
func makeRelease(cfg config) error {
	if err := writeNotices(cfg, &bytes.Buffer{}); err != nil {
		return err
	}
	return writeSBOM(cfg, &bytes.Buffer{})
}

func generate(t *testing.T, cfg config) (notices string, sbom []byte) {
	t.Helper()
	if err := makeRelease(cfg); err != nil {
		t.Fatal(err)
	}
	n, err := os.ReadFile(filepath.Join(cfg.dist, "kovo-linux-amd64.notices.txt"))
	if err != nil {
		t.Fatal(err)
	}
	s, err := os.ReadFile(filepath.Join(cfg.dist, "sbom.cdx.json"))
	if err != nil {
		t.Fatal(err)
	}
	return string(n), s
}

func TestNoticesAndSBOMFollowTheLinkInputs(t *testing.T) {
	cfg := fixture(t, traced...)
	notices, sbom := generate(t, cfg)
	for _, want := range []string{
		"Third-party notices of kovo-linux-amd64 (kovo 1.2.3)",
		"Licence: LGPL-2.1-or-later\nFrom: /usr/share/doc/libc6-dev/copyright in libc6-dev_2.41-12+deb13u6_amd64.deb\n\nCopyright:\n  1991-2025 Free Software Foundation, Inc.\n",
		"Licence: MIT\nFrom: /usr/share/doc/rapidjson-dev/copyright in rapidjson-dev_1.1.0+dfsg2-7.4_all.deb\n\nCopyright:\n  2015 THL A29 Limited\n",
		gccCopyright,
		"/usr/share/doc/libstdc++-12-dev/copyright (a link to /usr/share/doc/gcc-12-base/copyright)",
		"https://snapshot.debian.org/package/glibc/2.41-12+deb13u6/",
		"https://snapshot.debian.org/package/gcc-12/12.4.0-5/",
		"commit (0123abc)",
		"The GNU C Library (libc6-dev, from glibc 2.41-12+deb13u6) is linked statically under the LGPL.",
		"/usr/share/common-licenses/LGPL-2.1 (Debian's base-files 13.8+deb13u8):\n\nGNU LESSER GENERAL PUBLIC LICENSE\nVersion 2.1",
	} {
		if !strings.Contains(notices, want) {
			t.Errorf("the notices lack %q", want)
		}
	}
	for _, not := range []string{"main.cpp.o", "KOVO_SYSROOT", "deb.debian.org"} {
		if strings.Contains(notices, not) {
			t.Errorf("the notices name %q", not)
		}
	}

	var doc struct {
		SerialNumber string
		Metadata     struct{ Timestamp string }
		Components   []map[string]any
		Dependencies []struct {
			Ref       string
			DependsOn []string
		}
	}
	if err := json.Unmarshal(sbom, &doc); err != nil {
		t.Fatal(err)
	}
	if doc.Metadata.Timestamp != "2025-12-06T05:46:40Z" {
		t.Errorf("time stamp %q", doc.Metadata.Timestamp)
	}
	libc := "pkg:deb/debian/libc6-dev@2.41-12%2Bdeb13u6?arch=amd64&distro=debian-13&upstream=glibc"
	wantDeps := []string{
		libc,
		"pkg:deb/debian/libstdc%2B%2B-12-dev@12.4.0-5?arch=amd64&distro=debian-13&upstream=gcc-12",
		"pkg:deb/debian/rapidjson-dev@1.1.0%2Bdfsg2-7.4?arch=all&distro=debian-13&upstream=rapidjson",
	}
	for _, d := range doc.Dependencies {
		if d.Ref == "binary:kovo-linux-amd64" && strings.Join(d.DependsOn, " ") != strings.Join(wantDeps, " ") {
			t.Errorf("the binary depends on\n%v, want\n%v", d.DependsOn, wantDeps)
		}
	}
	for _, c := range doc.Components {
		if c["bom-ref"] != libc {
			continue
		}
		got, _ := json.Marshal([]any{c["hashes"], c["licenses"], c["externalReferences"], c["supplier"], c["pedigree"]})
		want := `[[{"alg":"SHA-256","content":"` + strings.Repeat("a", 64) + `"}],[{"license":{"id":"LGPL-2.1-or-later"}}],` +
			`[{"type":"distribution","url":"https://deb.debian.org/debian-security/pool/updates/main/g/glibc/libc6-dev_2.41-12+deb13u6_amd64.deb"}],` +
			`{"name":"Debian"},{"ancestors":[{"name":"glibc","purl":"pkg:deb/debian/glibc@2.41-12%2Bdeb13u6?arch=source\u0026distro=debian-13","type":"library","version":"2.41-12+deb13u6"}]}]`
		if string(got) != want {
			t.Errorf("libc6-dev in the SBOM:\n%s, want\n%s", got, want)
		}
	}

	// The same inputs give the same bytes; the check finds nothing.
	again, sbomAgain := generate(t, cfg)
	if again != notices || !bytes.Equal(sbom, sbomAgain) {
		t.Error("a second run wrote different files")
	}
	w, _ := newWorld(cfg)
	if faults, err := w.check(); err != nil || len(faults) > 0 {
		t.Errorf("the check of a fresh release: %v %v", faults, err)
	}
}

func withDefaults(cfg config) config {
	cfg.inputs = filepath.Join(cfg.root, "build-release-inputs")
	cfg.sysroots = filepath.Join(cfg.root, "build-sysroot")
	cfg.lockFile = filepath.Join(cfg.root, "release.lock")
	return cfg
}

func TestCheckFindsADamagedRelease(t *testing.T) {
	libc := `"pkg:deb/debian/libc6-dev@2.41-12%2Bdeb13u6?arch=amd64&distro=debian-13&upstream=glibc"`
	cases := []struct {
		name, file, from, to, fault string
	}{
		{"a component left out", "sbom.cdx.json", "\"dependsOn\": [\n        " + libc + ",", "\"dependsOn\": [", "which the SBOM does not name as its dependency"},
		{"a wrong package hash", "sbom.cdx.json", strings.Repeat("a", 64), strings.Repeat("e", 64), "the SBOM gives pkg:deb/debian/libc6-dev"},
		{"a changed binary", "kovo-linux-amd64", "binary", "Binary", "kovo-linux-amd64: the SBOM gives SHA-256"},
		{"a copyright line left out", "kovo-linux-amd64.notices.txt", "  2015 THL A29 Limited\n", "", "its notices lack the copyright lines or licence of rapidjson-dev"},
		{"a licence changed", "kovo-linux-amd64.notices.txt", "Licence: LGPL-2.1-or-later\n", "Licence: MIT\n", "its notices lack the copyright lines or licence of libc6-dev"},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			cfg := fixture(t, traced...)
			generate(t, cfg)
			file := filepath.Join(cfg.dist, c.file)
			data, err := os.ReadFile(file)
			if err != nil || !bytes.Contains(data, []byte(c.from)) {
				t.Fatalf("%s lacks %q (%v)", c.file, c.from, err)
			}
			if err := os.WriteFile(file, bytes.Replace(data, []byte(c.from), []byte(c.to), 1), 0o644); err != nil {
				t.Fatal(err)
			}
			err = checkRelease(cfg, &bytes.Buffer{})
			if err == nil || !strings.Contains(err.Error(), c.fault) {
				t.Errorf("the check gave %v, want a fault %q", err, c.fault)
			}
		})
	}
}

func TestALinkedFileOfNoLockedInputFails(t *testing.T) {
	for _, stray := range []string{"/usr/lib/x86_64-linux-gnu/libssl.a", "ROOT/build-cares/lib/libcares.a"} {
		cfg := fixture(t, append([]string{stray}, traced...)...)
		err := makeRelease(cfg)
		if err == nil || !strings.Contains(err.Error(), strings.ReplaceAll(stray, "ROOT", cfg.root)) {
			t.Errorf("%s: got %v, want a failure naming it", stray, err)
		}
	}
}

func TestHeaderLibrariesFromTheDependencyFiles(t *testing.T) {
	rapidjson := "pkg:deb/debian/rapidjson-dev@1.1.0%2Bdfsg2-7.4?arch=all&distro=debian-13&upstream=rapidjson"
	cases := []struct {
		name, depfile string
		want          bool
		fault         string
	}{
		{"from the sysroot", "CMakeFiles/kovo.dir/main.cpp.o: ../cli/main.cpp \\\n ../build-sysroot/linux-amd64/usr/include/rapidjson/rapidjson.h\n", true, ""},
		{"not compiled in", "CMakeFiles/kovo.dir/main.cpp.o: ../cli/main.cpp \\\n ../build-sysroot/linux-amd64/usr/include/stdio.h\n", false, ""},
		{"from the build machine", "CMakeFiles/kovo.dir/main.cpp.o: ../cli/main.cpp /usr/include/rapidjson/rapidjson.h\n", false, "a header of rapidjson-dev from outside the locked sysroots"},
	}
	for _, c := range cases {
		t.Run(c.name, func(t *testing.T) {
			cfg := fixture(t, traced...)
			if err := os.WriteFile(filepath.Join(cfg.root, "build-release/CMakeFiles/kovo.dir/main.cpp.o.d"), []byte(c.depfile), 0o644); err != nil {
				t.Fatal(err)
			}
			w, err := newWorld(cfg)
			if err != nil {
				t.Fatal(err)
			}
			comps, err := w.components("kovo-linux-amd64")
			if c.fault != "" {
				if err == nil || !strings.Contains(err.Error(), c.fault) {
					t.Errorf("got %v, want a fault %q", err, c.fault)
				}
				return
			}
			if err != nil {
				t.Fatal(err)
			}
			got := false
			for _, comp := range comps {
				got = got || comp.Ref == rapidjson
			}
			if got != c.want {
				t.Errorf("rapidjson-dev among the components: %v, want %v", got, c.want)
			}
		})
	}
}

func TestMacOSInputsFromTheSourcesAndZig(t *testing.T) {
	cfg := fixture(t, traced...)
	// A source archive with its licence at the top, and an unpacked Zig.
	var archive bytes.Buffer
	gz := gzip.NewWriter(&archive)
	tw := tar.NewWriter(gz)
	for name, text := range map[string]string{
		"openssl-3.0.22/README.md":   "OpenSSL",
		"openssl-3.0.22/LICENSE.txt": "                                 Apache License\n                           Version 2.0, January 2004\n",
	} {
		if err := tw.WriteHeader(&tar.Header{Name: name, Mode: 0o644, Size: int64(len(text)), Typeflag: tar.TypeReg}); err != nil {
			t.Fatal(err)
		}
		tw.Write([]byte(text))
	}
	tw.Close()
	gz.Close()
	cfg.sources = map[string]string{"openssl": filepath.Join(cfg.root, "openssl_3.0.22.orig.tar.gz")}
	cfg.zigRoot = filepath.Join(cfg.root, "zig")
	llvm := "The LLVM Project is under the Apache License v2.0 with LLVM Exceptions:\n"
	for file, text := range map[string]string{
		cfg.sources["openssl"]: archive.String(),
		filepath.Join(cfg.zigRoot, "lib/zig/libcxx/LICENSE.TXT"): llvm,
		filepath.Join(cfg.dist, "kovo-darwin-universal"):         "Mach-O",
	} {
		os.MkdirAll(filepath.Dir(file), 0o755)
		if err := os.WriteFile(file, []byte(text), 0o644); err != nil {
			t.Fatal(err)
		}
	}
	lock, _ := os.ReadFile(filepath.Join(cfg.root, "release.lock"))
	lock = append(lock, []byte("macos src openssl 3.0.22-1~deb12u2 - bookworm-security "+strings.Repeat("f", 64)+" pool/updates/main/o/openssl/openssl_3.0.22.orig.tar.gz\n"+
		"toolchain file zig 0.11.0 amd64 - "+strings.Repeat("9", 64)+" zig-0.11.0-x86_64-linux-llvm16.tar.xz\n")...)
	os.WriteFile(filepath.Join(cfg.root, "release.lock"), lock, 0o644)
	linked := filepath.Join(cfg.root, "build-release-inputs/kovo-darwin-universal.linked")
	// As kovo-release linked -zig records Zig's link line.
	os.WriteFile(linked, []byte(cfg.root+"/build-macos/deps/x86_64/lib/libssl.a\n/cache/zig/global/o/8e98/libc++.a\n"+
		"/cache/zig/global/o/ec26/libcompiler_rt.a\nlib:System\nlib:c\n"), 0o644)

	if err := makeRelease(cfg); err != nil {
		t.Fatal(err)
	}
	notices, _ := os.ReadFile(filepath.Join(cfg.dist, "kovo-darwin-universal.notices.txt"))
	for _, want := range []string{
		"openssl 3.0.22\n--------------\nOrigin: the upstream source archive openssl_3.0.22.orig.tar.gz (as Debian's openssl 3.0.22-1~deb12u2 carries it, without Debian's patches)",
		"Licence: Apache-2.0\nFrom: openssl-3.0.22/LICENSE.txt in openssl_3.0.22.orig.tar.gz\n\n                                 Apache License",
		"Licence: Apache-2.0 WITH LLVM-exception\nFrom: lib/zig/libcxx/LICENSE.TXT in zig-0.11.0-x86_64-linux-llvm16.tar.xz\n\n" + llvm,
		"zig-compiler-rt 0.11.0\n----------------------\nOrigin: compiler-rt of Zig 0.11.0",
		"ships no licence file of Zig itself",
	} {
		if !strings.Contains(string(notices), want) {
			t.Errorf("the macOS notices lack %q", want)
		}
	}
	if err := checkRelease(cfg, &bytes.Buffer{}); err != nil {
		t.Errorf("the check of a fresh release: %v", err)
	}
	// Built without Debian's patches: an upstream component, by its archive's hash.
	sbom, _ := os.ReadFile(filepath.Join(cfg.dist, "sbom.cdx.json"))
	upstream := `"purl": "pkg:generic/openssl@3.0.22?checksum=sha256:` + strings.Repeat("f", 64) + `&download_url=https%3A%2F%2Fdeb.debian.org`
	if !strings.Contains(string(sbom), upstream) || strings.Contains(string(sbom), "pkg:deb/debian/openssl") {
		t.Errorf("the SBOM does not label the upstream source as such:\n%s", sbom)
	}

	os.WriteFile(linked, []byte("zig:libc++\n"+cfg.root+"/build-macos/libfoo.a\n"), 0o644)
	if err := makeRelease(cfg); err == nil || !strings.Contains(err.Error(), "libfoo.a") {
		t.Errorf("an archive of no locked input: %v", err)
	}
}
