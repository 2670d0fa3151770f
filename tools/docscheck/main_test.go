package main

import (
	"os"
	"path/filepath"
	"strings"
	"testing"
)

// A small repository: the plugin's declarations, one script, one folder of
// cli/ with platform halves, and pages that name them all correctly.
var base = map[string]string{
	"cli/opts/commands.cpp": `{'\0', "unencrypted", "Allow"}, {'f', "force", "Force"}, {'l', "limit", "N"}
Command("backup", "b", "backup a service instance")`,
	"cli/net/dial.h":         "",
	"cli/net/dial_posix.cpp": "",
	"cli/net/dial_test.cpp":  "",
	"cli/net/testing/fake.h": "",
	"scripts/demo.sh":        `case $1 in --quick) ;; esac`,
	"tests/fuzz/json/seed-1": "",
	"CONTRIBUTING.md":        "# Contributing\n",
	"SECURITY.md":            "# Security\n",
	"release.lock":           "",
	"docs/usage.md":          "# Usage\n\n## Exit status\n\n## Exit status\n",
	"README.md":              readme,
	"docs/architecture.md":   architecture,
}

const readme = "# kovo\n\n" +
	"See [usage](docs/usage.md), [exit](docs/usage.md#exit-status-1) and [top](#kovo).\n" +
	"Run `bash scripts/demo.sh --quick`, read `release.lock` and `tests/fuzz/TARGET/`.\n" +
	"Pass `-f` or `--limit N`; `-l/--limit` too.\n\n" +
	"    $ cf kovo backup my-db --unencrypted\n" +
	"    $ echo y | cf kovo b my-db -f\n\n" +
	"```\ncf kovo backup --force db\n```\n" +
	"```text refused\n$ cf kovo bakup db --forse\nUnknown command\n```\n" +
	"[Go](https://go.dev/doc#x) is not checked.\n"

const architecture = "# Architecture\n\n## Layout\n\n" +
	"- `cli/net/` connections: `dial` (with its halves).\n" +
	"- `cli/net/testing/` fakes:\n  `fake.h`.\n" +
	"- `cli/opts/` the command line: `commands`.\n" +
	"- `scripts/` `demo.sh`.\n\n## Next\n\n- `cli/net/` `nothing` is not in the Layout section.\n"

func write(t *testing.T, files map[string]string) string {
	t.Helper()
	root := t.TempDir()
	for name, text := range files {
		p := filepath.Join(root, filepath.FromSlash(name))
		if err := os.MkdirAll(filepath.Dir(p), 0o755); err != nil {
			t.Fatal(err)
		}
		if err := os.WriteFile(p, []byte(text), 0o644); err != nil {
			t.Fatal(err)
		}
	}
	return root
}

