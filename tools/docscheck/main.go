// Command docscheck holds the documentation to the tree it describes: every
// relative link of README.md, CONTRIBUTING.md, SECURITY.md and docs/ resolves
// (file and heading), every file, folder or script they name exists, every
// option they give the plugin or a script is one it has, and the Layout map
// of docs/architecture.md names every source file of cli/ and nothing that is
// gone. A renamed script or file fails the check, not the reader.
//
// Usage: docscheck [-root DIR]; prints each finding as FILE:LINE: TEXT and
// exits 1 when there is one.
package main

import (
	"flag"
	"fmt"
	"io/fs"
	"os"
	"path"
	"path/filepath"
	"regexp"
	"sort"
	"strings"
)

func main() {
	root := flag.String("root", ".", "the repository's root")
	flag.Parse()
	findings, summary, err := Check(*root)
	if err != nil {
		fmt.Fprintln(os.Stderr, "docscheck:", err)
		os.Exit(2)
	}
	for _, f := range findings {
		fmt.Println(f)
	}
	if len(findings) > 0 {
		fmt.Fprintf(os.Stderr, "docscheck: %d findings\n", len(findings))
		os.Exit(1)
	}
	fmt.Println("docscheck:", summary)
}

// The folders of the repository whose names the pages may give as paths.
var topFolders = []string{".ci", "cli", "cmake", "docs", "fuzz", "scripts", "tests", "tools"}

// The files at the root that a page may name alone.
var rootFileName = regexp.MustCompile(`^(?:[A-Za-z0-9_-]+\.(?:md|lock)|VERSION|LICENSE|NOTICE|CMakeLists\.txt)$`)

var (
	linkPattern   = regexp.MustCompile(`!?\[[^\]]*\]\(([^)\s]+)(?:\s+"[^"]*")?\)`)
	linkTarget    = regexp.MustCompile(`\]\([^)\s]+(?:\s+"[^"]*")?\)`)
	schemePattern = regexp.MustCompile(`^[A-Za-z][A-Za-z0-9+.-]*:`)
	pathPattern   = regexp.MustCompile(`(?:^|[\s(` + "`" + `'"=,;\[])((?:` +
		`\.ci|cli|cmake|docs|fuzz|scripts|tests|tools)/[A-Za-z0-9_.*/+-]*)`)
	placeholder   = regexp.MustCompile(`[A-Z][A-Z0-9]+`)
	optionDecl    = regexp.MustCompile(`\{'(\\0|[^'\\])', "([a-z-]*)"`)
	commandDecl   = regexp.MustCompile(`Command\("([a-z-]+)", "([a-z]+)"`)
	scriptPattern = regexp.MustCompile(`^(?:\./)?scripts/[A-Za-z0-9_./-]+\.sh$`)
	soloOption    = regexp.MustCompile(`^--?[A-Za-z?][A-Za-z0-9-]*(?:[= ].*)?$`)
	stemToken     = regexp.MustCompile(`^[a-z0-9_]+(?:\.[a-z]+)*\*?$`)
)

// A page: its path from the root and its lines, each marked when it is code
// (a fenced or indented block).
type page struct {
	name  string
	lines []string
	code  []bool
	// Lines of a fenced block whose info string says "refused": command
	// lines the plugin refuses on purpose, whose words are not checked.
	refused []bool
}

type checker struct {
	root     string
	findings map[string]bool
	// The plugin's options and subcommand words, read from cli/opts.
	long, short, commands map[string]bool
	// The text of the repository's code, where an option given alone must occur.
	codeText string
	anchors  map[string]map[string]bool
	links    int
	names    int
}

