package main

import (
	"path"
	"regexp"
	"sort"
	"strings"
)

// licence is one entry of a component's licences in the SBOM: an SPDX
// identifier or expression where the source names one cleanly, else the
// name it gives.
type licence struct {
	ID, Name, Expression string
}

func (l licence) String() string { return l.ID + l.Expression + l.Name }

// debianToSPDX maps the short names of Debian's machine-readable copyright
// files (lower case) to SPDX identifiers.
var debianToSPDX = map[string]string{
	"apache-2.0":                    "Apache-2.0",
	"artistic":                      "Artistic-1.0-Perl",
	"bsd-2-clause":                  "BSD-2-Clause",
	"bsd-3-clause":                  "BSD-3-Clause",
	"bsl-1.0":                       "BSL-1.0",
	"boost-1.0":                     "BSL-1.0",
	"expat":                         "MIT",
	"mit":                           "MIT",
	"x11":                           "X11",
	"isc":                           "ISC",
	"zlib":                          "Zlib",
	"zpl-2.1":                       "ZPL-2.1",
	"fsfap":                         "FSFAP",
	"fsful":                         "FSFUL",
	"fsfullr":                       "FSFULLR",
	"gpl-1+":                        "GPL-1.0-or-later",
	"gpl-2":                         "GPL-2.0-only",
	"gpl-2+":                        "GPL-2.0-or-later",
	"gpl-3":                         "GPL-3.0-only",
	"gpl-3+":                        "GPL-3.0-or-later",
	"lgpl-2":                        "LGPL-2.0-only",
	"lgpl-2+":                       "LGPL-2.0-or-later",
	"lgpl-2.1":                      "LGPL-2.1-only",
	"lgpl-2.1+":                     "LGPL-2.1-or-later",
	"lgpl-3":                        "LGPL-3.0-only",
	"lgpl-3+":                       "LGPL-3.0-or-later",
	"unicode-dfs-2016":              "Unicode-DFS-2016",
	"public-domain":                 "LicenseRef-public-domain",
	"gpl-2+ with libtool exception": "GPL-2.0-or-later WITH Libtool-exception",
}

// textLicences recognise a licence text that is not a machine-readable
// copyright file (upstream LICENSE files, GCC's copyright), first match wins.
var textLicences = []struct {
	all  []string
	spdx string
}{
	{[]string{"GCC RUNTIME LIBRARY EXCEPTION"}, "GPL-3.0-or-later WITH GCC-exception-3.1"},
	{[]string{"Apache License v2.0 with LLVM Exceptions"}, "Apache-2.0 WITH LLVM-exception"},
	{[]string{"Apache License", "Version 2.0"}, "Apache-2.0"},
	{[]string{"This software is provided 'as-is'", "Permission is granted to anyone to use this software for any purpose"}, "Zlib"},
	{[]string{"Permission is hereby granted, free of charge"}, "MIT"},
}

var dep5Format = regexp.MustCompile(`(?m)\AFormat:\s*\S*copyright-format`)

// stanza is one paragraph of a machine-readable copyright file.
type stanza struct {
	Files     []string
	Copyright []string
	License   string // the short name (first line)
	Text      string // the licence text under it, if any
	Raw       string
}

// parseDep5 splits a machine-readable copyright file into its paragraphs;
// nil when the file is not one.
func parseDep5(text string) []stanza {
	if !dep5Format.MatchString(text) {
		return nil
	}
	var out []stanza
	for _, para := range regexp.MustCompile(`\n[ \t]*\n`).Split(strings.ReplaceAll(text, "\r", ""), -1) {
		var s stanza
		s.Raw = strings.Trim(para, "\n")
		field := ""
		for _, line := range strings.Split(para, "\n") {
			if line == "" {
				continue
			}
			if line[0] == ' ' || line[0] == '\t' {
				v := strings.TrimSpace(line)
				switch field {
				case "files":
					s.Files = append(s.Files, strings.Fields(v)...)
				case "copyright":
					s.Copyright = append(s.Copyright, v)
				case "license":
					if v == "." {
						v = ""
					}
					s.Text += v + "\n"
				}
				continue
			}
			k, v, _ := strings.Cut(line, ":")
			field = strings.ToLower(k)
			v = strings.TrimSpace(v)
			switch field {
			case "files":
				s.Files = append(s.Files, strings.Fields(v)...)
			case "copyright":
				if v != "" {
					s.Copyright = append(s.Copyright, v)
				}
			case "license":
				s.License = v
			}
		}
		out = append(out, s)
	}
	return out
}

