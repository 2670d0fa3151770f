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

// ownLine matches a line that Wine itself writes to standard error (its
// client's socket errors, its modules' err:/fixme:/warn: channels), never a
// program's: the program writes each of its lines whole, so Wine's lines
// stand alone.
var ownLine = regexp.MustCompile(`^(wine client error:|[0-9a-f]{4}:(err|fixme|warn):)`)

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
