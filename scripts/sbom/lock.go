package main

import (
	"bufio"
	"fmt"
	"os"
	"strings"
)

// lockEntry is one line of release.lock (the format is described in
// scripts/lock.sh).
type lockEntry struct {
	Target, Kind, Name, Version, Arch, Suite, Sum, Path string
}

func readLock(file string) ([]lockEntry, error) {
	f, err := os.Open(file)
	if err != nil {
		return nil, err
	}
	defer f.Close()
	var entries []lockEntry
	scanner := bufio.NewScanner(f)
	line := 0
	for scanner.Scan() {
		line++
		text := strings.TrimSpace(scanner.Text())
		if text == "" || strings.HasPrefix(text, "#") {
			continue
		}
		fields := strings.Fields(text)
		if len(fields) != 8 {
			return nil, fmt.Errorf("%s:%d: %d fields, not 8", file, line, len(fields))
		}
		entries = append(entries, lockEntry{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]})
	}
	return entries, scanner.Err()
}

func lockSelect(entries []lockEntry, target, kind string) []lockEntry {
	var out []lockEntry
	for _, e := range entries {
		if (target == "" || e.Target == target) && (kind == "" || e.Kind == kind) {
			out = append(out, e)
		}
	}
	return out
}
