// gotest-select reads the output of `go test -v` (or of a test binary run with
// -test.v) on standard input and copies it to standard output. At the end it
// checks that every alternative of every -run pattern given as an argument
// selected at least one test that ran, so that a renamed test or case cannot
// drop out of a selection unnoticed; it exits 1 naming each one that did not.
//
//	gotest-select [-failures FILE] PATTERN...
//
// With -failures, the tests that failed (the innermost ones) go to FILE, one a
// line, as "wine NAME" when their output holds a line of Wine's own (a "wine
// client error:" or an err:/fixme: line of one of its modules), else as
// "fault NAME"; the names are the -run patterns that select each one alone.
package main

import (
	"bufio"
	"flag"
	"fmt"
	"io"
	"os"
	"regexp"
	"sort"
	"strings"

	winelines "kovotests/wine"
)

func main() {
	failures := flag.String("failures", "", "file for the failed tests")
	flag.Parse()
	ran, failed, wine := scan(os.Stdin, os.Stdout)
	if *failures != "" {
		if err := os.WriteFile(*failures, []byte(failedList(failed, wine)), 0o644); err != nil {
			fmt.Fprintln(os.Stderr, "gotest-select:", err)
			os.Exit(2)
		}
	}
	bad := false
	for _, pattern := range flag.Args() {
		for _, problem := range unmatched(pattern, ran) {
			fmt.Fprintf(os.Stderr, "gotest-select: in -run %q, %s\n", pattern, problem)
			bad = true
		}
	}
	if bad {
		os.Exit(1)
	}
}

// scan copies the output and returns the names of the tests that ran, those
// that failed, and those whose output shows a Wine-internal line.
func scan(in io.Reader, out io.Writer) (ran []string, failed map[string]bool, wine map[string]bool) {
	failed, wine = map[string]bool{}, map[string]bool{}
	seen := map[string]bool{}
	current := ""
	r := bufio.NewReader(in)
	for {
		line, err := r.ReadString('\n')
		if line != "" {
			io.WriteString(out, line)
			text := strings.TrimRight(line, "\r\n")
			trimmed := strings.TrimLeft(text, " ")
			switch {
			case strings.HasPrefix(text, "=== RUN "):
				current = strings.TrimSpace(text[len("=== RUN "):])
				if !seen[current] {
					seen[current] = true
					ran = append(ran, current)
				}
			case strings.HasPrefix(text, "=== CONT "), strings.HasPrefix(text, "=== NAME "),
				strings.HasPrefix(text, "=== PAUSE "):
				current = strings.TrimSpace(text[len("=== CONT "):])
			case strings.HasPrefix(trimmed, "--- FAIL: "), strings.HasPrefix(trimmed, "--- PASS: "),
				strings.HasPrefix(trimmed, "--- SKIP: "):
				name := trimmed[len("--- FAIL: "):]
				if i := strings.LastIndex(name, " ("); i >= 0 {
					name = name[:i]
				}
				current = name
				if strings.HasPrefix(trimmed, "--- FAIL: ") {
					failed[name] = true
				}
			default:
				if current != "" && winelines.ShowsOwnLine(text) {
					wine[current] = true
				}
			}
		}
		if err != nil {
			return ran, failed, wine
		}
	}
}

// failedList lists the innermost failed tests; a test counts as Wine's when
// its own output or that of a failed test inside it shows a Wine line.
func failedList(failed, wine map[string]bool) string {
	var names []string
	for name := range failed {
		names = append(names, name)
	}
	sort.Strings(names)
	var b strings.Builder
	for _, name := range names {
		inner := false
		for other := range failed {
			if strings.HasPrefix(other, name+"/") {
				inner = true
			}
		}
		if inner {
			continue
		}
		kind := "fault"
		for n := name; ; {
			if wine[n] {
				kind = "wine"
			}
			i := strings.LastIndex(n, "/")
			if i < 0 {
				break
			}
			n = n[:i]
		}
		fmt.Fprintf(&b, "%s %s\n", kind, exactPattern(name))
	}
	return b.String()
}

// exactPattern is the -run pattern that selects the test NAME and no other.
func exactPattern(name string) string {
	parts := strings.Split(name, "/")
	for i, p := range parts {
		parts[i] = "^" + regexp.QuoteMeta(p) + "$"
	}
	return strings.Join(parts, "/")
}