// Check reads the pages below root and returns its findings, sorted, and a
// summary of what was checked.
func Check(root string) ([]string, string, error) {
	c := &checker{root: root, findings: map[string]bool{}, anchors: map[string]map[string]bool{}}
	if err := c.readPlugin(); err != nil {
		return nil, "", err
	}
	if err := c.readCode(); err != nil {
		return nil, "", err
	}
	names := []string{"README.md", "CONTRIBUTING.md", "SECURITY.md"}
	docs, _ := filepath.Glob(filepath.Join(root, "docs", "*.md"))
	for _, d := range docs {
		names = append(names, "docs/"+filepath.Base(d))
	}
	pages := 0
	for _, name := range names {
		p, err := readPage(root, name)
		if os.IsNotExist(err) && !strings.HasPrefix(name, "docs/") {
			c.add(name, 0, "missing")
			continue
		}
		if err != nil {
			return nil, "", err
		}
		pages++
		c.checkPage(p)
		if name == "docs/architecture.md" {
			c.checkLayout(p)
		}
	}
	var out []string
	for f := range c.findings {
		out = append(out, f)
	}
	sort.Strings(out)
	return out, fmt.Sprintf("%d pages, %d links and %d names checked", pages, c.links, c.names), nil
}

func readPage(root, name string) (*page, error) {
	data, err := os.ReadFile(filepath.Join(root, filepath.FromSlash(name)))
	if err != nil {
		return nil, err
	}
	p := &page{name: name, lines: strings.Split(string(data), "\n")}
	fenced, refused, blank := false, false, true
	for _, line := range p.lines {
		trimmed := strings.TrimSpace(line)
		p.refused = append(p.refused, fenced && refused)
		switch {
		case strings.HasPrefix(trimmed, "```"):
			fenced = !fenced
			refused = fenced && strings.Contains(trimmed, "refused")
			p.code = append(p.code, true)
		case fenced:
			p.code = append(p.code, true)
		default:
			indented := strings.HasPrefix(line, "    ") || strings.HasPrefix(line, "\t")
			wasCode := len(p.code) > 0 && p.code[len(p.code)-1] && !blank
			p.code = append(p.code, indented && trimmed != "" && (blank || wasCode))
		}
		blank = trimmed == ""
	}
	return p, nil
}

func (c *checker) add(file string, line int, format string, args ...any) {
	c.findings[fmt.Sprintf("%s:%d: %s", file, line, fmt.Sprintf(format, args...))] = true
}

// readPlugin takes the plugin's option spellings and subcommand words from
// their declarations.
func (c *checker) readPlugin() error {
	c.long, c.short, c.commands = map[string]bool{}, map[string]bool{}, map[string]bool{}
	files, _ := filepath.Glob(filepath.Join(c.root, "cli", "opts", "*.cpp"))
	for _, f := range files {
		data, err := os.ReadFile(f)
		if err != nil {
			return err
		}
		for _, m := range optionDecl.FindAllStringSubmatch(string(data), -1) {
			if m[1] != `\0` {
				c.short[m[1]] = true
			}
			if m[2] != "" {
				c.long[m[2]] = true
			}
		}
		for _, m := range commandDecl.FindAllStringSubmatch(string(data), -1) {
			c.commands[m[1]], c.commands[m[2]] = true, true
		}
	}
	if len(c.long) == 0 || len(c.commands) == 0 {
		return fmt.Errorf("no option or subcommand declarations found in %s", filepath.Join(c.root, "cli", "opts"))
	}
	return nil
}

// readCode joins the text of the code folders: an option named alone must
// occur somewhere in it.
func (c *checker) readCode() error {
	var b strings.Builder
	for _, top := range append([]string{"CMakeLists.txt"}, topFolders...) {
		if top == "docs" {
			continue
		}
		err := filepath.WalkDir(filepath.Join(c.root, top), func(p string, d fs.DirEntry, err error) error {
			if err != nil {
				if os.IsNotExist(err) {
					return nil
				}
				return err
			}
			if d.IsDir() {
				return nil
			}
			switch filepath.Ext(p) {
			case ".cpp", ".h", ".go", ".sh", ".cmake", ".txt", ".in", ".json":
			default:
				if filepath.Base(filepath.Dir(p)) != ".ci" {
					return nil
				}
			}
			data, err := os.ReadFile(p)
			if err != nil {
				return err
			}
			b.Write(data)
			b.WriteByte('\n')
			return nil
		})
		if err != nil {
			return err
		}
	}
	c.codeText = b.String()
	return nil
}

