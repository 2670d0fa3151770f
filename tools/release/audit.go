package main

import (
	"bufio"
	"bytes"
	"fmt"
	"os"
	"os/exec"
	"path/filepath"
	"regexp"
	"sort"
	"strings"
)

// linkerSymbols: symbols the linker itself provides to a static link.
var linkerSymbols = regexp.MustCompile(`^(_DYNAMIC|_GLOBAL_OFFSET_TABLE_|__ehdr_start|_end|_edata|__bss_start|__(pre)?init_array_(start|end)|__fini_array_(start|end)|__tls_get_addr|_TLS_MODULE_BASE_)$`)

// nmSymbols runs the target's nm (-g -P) on files and returns the names of
// the symbols it lists with a type accepted by keep. nm fails on the linker
// scripts among archives (libm.a is one): a list that comes out short only
// makes the audit stricter.
func nmSymbols(nm string, args []string, files []string, keep func(kind string) bool) map[string]bool {
	out := map[string]bool{}
	if len(files) == 0 {
		return out
	}
	cmd := exec.Command(nm, append(append([]string{"-g", "-P"}, args...), files...)...)
	var stdout bytes.Buffer
	cmd.Stdout = &stdout
	_ = cmd.Run()
	scanner := bufio.NewScanner(&stdout)
	for scanner.Scan() {
		f := strings.Fields(scanner.Text())
		if len(f) >= 2 && !strings.HasSuffix(f[0], ":") && keep(f[1]) {
			out[f[0]] = true
		}
	}
	return out
}

// audit checks a link record against its sysroot: every symbol that a
// library of the sysroot leaves undefined (not weak) is defined by a file
// of the same link or by the C library's own archives in the sysroot, so a
// library built for a newer C library cannot slip in unnoticed.
func audit(linked []string, nm, sysroot string) error {
	var libs, all []string
	seen := map[string]bool{}
	for _, l := range linked {
		f := archiveOf(l)
		if seen[f] {
			continue
		}
		seen[f] = true
		all = append(all, f)
		if _, in := within(sysroot, f); in {
			libs = append(libs, f)
		}
	}
	if len(libs) == 0 {
		return nil
	}
	if list, err := os.ReadFile(filepath.Join(sysroot, ".files", "libc6-dev")); err == nil {
		for _, line := range strings.Split(string(list), "\n") {
			if strings.HasSuffix(line, ".a") && !seen[filepath.Join(sysroot, line)] {
				all = append(all, filepath.Join(sysroot, line))
			}
		}
	}
	defined := nmSymbols(nm, []string{"--defined-only"}, all, func(string) bool { return true })
	undefined := nmSymbols(nm, []string{"-u"}, libs, func(kind string) bool { return kind == "U" })
	var missing []string
	for s := range undefined {
		if !defined[s] && !linkerSymbols.MatchString(s) {
			missing = append(missing, s)
		}
	}
	if len(missing) == 0 {
		return nil
	}
	sort.Strings(missing)
	if len(missing) > 20 {
		missing = append(missing[:20], "...")
	}
	return fmt.Errorf("symbols the linked libraries need and neither the link nor the C library defines:\n  %s", strings.Join(missing, "\n  "))
}
