package main

import (
	"compress/gzip"
	"io"
	"os"
	"path/filepath"
	"strings"
	"testing"
)

// readTestdata reads a fixture, gunzipped when its name ends in .gz.
func readTestdata(t *testing.T, name string) string {
	t.Helper()
	f, err := os.Open(filepath.Join("testdata", name))
	if err != nil {
		t.Fatal(err)
	}
	defer f.Close()
	var r io.Reader = f
	if strings.HasSuffix(name, ".gz") {
		gz, err := gzip.NewReader(f)
		if err != nil {
			t.Fatal(err)
		}
		r = gz
	}
	data, err := io.ReadAll(r)
	if err != nil {
		t.Fatal(err)
	}
	return string(data)
}

// The copyright files are those of the locked packages (testdata/copyright:
// libssl-dev 3.5.10-1~deb13u1, libzstd-dev 1.5.7+dfsg-1+deb13u1,
// libc-ares-dev 1.34.9-1~deb13u1, libc6-dev 2.41-12+deb13u6,
// libboost1.81-dev 1.81.0-5+deb12u1, gcc-12-base 12.4.0-5, zlib1g-dev
// 1:1.3.dfsg+really1.3.1-1+deb13u1, mingw-w64-x86-64-dev 10.0.0-3). Each
// has stanzas for its build system, tests and tools under other licences
// (GPL among them), which are not compiled in and must not be named.
func TestLicenceOfTheFilesCompiledIn(t *testing.T) {
	cases := []struct {
		file, folder, want string
		copyright          string // a copyright line of the compiled files
		absent             string // a copyright line of a part not compiled in
	}{
		{"openssl", "", "Apache-2.0", "1995-2020, The OpenSSL Project Authors", "Mark Jason Dominus"},
		{"libzstd", "", "BSD-3-Clause", "Meta Platforms, Inc. and affiliates", "Yuta Mori"},
		{"c-ares", "", "MIT", "1998, Massachusetts Institute of Technology", "Free Software Foundation"},
		{"glibc", "", "LGPL-2.1-or-later", "Free Software Foundation", "Carnegie Mellon"},
		{"boost.gz", "", "BSL-1.0", "", ""},
		{"zlib", "", "Zlib", "Jean-loup Gailly and Mark Adler", ""},
		{"gcc-12", "", "GPL-3.0-or-later WITH GCC-exception-3.1", "", ""},
		{"mingw-w64", "", "ZPL-2.1", "", ""},
		{"mingw-w64", "mingw-w64-libraries/winpthreads", "MIT", "", ""},
	}
	for _, c := range cases {
		t.Run(c.file+" "+c.folder, func(t *testing.T) {
			got := licenceOf(readTestdata(t, "copyright/"+c.file), c.folder, "?")
			if s := licenceSummary(got.Licences); s != c.want {
				t.Errorf("licence %q, want %q", s, c.want)
			}
			copyright := strings.Join(got.Copyright, "\n")
			if c.copyright != "" && !strings.Contains(copyright, c.copyright) {
				t.Errorf("the copyright lines lack %q:\n%s", c.copyright, copyright)
			}
			if c.absent != "" && strings.Contains(copyright, c.absent) {
				t.Errorf("the copyright lines name %q, of a part not compiled in", c.absent)
			}
		})
	}
}

func TestDebianLicenceNames(t *testing.T) {
	cases := []struct {
		field, want string
		clean       bool
	}{
		{"Expat", "MIT", true},
		{"LGPL-2.1+", "LGPL-2.1-or-later", true},
		{"BSD-3-clause or GPL-2", "BSD-3-Clause", true},
		{"GPL-2 or BSD-2-clause", "BSD-2-Clause", true},
		{"GPL-2 or GPL-3", "GPL-2.0-only OR GPL-3.0-only", true},
		{"BSD-3-clause-Berkeley and LGPL-2.1+", "BSD-3-clause-Berkeley and LGPL-2.1+", false},
	}
	for _, c := range cases {
		got, clean := chooseLicence(c.field)
		if got != c.want || clean != c.clean {
			t.Errorf("%q: %q %v, want %q %v", c.field, got, clean, c.want, c.clean)
		}
	}
}