// mainStanza: the stanza whose Files patterns cover the library's own
// sources. Debian's copyright files give the code of a package in the
// stanza of "*" and list the build system, tests, tools and bundled
// parts that are not compiled into the library in stanzas of their own;
// where a library is built from a sub-folder of its source (winpthreads
// of mingw-w64), the stanza of that folder.
func mainStanza(stanzas []stanza, folder string) *stanza {
	want := "*"
	if folder != "" {
		want = folder + "/*"
	}
	for i := range stanzas {
		for _, f := range stanzas[i].Files {
			if f == want {
				return &stanzas[i]
			}
		}
	}
	return nil
}

// licenceText: the text of the licence short name, from the stanza itself
// or from the file's stand-alone License paragraph of that name.
func licenceText(stanzas []stanza, s *stanza, name string) string {
	if strings.TrimSpace(s.Text) != "" && strings.EqualFold(s.License, name) {
		return s.Text
	}
	for _, p := range stanzas {
		if len(p.Files) == 0 && strings.EqualFold(p.License, name) && strings.TrimSpace(p.Text) != "" {
			return p.Text
		}
	}
	return ""
}

var permissive = map[string]bool{"MIT": true, "X11": true, "BSD-2-Clause": true, "BSD-3-Clause": true, "Zlib": true, "Apache-2.0": true, "ISC": true, "BSL-1.0": true}

// chooseLicence turns the short name of a stanza into an SPDX expression;
// of a choice ("BSD-3-clause or GPL-2") it takes the first permissive
// licence, which the recipient may take as the plugin does.
func chooseLicence(field string) (string, bool) {
	lower := strings.ToLower(strings.TrimSpace(field))
	if id, ok := debianToSPDX[lower]; ok {
		return id, true
	}
	if strings.Contains(lower, " or ") && !strings.Contains(lower, " and ") {
		for _, part := range strings.Split(lower, " or ") {
			if id, ok := debianToSPDX[strings.TrimSpace(part)]; ok && permissive[id] {
				return id, true
			}
		}
	}
	return spdxExpression(field)
}

var operators = regexp.MustCompile(`\s+(and|or)\s+`)

// spdxExpression turns a Debian License field ("GPL-2 or BSD-2-clause")
// into an SPDX expression when each of its names maps.
func spdxExpression(field string) (string, bool) {
	lower := strings.ToLower(field)
	if id, ok := debianToSPDX[lower]; ok {
		return id, true
	}
	ops := operators.FindAllStringSubmatch(lower, -1)
	names := operators.Split(lower, -1)
	var out strings.Builder
	for i, n := range names {
		id, ok := debianToSPDX[strings.TrimSpace(n)]
		if !ok {
			return field, false
		}
		if i > 0 {
			out.WriteString(" " + strings.ToUpper(ops[i-1][1]) + " ")
		}
		out.WriteString(id)
	}
	return out.String(), true
}

func spdxLicence(expr string) licence {
	if strings.Contains(expr, " ") {
		return licence{Expression: expr}
	}
	return licence{ID: expr}
}

// compiledIn is what a component's notices quote and its SBOM entry names:
// the licence of the files compiled in, their copyright lines, and the
// licence's text where the copyright file gives it.
type compiledIn struct {
	Licences  []licence
	Copyright []string
	Given     string // the licence as the file names it, when a choice was made
	Text      string // the licence text under it, or the whole file when it is not machine-readable
	Common    []string
}