// codeSpans returns the contents of a line's code spans and the line with
// each span blanked.
func codeSpans(line string) (spans []string, rest string) {
	var out strings.Builder
	for i := 0; i < len(line); {
		if line[i] != '`' {
			out.WriteByte(line[i])
			i++
			continue
		}
		n := 0
		for i+n < len(line) && line[i+n] == '`' {
			n++
		}
		fence := strings.Repeat("`", n)
		end := -1
		for j := i + n; j < len(line); {
			k := strings.Index(line[j:], fence)
			if k < 0 {
				break
			}
			k += j
			if (k+n == len(line) || line[k+n] != '`') && (k == 0 || line[k-1] != '`') {
				end = k
				break
			}
			j = k + 1
		}
		if end < 0 {
			out.WriteString(line[i : i+n])
			i += n
			continue
		}
		spans = append(spans, strings.TrimSpace(line[i+n:end]))
		out.WriteString(strings.Repeat(" ", end+n-i))
		i = end + n
	}
	return spans, out.String()
}

func (c *checker) checkPage(p *page) {
	for i, line := range p.lines {
		n := i + 1
		var spans []string
		prose := line
		if p.code[i] {
			spans = []string{strings.TrimPrefix(strings.TrimSpace(line), "$ ")}
			prose = ""
		} else {
			spans, prose = codeSpans(line)
		}
		linked := map[string]bool{}
		for _, m := range linkPattern.FindAllStringSubmatch(prose, -1) {
			c.checkLink(p.name, n, m[1])
			linked[strings.SplitN(m[1], "#", 2)[0]] = true
		}
		// Link targets are checked as links above, not again as names.
		named := linkTarget.ReplaceAllString(line, "]()")
		for _, m := range pathPattern.FindAllStringSubmatch(named, -1) {
			if !linked[m[1]] {
				c.checkPath(p.name, n, m[1])
			}
		}
		if p.refused[i] {
			continue
		}
		for _, span := range spans {
			c.checkSpan(p.name, n, span)
		}
	}
}

func (c *checker) checkLink(file string, line int, target string) {
	if schemePattern.MatchString(target) {
		return
	}
	c.links++
	ref, fragment, _ := strings.Cut(target, "#")
	resolved := file
	if ref != "" {
		resolved = path.Clean(path.Join(path.Dir(file), ref))
		if resolved == ".." || strings.HasPrefix(resolved, "../") {
			c.add(file, line, "link %q leaves the repository", target)
			return
		}
		if _, err := os.Stat(filepath.Join(c.root, filepath.FromSlash(resolved))); err != nil {
			c.add(file, line, "link %q: no such file", target)
			return
		}
	}
	if fragment == "" || !strings.HasSuffix(resolved, ".md") {
		return
	}
	if !c.headings(resolved)[fragment] {
		c.add(file, line, "link %q: %s has no heading #%s", target, resolved, fragment)
	}
}

// headings returns the anchors of a page's headings as GitHub makes them.
func (c *checker) headings(name string) map[string]bool {
	if a, ok := c.anchors[name]; ok {
		return a
	}
	a := map[string]bool{}
	c.anchors[name] = a
	p, err := readPage(c.root, name)
	if err != nil {
		return a
	}
	seen := map[string]int{}
	for i, line := range p.lines {
		if p.code[i] || !strings.HasPrefix(line, "#") {
			continue
		}
		slug := Slug(strings.TrimLeft(line, "#"))
		if k := seen[slug]; k > 0 {
			a[fmt.Sprintf("%s-%d", slug, k)] = true
		} else {
			a[slug] = true
		}
		seen[slug]++
	}
	return a
}

// Slug is the anchor GitHub gives a heading: lower case, punctuation
// dropped, spaces made hyphens.
func Slug(heading string) string {
	var b strings.Builder
	for _, r := range strings.ToLower(strings.TrimSpace(heading)) {
		switch {
		case r == ' ':
			b.WriteByte('-')
		case r == '-' || r == '_' || (r >= 'a' && r <= 'z') || (r >= '0' && r <= '9') || r > 0x7f:
			b.WriteRune(r)
		}
	}
	return b.String()
}