// unmatched names each alternative of the pattern that selected no test that ran.
func unmatched(pattern string, ran []string) []string {
	levels := splitLevels(pattern)
	full := make([]*regexp.Regexp, len(levels))
	for i, level := range levels {
		re, err := regexp.Compile(level)
		if err != nil {
			return []string{fmt.Sprintf("level %q does not compile: %v", level, err)}
		}
		full[i] = re
	}
	var problems []string
	for i, level := range levels {
		for _, alt := range alternatives(level) {
			re, err := regexp.Compile(alt)
			if err != nil {
				problems = append(problems, fmt.Sprintf("alternative %q does not compile: %v", alt, err))
				continue
			}
			if !selects(ran, full[:i], re) {
				problems = append(problems, fmt.Sprintf("%q selects no test that ran", alt))
			}
		}
	}
	return problems
}

// selects reports whether a test that ran has its first names matched by
// outer and the next one by re.
func selects(ran []string, outer []*regexp.Regexp, re *regexp.Regexp) bool {
	for _, name := range ran {
		elems := strings.Split(name, "/")
		if len(elems) <= len(outer) {
			continue
		}
		ok := true
		for j, o := range outer {
			if !o.MatchString(elems[j]) {
				ok = false
				break
			}
		}
		if ok && re.MatchString(elems[len(outer)]) {
			return true
		}
	}
	return false
}

// splitLevels splits a -run pattern at each "/" outside brackets and
// parentheses, as the testing package does.
func splitLevels(pattern string) []string {
	var levels []string
	depth, start := 0, 0
	for i := 0; i < len(pattern); i++ {
		switch pattern[i] {
		case '\\':
			i++
		case '[', '(':
			depth++
		case ']', ')':
			depth--
		case '/':
			if depth == 0 {
				levels = append(levels, pattern[start:i])
				start = i + 1
			}
		}
	}
	return append(levels, pattern[start:])
}

// alternatives splits a regular expression into one expression per branch of
// its outermost alternation: "A|B" gives A and B; "^x(A|B)$" gives ^x(?:A)$
// and ^x(?:B)$ (the first group with branches, when the top has none).
func alternatives(re string) []string {
	if parts := branches(re, 0, len(re)); len(parts) > 1 {
		var out []string
		for _, p := range parts {
			out = append(out, alternatives(p)...)
		}
		return out
	}
	depth := 0
	for i := 0; i < len(re); i++ {
		switch re[i] {
		case '\\':
			i++
		case '[':
			i = classEnd(re, i)
		case '(':
			if depth == 0 {
				end := groupEnd(re, i)
				body := i + 1
				if strings.HasPrefix(re[body:], "?:") {
					body += 2
				}
				if parts := branches(re, body, end); len(parts) > 1 {
					var out []string
					for _, p := range parts {
						out = append(out, re[:i]+"(?:"+p+")"+re[end+1:])
					}
					return out
				}
				i = end
			}
		}
	}
	return []string{re}
}

// branches splits re[from:to] at the "|" outside groups and classes.
func branches(re string, from, to int) []string {
	var parts []string
	depth, start := 0, from
	for i := from; i < to; i++ {
		switch re[i] {
		case '\\':
			i++
		case '[':
			i = classEnd(re, i)
		case '(':
			depth++
		case ')':
			depth--
		case '|':
			if depth == 0 {
				parts = append(parts, re[start:i])
				start = i + 1
			}
		}
	}
	return append(parts, re[start:to])
}

// groupEnd is the index of the ")" closing the group opened at re[open].
func groupEnd(re string, open int) int {
	depth := 0
	for i := open; i < len(re); i++ {
		switch re[i] {
		case '\\':
			i++
		case '[':
			i = classEnd(re, i)
		case '(':
			depth++
		case ')':
			depth--
			if depth == 0 {
				return i
			}
		}
	}
	return len(re) - 1
}

// classEnd is the index of the "]" closing the class opened at re[open].
func classEnd(re string, open int) int {
	i := open + 1
	if i < len(re) && re[i] == '^' {
		i++
	}
	if i < len(re) && re[i] == ']' {
		i++
	}
	for ; i < len(re); i++ {
		switch re[i] {
		case '\\':
			i++
		case ']':
			return i
		}
	}
	return len(re) - 1
}
