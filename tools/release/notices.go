package main

import (
	"fmt"
	"strings"
)

func rule(title string, ch string) string {
	return title + "\n" + strings.Repeat(ch, len([]rune(title))) + "\n"
}

// notices: the copyright lines and licences of everything in one binary,
// each licence text once.
func (w *world) notices(bin string, comps []*component) (string, error) {
	var b strings.Builder
	b.WriteString(rule(fmt.Sprintf("Third-party notices of %s (kovo %s)", bin, w.cfg.version), "="))
	fmt.Fprintf(&b, "\nkovo is licensed under the Apache License 2.0 (the files LICENSE and NOTICE of its\n"+
		"source). %s also holds the following third-party components, compiled or\n"+
		"linked into it statically. For each: where it came from, the licence of the files of it\n"+
		"that are compiled in, and their copyright lines; the licence texts follow once each.\n"+
		"sbom.cdx.json beside this file lists the same components in CycloneDX form.\n\n", bin)
	for _, c := range comps {
		fmt.Fprintf(&b, "  %-24s %-36s %s\n", c.Name, c.Version, licenceSummary(c.Licence.Licences))
	}

	var copyleftParts []*component
	for _, c := range comps {
		if copyleft(c.Licence.Licences) && c.Source != "" {
			copyleftParts = append(copyleftParts, c)
		}
	}
	if len(copyleftParts) > 0 {
		b.WriteString("\n" + rule("Source code of the LGPL and GPL parts, and relinking", "-"))
		b.WriteString("\nThese components are under the GNU Lesser General Public License or the GNU General\n" +
			"Public License with an exception for linking (GCC's Runtime Library Exception).\n")
		for _, c := range copyleftParts {
			if c.Source == "glibc" {
				fmt.Fprintf(&b, "The GNU C Library (%s, from glibc %s) is linked statically under the LGPL.\n", c.Name, c.SourceVersion)
			}
		}
		b.WriteString("The exact source of each, of the version in this binary, is Debian's source package,\n" +
			"kept for good by snapshot.debian.org:\n\n")
		for _, c := range copyleftParts {
			fmt.Fprintf(&b, "  %s: source package %s %s\n    %s\n", c.Name, c.Source, c.SourceVersion, c.SourceURL)
		}
		commit := w.cfg.commit
		if commit == "" {
			commit = "of this release"
		}
		fmt.Fprintf(&b, "\nTo relink this binary, with these libraries or changed ones: take kovo's complete source\n"+
			"at the release's commit (%s) and run scripts/release.sh. It builds this\n"+
			"binary again from exactly the files release.lock names, each checked by its SHA-256,\n"+
			"taken from the cache (~/.cache/kovo/inputs) or from Debian's archive while it serves them;\n"+
			"once it no longer does, the same files are at snapshot.debian.org under the versions above.\n"+
			"To link a changed C library (or any other library above), give its package in\n"+
			"release.lock (its version, SHA-256 and file) and run scripts/release.sh again.\n", commit)
	}

	var common []string
	shown := map[string]string{}
	for _, c := range comps {
		b.WriteString("\n" + rule(fmt.Sprintf("%s %s", c.Name, c.Version), "-"))
		fmt.Fprintf(&b, "Origin: %s\n", c.Origin)
		fmt.Fprintf(&b, "Licence: %s", licenceSummary(c.Licence.Licences))
		if c.Licence.Given != "" {
			fmt.Fprintf(&b, " (the copyright file gives: %s)", c.Licence.Given)
		}
		fmt.Fprintf(&b, "\nFrom: %s\n", c.TextFrom)
		if len(c.Licence.Copyright) > 0 {
			b.WriteString("\nCopyright:\n")
			for _, line := range c.Licence.Copyright {
				b.WriteString("  " + line + "\n")
			}
		}
		if text := strings.TrimRight(c.Licence.Text, "\n"); text != "" {
			if first, ok := shown[text]; ok {
				fmt.Fprintf(&b, "\nLicence text: as for %s above.\n", first)
			} else {
				shown[text] = c.Name
				b.WriteString("\n" + text + "\n")
			}
		}
		common = append(common, c.Licence.Common...)
	}
	texts, err := w.commonTexts(common)
	if err != nil {
		return "", err
	}
	if texts != "" {
		b.WriteString("\n" + rule("Licence texts the copyright files above refer to", "-"))
		b.WriteString(texts)
	}
	return b.String(), nil
}

func licenceSummary(ls []licence) string {
	var parts []string
	for _, l := range ls {
		parts = append(parts, l.String())
	}
	return strings.Join(parts, "; ")
}

// commonTexts: the texts of /usr/share/common-licenses named, each once,
// from the locked base-files package (never the build machine's own).
func (w *world) commonTexts(names []string) (string, error) {
	seen := map[string]bool{}
	var list []string
	for _, n := range names {
		if !seen[n] {
			seen[n] = true
			list = append(list, n)
		}
	}
	if len(list) == 0 {
		return "", nil
	}
	texts, from, err := w.cfg.commonLicences(list)
	if err != nil {
		return "", err
	}
	var b strings.Builder
	printed := map[string]string{}
	for _, n := range sortedKeys(texts) {
		if first, ok := printed[texts[n]]; ok {
			fmt.Fprintf(&b, "\n/usr/share/common-licenses/%s: the same text as %s above.\n", n, first)
			continue
		}
		printed[texts[n]] = n
		fmt.Fprintf(&b, "\n/usr/share/common-licenses/%s (%s):\n\n%s", n, from, texts[n])
		if !strings.HasSuffix(texts[n], "\n") {
			b.WriteString("\n")
		}
	}
	return b.String(), nil
}