func TestCheck(t *testing.T) {
	cases := []struct {
		name    string
		change  map[string]string // files replaced ("" text with a "-" name: removed)
		replace [3]string         // in FILE, OLD becomes NEW
		want    []string          // one finding per entry, each containing it
	}{
		{name: "all correct"},
		{name: "broken link", replace: [3]string{"README.md", "docs/usage.md)", "docs/usage-guide.md)"},
			want: []string{`README.md:3: link "docs/usage-guide.md": no such file`}},
		{name: "broken heading", replace: [3]string{"README.md", "#exit-status-1", "#exit-codes"},
			want: []string{`docs/usage.md has no heading #exit-codes`}},
		{name: "heading of this page", replace: [3]string{"README.md", "(#kovo)", "(#top)"},
			want: []string{`README.md:3: link "#top": README.md has no heading #top`}},
		{name: "link out of the repository", replace: [3]string{"README.md", "(docs/usage.md)", "(../x.md)"},
			want: []string{`leaves the repository`}},
		{name: "renamed script", change: map[string]string{"-scripts/demo.sh": "", "scripts/show.sh": "--quick"},
			want: []string{"README.md:4: names scripts/demo.sh, which does not exist",
				"docs/architecture.md:9: Layout: scripts/ has no demo.sh"}},
		{name: "script option gone", change: map[string]string{"scripts/demo.sh": "true"},
			want: []string{"README.md:4: scripts/demo.sh has no option --quick"}},
		{name: "placeholder without a match", change: map[string]string{"-tests/fuzz/json/seed-1": ""},
			want: []string{"names tests/fuzz/TARGET/"}},
		{name: "root file gone", change: map[string]string{"-release.lock": ""},
			want: []string{"README.md:4: names release.lock"}},
		{name: "plugin option gone", replace: [3]string{"cli/opts/commands.cpp", `{'f', "force", "Force"}`, ""},
			want: []string{"README.md:5: option -f", "README.md:8: cf kovo has no option -f",
				"README.md:11: cf kovo has no option --force"}},
		{name: "subcommand gone", replace: [3]string{"cli/opts/commands.cpp", `"backup", "b"`, `"back", "bk"`},
			want: []string{"README.md:7: cf kovo has no subcommand backup", "README.md:8: cf kovo has no subcommand b",
				"README.md:11: cf kovo has no subcommand backup"}},
		{name: "refused on purpose, yet a path", replace: [3]string{"README.md", "$ cf kovo bakup db", "$ cf kovo bakup scripts/gone.sh"},
			want: []string{"README.md:14: names scripts/gone.sh"}},
		{name: "page missing", change: map[string]string{"-SECURITY.md": ""},
			want: []string{"SECURITY.md:0: missing"}},
		{name: "source file not in the Layout", change: map[string]string{"cli/net/tls.h": ""},
			want: []string{"docs/architecture.md:5: Layout: cli/net/tls.h is not named"}},
		{name: "folder not in the Layout", change: map[string]string{"cli/url/url.h": ""},
			want: []string{"docs/architecture.md:3: Layout: no line for cli/url/"}},
		{name: "name the folder no longer has",
			change: map[string]string{"-cli/net/dial.h": "", "-cli/net/dial_posix.cpp": "", "cli/net/connect.h": ""},
			want: []string{"docs/architecture.md:5: Layout: cli/net/ has no dial",
				"docs/architecture.md:5: Layout: cli/net/connect.h is not named"}},
		{name: "continuation line", replace: [3]string{"docs/architecture.md", "`fake.h`", "`fakes.h`"},
			want: []string{"docs/architecture.md:6: Layout: cli/net/testing/ has no fakes.h",
				"Layout: cli/net/testing/fake.h is not named"}},
	}
	for _, tc := range cases {
		t.Run(tc.name, func(t *testing.T) {
			files := map[string]string{}
			for k, v := range base {
				files[k] = v
			}
			for k, v := range tc.change {
				if strings.HasPrefix(k, "-") {
					delete(files, k[1:])
				} else {
					files[k] = v
				}
			}
			if r := tc.replace; r[0] != "" {
				if !strings.Contains(files[r[0]], r[1]) {
					t.Fatalf("%s holds no %q", r[0], r[1])
				}
				files[r[0]] = strings.Replace(files[r[0]], r[1], r[2], 1)
			}
			findings, _, err := Check(write(t, files))
			if err != nil {
				t.Fatal(err)
			}
			if len(findings) != len(tc.want) {
				t.Fatalf("findings:\n%s\nwant %d: %q", strings.Join(findings, "\n"), len(tc.want), tc.want)
			}
			for _, w := range tc.want {
				found := false
				for _, f := range findings {
					found = found || strings.Contains(f, w)
				}
				if !found {
					t.Errorf("no finding contains %q; findings:\n%s", w, strings.Join(findings, "\n"))
				}
			}
		})
	}
}

func TestSlug(t *testing.T) {
	for heading, want := range map[string]string{
		" Exit status":                        "exit-status",
		"Releases: locked inputs, the `lock`": "releases-locked-inputs-the-lock",
		"cf 7 and 8 (Linux)":                  "cf-7-and-8-linux",
		"Données_v2":                          "données_v2",
	} {
		if got := Slug(heading); got != want {
			t.Errorf("Slug(%q) = %q, want %q", heading, got, want)
		}
	}
}