// checkPath: a path from the root must exist; upper-case words in it
// (NAME, TARGET) stand for any text.
func (c *checker) checkPath(file string, line int, name string) {
	name = strings.TrimRight(name, ".,:;")
	c.names++
	pattern := placeholders(name)
	full := filepath.Join(c.root, filepath.FromSlash(strings.TrimSuffix(pattern, "/")))
	if strings.Contains(pattern, "*") {
		if m, _ := filepath.Glob(full); len(m) > 0 {
			return
		}
	} else if _, err := os.Stat(full); err == nil {
		return
	}
	c.add(file, line, "names %s, which does not exist", name)
}

// placeholders makes each word of capitals in a path a wildcard, unless it
// runs into other letters (CMakeLists is a real name).
func placeholders(name string) string {
	var b strings.Builder
	last := 0
	for _, loc := range placeholder.FindAllStringIndex(name, -1) {
		b.WriteString(name[last:loc[0]])
		before := loc[0] > 0 && isLetter(name[loc[0]-1])
		after := loc[1] < len(name) && isLetter(name[loc[1]])
		if before || after {
			b.WriteString(name[loc[0]:loc[1]])
		} else {
			b.WriteString("*")
		}
		last = loc[1]
	}
	b.WriteString(name[last:])
	return b.String()
}

func isLetter(c byte) bool { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') }

// checkSpan checks a code span or code line: a root file named alone, the
// options of `cf kovo` commands and of scripts, and an option given alone.
func (c *checker) checkSpan(file string, line int, span string) {
	if rootFileName.MatchString(span) {
		c.names++
		if _, err := os.Stat(filepath.Join(c.root, span)); err != nil {
			c.add(file, line, "names %s, which does not exist", span)
		}
		return
	}
	if soloOption.MatchString(span) {
		for _, option := range strings.Split(strings.Fields(span)[0], "/") {
			c.checkSoloOption(file, line, option)
		}
		return
	}
	for _, command := range splitCommands(span) {
		words := strings.Fields(command)
		for i, w := range words {
			if w == "cf" && i+1 < len(words) && words[i+1] == "kovo" {
				c.checkPluginWords(file, line, words[i+2:])
				break
			}
			if scriptPattern.MatchString(w) {
				c.checkScriptOptions(file, line, strings.TrimPrefix(w, "./"), words[i+1:])
				break
			}
		}
	}
}

func splitCommands(text string) []string {
	return regexp.MustCompile(`\|\||&&|[|;]`).Split(text, -1)
}

func optionName(word string) string {
	name, _, _ := strings.Cut(word, "=")
	return name
}

func (c *checker) pluginHas(option string) bool {
	if strings.HasPrefix(option, "--") {
		return c.long[option[2:]]
	}
	return len(option) == 2 && c.short[option[1:]]
}

func (c *checker) checkSoloOption(file string, line int, option string) {
	option = optionName(option)
	if option == "" || option == "-" {
		return
	}
	c.names++
	if c.pluginHas(option) || strings.Contains(c.codeText, option) {
		return
	}
	c.add(file, line, "option %s is neither the plugin's nor in any script or source", option)
}

func (c *checker) checkPluginWords(file string, line int, words []string) {
	for i, w := range words {
		if i == 0 && !strings.HasPrefix(w, "-") {
			c.names++
			if !c.commands[w] && w != "help" && !placeholder.MatchString(w) {
				c.add(file, line, "cf kovo has no subcommand %s", w)
			}
			continue
		}
		if !strings.HasPrefix(w, "-") || w == "-" {
			continue
		}
		option := optionName(w)
		if !strings.HasPrefix(option, "--") && len(option) > 2 {
			option = option[:2] // a value written against a short option: -l10
		}
		c.names++
		if !c.pluginHas(option) {
			c.add(file, line, "cf kovo has no option %s", option)
		}
	}
}

func (c *checker) checkScriptOptions(file string, line int, script string, words []string) {
	data, err := os.ReadFile(filepath.Join(c.root, filepath.FromSlash(script)))
	if err != nil {
		return // named by a path: checkPath reports it
	}
	for _, w := range words {
		if !strings.HasPrefix(w, "-") || w == "-" {
			continue
		}
		c.names++
		if option := optionName(w); !strings.Contains(string(data), option) {
			c.add(file, line, "%s has no option %s", script, option)
		}
	}
}
