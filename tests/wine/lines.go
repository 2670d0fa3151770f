// Package wine holds what the suites that run programs under Wine share:
// telling the lines Wine itself writes to a program's standard error from
// the program's own.
package wine

import (
	"fmt"
	"os"
	"regexp"
	"strings"
	"testing"
)

// ownStart is how a line that Wine itself writes to standard error begins:
// its client's socket errors, or a message of one of its modules on the
// err, fixme or warn class ("0024:err:module:..."; the thread id is left out
// when Wine is told so).
const ownStart = `(wine client error:|([0-9a-f]{4}:)?(err|fixme|warn):[a-z0-9_]+:)`

// ownLine matches a line of Wine's own, never a program's: the program
// writes each of its lines whole, so Wine's lines stand alone.
var ownLine = regexp.MustCompile(`^` + ownStart)

// ownLineWithin finds a line of Wine's own anywhere in a text, also where a
// test's log quotes standard error as a Go string ("...\n0024:err:...").
var ownLineWithin = regexp.MustCompile(`(^|[^A-Za-z0-9])` + ownStart)

// ShowsOwnLine reports whether a text, such as a line of a test's output,
// holds a line of Wine's own.
func ShowsOwnLine(text string) bool { return ownLineWithin.MatchString(text) }

// WithoutOwnLines splits a standard error text into the program's lines
// (kept, in order) and Wine's own (dropped).
func WithoutOwnLines(text string) (kept string, dropped []string) {
	var b strings.Builder
	for _, line := range strings.SplitAfter(text, "\n") {
		if ownLine.MatchString(line) {
			dropped = append(dropped, line)
			continue
		}
		b.WriteString(line)
	}
	return b.String(), dropped
}

// LeaveOut gives a program's standard error under Wine without Wine's own
// lines (they tell nothing of the program, and Wine writes them at random,
// mostly around a program's end): each is logged, and appended to the file
// KOVO_WINE_NOISE names, if any, for the run's summary.
func LeaveOut(t testing.TB, text string) string {
	t.Helper()
	kept, dropped := WithoutOwnLines(text)
	if len(dropped) == 0 {
		return kept
	}
	for _, line := range dropped {
		t.Logf("Wine's own line left out of standard error: %q", line)
	}
	if file := os.Getenv("KOVO_WINE_NOISE"); file != "" {
		f, err := os.OpenFile(file, os.O_APPEND|os.O_CREATE|os.O_WRONLY, 0o644)
		if err != nil {
			t.Fatal(err)
		}
		defer f.Close()
		if _, err := fmt.Fprintf(f, "%s: %s", t.Name(), strings.Join(dropped, "")); err != nil {
			t.Fatal(err)
		}
	}
	return kept
}
