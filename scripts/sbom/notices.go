package main

import (
	"fmt"
	"os"
	"os/exec"
	"path/filepath"
	"sort"
	"strings"
)

func rule(title string, ch string) string {
	return title + "\n" + strings.Repeat(ch, len([]rune(title))) + "\n"
}

// notices: the licence texts and notices of everything in one binary.
func (w *world) notices(bin string, comps []*component) string {
	var b strings.Builder
	b.WriteString(rule(fmt.Sprintf("Third-party notices of %s (kovo %s)", bin, w.cfg.version), "="))
	fmt.Fprintf(&b, "\nkovo is licensed under the Apache License 2.0 (the files LICENSE and NOTICE of its\n"+
		"source). %s also holds the following third-party components, compiled or\n"+
		"linked into it statically. For each: where it came from, then its copyright and licence\n"+
		"text as its package or archive ships it. sbom.cdx.json beside this file lists the same\n"+
		"components in CycloneDX form.\n\n", bin)
	for _, c := range comps {
		fmt.Fprintf(&b, "  %s %s\n", c.Name, c.Version)
	}

	var copyleftParts []*component
	for _, c := range comps {
		if copyleft(c.Licences) && c.SourceURL != "" {
			copyleftParts = append(copyleftParts, c)
		}
	}
	if len(copyleftParts) > 0 {
		b.WriteString("\n" + rule("Source code of the LGPL and GPL parts, and relinking", "-"))
		b.WriteString("\nThese components are under the GNU Lesser General Public License or the GNU General\n" +
			"Public License (with an exception for linking, such as GCC's Runtime Library Exception).\n")
		for _, c := range copyleftParts {
			if c.Source == "glibc" {
				fmt.Fprintf(&b, "The GNU C Library (%s, from glibc %s) is linked statically under the LGPL.\n", c.Name, c.SourceVersion)
			}
		}
		b.WriteString("The exact source of each, of the version in this binary, is Debian's source package:\n\n")
		for _, c := range copyleftParts {
			fmt.Fprintf(&b, "  %s: source package %s %s\n    %s\n", c.Name, c.Source, c.SourceVersion, c.SourceURL)
			if !strings.HasPrefix(c.SourceURL, "https://snapshot.") && c.Source != "" {
				fmt.Fprintf(&b, "    kept for good at %s\n", snapshotURL(c.Source, c.SourceVersion))
			}
		}
		commit := w.cfg.commit
		if commit == "" {
			commit = "of this release"
		}
		fmt.Fprintf(&b, "\nTo relink this binary, with these libraries or changed ones: take kovo's complete source\n"+
			"at the release's commit (%s) and run scripts/release.sh, which builds\n"+
			"this binary again from exactly the inputs release.lock names (each checked by its\n"+
			"SHA-256). To link a different or changed C library (or any other library above), change\n"+
			"its entry in release.lock (or name a sysroot to link from in KOVO_SYSROOT) and run\n"+
			"scripts/release.sh again.\n", commit)
	}

	var common []string
	for _, c := range comps {
		b.WriteString("\n" + rule(fmt.Sprintf("%s %s", c.Name, c.Version), "-"))
		fmt.Fprintf(&b, "Origin: %s\n", c.Origin)
		fmt.Fprintf(&b, "Licence: %s\n", licenceSummary(c.Licences))
		fmt.Fprintf(&b, "Text from: %s\n\n", c.TextFrom)
		b.WriteString(c.Text)
		if c.Text != "" && !strings.HasSuffix(c.Text, "\n") {
			b.WriteString("\n")
		}
		common = append(common, commonLicences(c.Text)...)
	}
	if texts := w.commonTexts(common); texts != "" {
		b.WriteString("\n" + rule("Licence texts the copyright files above refer to", "-"))
		b.WriteString(texts)
	}
	return b.String()
}

func licenceSummary(ls []licence) string {
	var parts []string
	for _, l := range ls {
		parts = append(parts, l.ID+l.Expression+l.Name)
	}
	return strings.Join(parts, "; ")
}

// commonTexts: the files of /usr/share/common-licenses named, each once.
func (w *world) commonTexts(names []string) string {
	seen := map[string]bool{}
	sort.Strings(names)
	var b strings.Builder
	for _, n := range names {
		if seen[n] {
			continue
		}
		seen[n] = true
		text, err := os.ReadFile(filepath.Join(w.cfg.common, n))
		if err != nil {
			continue
		}
		fmt.Fprintf(&b, "\n/usr/share/common-licenses/%s%s:\n\n%s", n, baseFiles(w.cfg.common), text)
		if !strings.HasSuffix(string(text), "\n") {
			b.WriteString("\n")
		}
	}
	return b.String()
}

// baseFiles: which package the common licence texts came from.
func baseFiles(dir string) string {
	if dir != "/usr/share/common-licenses" {
		return ""
	}
	out, err := exec.Command("dpkg-query", "-W", "-f", "${Version}", "base-files").Output()
	if err != nil {
		return ""
	}
	return " (Debian's base-files " + string(out) + ")"
}
