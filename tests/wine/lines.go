// Package wine holds what the suites that run programs under Wine share:
// telling the lines Wine itself writes to a program's standard error from
// the program's own.
package wine

import (
	"regexp"
	"strings"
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
