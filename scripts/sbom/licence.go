package main

import (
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

// debianToSPDX maps the short names of Debian's machine-readable copyright
// files (lower case) to SPDX identifiers.
var debianToSPDX = map[string]string{
	"apache-2.0":                    "Apache-2.0",
	"apsl-2.0":                      "APSL-2.0",
	"artistic":                      "Artistic-1.0-Perl",
	"bsd-2-clause":                  "BSD-2-Clause",
	"bsd-3-clause":                  "BSD-3-Clause",
	"bsl-1.0":                       "BSL-1.0",
	"expat":                         "MIT",
	"mit":                           "MIT",
	"fsfap":                         "FSFAP",
	"fsful":                         "FSFUL",
	"fsfullr":                       "FSFULLR",
	"gpl-1+":                        "GPL-1.0-or-later",
	"gpl-2":                         "GPL-2.0-only",
	"gpl-2+":                        "GPL-2.0-or-later",
	"gpl-3":                         "GPL-3.0-only",
	"gpl-3+":                        "GPL-3.0-or-later",
	"isc":                           "ISC",
	"lgpl-2":                        "LGPL-2.0-only",
	"lgpl-2+":                       "LGPL-2.0-or-later",
	"lgpl-2.1":                      "LGPL-2.1-only",
	"lgpl-2.1+":                     "LGPL-2.1-or-later",
	"lgpl-3":                        "LGPL-3.0-only",
	"lgpl-3+":                       "LGPL-3.0-or-later",
	"unicode-dfs-2016":              "Unicode-DFS-2016",
	"x11":                           "X11",
	"zlib":                          "Zlib",
	"zpl-2.1":                       "ZPL-2.1",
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

// licencesOf derives a component's licences from its licence text.
func licencesOf(text, fallback string) []licence {
	if dep5Format.MatchString(text) {
		if l := dep5Licences(text); len(l) > 0 {
			return l
		}
	}
	for _, t := range textLicences {
		found := true
		for _, s := range t.all {
			found = found && strings.Contains(text, s)
		}
		if found {
			return []licence{spdxLicence(t.spdx)}
		}
	}
	return []licence{{Name: fallback}}
}

func spdxLicence(expr string) licence {
	if strings.Contains(expr, " ") {
		return licence{Expression: expr}
	}
	return licence{ID: expr}
}

// dep5Licences: the distinct License fields of a machine-readable copyright
// file; one SPDX expression when every name maps, else one entry per field.
func dep5Licences(text string) []licence {
	seen := map[string]bool{}
	var fields []string
	for _, line := range strings.Split(text, "\n") {
		if !strings.HasPrefix(line, "License:") {
			continue
		}
		field := strings.TrimSpace(strings.TrimPrefix(line, "License:"))
		if field != "" && !seen[field] {
			seen[field] = true
			fields = append(fields, field)
		}
	}
	sort.Strings(fields)
	var exprs []string
	clean := true
	for _, f := range fields {
		e, ok := spdxExpression(f)
		clean = clean && ok
		exprs = append(exprs, e)
	}
	if clean {
		if len(exprs) == 1 {
			return []licence{spdxLicence(exprs[0])}
		}
		seenExpr := map[string]bool{}
		var parts []string
		for _, e := range exprs {
			if strings.Contains(e, " AND ") || strings.Contains(e, " OR ") {
				e = "(" + e + ")"
			}
			if !seenExpr[e] {
				seenExpr[e] = true
				parts = append(parts, e)
			}
		}
		if len(parts) == 1 {
			return []licence{spdxLicence(strings.Trim(parts[0], "()"))}
		}
		return []licence{{Expression: strings.Join(parts, " AND ")}}
	}
	var out []licence
	seenEntry := map[licence]bool{}
	for i, f := range fields {
		l := licence{Name: f}
		if e, ok := spdxExpression(f); ok && !strings.Contains(exprs[i], " ") {
			l = licence{ID: e}
		}
		if !seenEntry[l] {
			seenEntry[l] = true
			out = append(out, l)
		}
	}
	return out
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

// copyleft reports whether the licences name the LGPL or the GPL (with or
// without an exception): parts whose exact source a binary copy points to.
func copyleft(ls []licence) bool {
	for _, l := range ls {
		s := strings.ToUpper(l.ID + " " + l.Name + " " + l.Expression)
		if strings.Contains(s, "GPL") {
			return true
		}
	}
	return false
}

var commonLicence = regexp.MustCompile(`/usr/share/common-licenses/([A-Za-z0-9][A-Za-z0-9.+_-]*[A-Za-z0-9+])`)

// commonLicences names the files of /usr/share/common-licenses a text
// refers to.
func commonLicences(text string) []string {
	var out []string
	for _, m := range commonLicence.FindAllStringSubmatch(text, -1) {
		out = append(out, m[1])
	}
	return out
}