// licenceOf reads a copyright or licence file: from a machine-readable
// Debian copyright file the stanza of the compiled sources (folder "" for
// the whole package), else the licence its text is recognised as.
func licenceOf(text, folder, fallback string) compiledIn {
	stanzas := parseDep5(text)
	if stanzas != nil {
		if s := mainStanza(stanzas, folder); s != nil && s.License != "" {
			id, ok := chooseLicence(s.License)
			out := compiledIn{Copyright: append([]string(nil), s.Copyright...)}
			// The files of the library's own folders that Debian lists in
			// stanzas of their own under the same licence: their copyright
			// lines too.
			seen := map[string]bool{}
			for _, c := range out.Copyright {
				seen[c] = true
			}
			for _, p := range stanzas {
				if p.License != s.License || !underFolders(p.Files, compiledFolders[sourceOf(text)]) {
					continue
				}
				for _, c := range p.Copyright {
					if !seen[c] {
						seen[c] = true
						out.Copyright = append(out.Copyright, c)
					}
				}
			}
			if ok {
				out.Licences = []licence{spdxLicence(id)}
			} else {
				out.Licences = []licence{{Name: s.License}}
			}
			if ok && strings.Contains(strings.ToLower(s.License), " or ") && !strings.Contains(id, " OR ") {
				out.Given = s.License // the choice taken
			}
			// The text of each licence the field names (of a choice, the one taken).
			for _, name := range operators.Split(s.License, -1) {
				name = strings.TrimSpace(name)
				if mapped, known := debianToSPDX[strings.ToLower(name)]; out.Given != "" && ok && known && mapped != id {
					continue
				}
				if t := licenceText(stanzas, s, name); t != "" {
					out.Text += name + ":\n" + t
				}
			}
			out.Common = commonLicences(out.Text)
			return out
		}
	}
	if excerpt, ok := gccRuntimeExcerpt(text); ok {
		return compiledIn{Licences: []licence{spdxLicence("GPL-3.0-or-later WITH GCC-exception-3.1")}, Text: excerpt, Common: commonLicences(excerpt)}
	}
	for _, t := range textLicences {
		found := true
		for _, s := range t.all {
			found = found && strings.Contains(text, s)
		}
		if found {
			return compiledIn{Licences: []licence{spdxLicence(t.spdx)}, Text: text, Common: commonLicences(text)}
		}
	}
	return compiledIn{Licences: []licence{{Name: fallback}}, Text: text, Common: commonLicences(text)}
}

// copyleft reports whether the licences name the LGPL or the GPL (with or
// without an exception): parts whose exact source a binary copy points to.
func copyleft(ls []licence) bool {
	for _, l := range ls {
		if strings.Contains(strings.ToUpper(l.String()), "GPL") {
			return true
		}
	}
	return false
}

var commonLicence = regexp.MustCompile(`/usr/share/common-licenses/([A-Za-z0-9][A-Za-z0-9.+_-]*[A-Za-z0-9+])`)

// commonLicences names the files of /usr/share/common-licenses a text
// refers to, each once, sorted.
func commonLicences(text string) []string {
	seen := map[string]bool{}
	var out []string
	for _, m := range commonLicence.FindAllStringSubmatch(text, -1) {
		n := path.Base(m[1])
		if !seen[n] {
			seen[n] = true
			out = append(out, n)
		}
	}
	sort.Strings(out)
	return out
}

// gccRuntimeExcerpt: of GCC's copyright file (one text for the whole
// compiler collection), what covers the runtime libraries a program links
// (libgcc, libstdc++): GCC's copyright and licence, the list of runtime
// libraries under the GCC Runtime Library Exception, and the exception.
func gccRuntimeExcerpt(text string) (string, bool) {
	start := strings.Index(text, "GCC is Copyright")
	exception := strings.Index(text, "GCC RUNTIME LIBRARY EXCEPTION")
	const last = "requirements of the license of GCC."
	end := strings.Index(text, last)
	if start < 0 || exception < start || end < exception {
		return "", false
	}
	head := text[start:exception]
	if i := strings.Index(head, "\nThe libbacktrace library"); i >= 0 {
		head = head[:i]
	}
	return strings.TrimRight(head, "\n") + "\n\n" + text[exception:end+len(last)] + "\n", true
}

// compiledFolders: the folders of a source package (by its Upstream-Name)
// whose files are compiled into the library, where Debian gives some of
// them stanzas of their own.
var compiledFolders = map[string][]string{
	"c-ares": {"src/lib", "include"},
}

var upstreamName = regexp.MustCompile(`(?m)^Upstream-Name:\s*(\S+)`)

func sourceOf(text string) string {
	if m := upstreamName.FindStringSubmatch(text); m != nil {
		return m[1]
	}
	return ""
}

// underFolders: every pattern of a stanza names sources (C files, headers,
// whole folders; not the build system's files) in one of the folders.
func underFolders(patterns, folders []string) bool {
	if len(patterns) == 0 || len(folders) == 0 {
		return false
	}
	for _, p := range patterns {
		if !strings.HasSuffix(p, ".c") && !strings.HasSuffix(p, ".h") && !strings.HasSuffix(p, "/*") {
			return false
		}
		in := false
		for _, f := range folders {
			in = in || strings.HasPrefix(p, f+"/")
		}
		if !in {
			return false
		}
	}
	return true
}
