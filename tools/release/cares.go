package main

import (
	"fmt"
	"io"
	"os"
	"os/exec"
	"path/filepath"
	"strings"
)

// caresHosts: the Debian architecture of each target triple the test
// builds use.
var caresHosts = map[string][2]string{
	"x86_64-linux-gnu":          {"x86_64-linux-gnu", "amd64"},
	"x86_64-pc-linux-gnu":       {"x86_64-linux-gnu", "amd64"},
	"aarch64-linux-gnu":         {"aarch64-linux-gnu", "arm64"},
	"aarch64-unknown-linux-gnu": {"aarch64-linux-gnu", "arm64"},
}

// cares makes the static c-ares of the development and test builds from
// the libc-ares-dev package the lock names for the target: libcares.a and
// its headers in PREFIX/lib and PREFIX/include (kept while the package is
// the same). The package was built against glibc 2.41, which calls strtoul
// by its C23 name; c-ares parses with base 10 only, where the two are the
// same, so the build machine's older C library serves these builds under
// the old name. The release builds link it with the C library it was built
// for. It prints the prefix.
func cares(env *lockEnv, root, triple, prefix, objcopy string, out io.Writer) error {
	host, ok := caresHosts[strings.TrimSpace(triple)]
	if !ok {
		return fmt.Errorf("no Debian architecture known for %q", triple)
	}
	e, err := env.lock.find("linux-"+host[1], "deb", "libc-ares-dev")
	if err != nil {
		return err
	}
	if prefix == "" {
		prefix = filepath.Join(root, "build-cares", e.Version, host[0])
	}
	if objcopy == "" {
		if objcopy, err = exec.LookPath(host[0] + "-objcopy"); err != nil {
			objcopy = "objcopy"
		}
	}
	stamp := fmt.Sprintf("c-ares %s %s %s\n", e.Version, host[1], e.Sum)
	if have, err := os.ReadFile(filepath.Join(prefix, ".built")); err == nil && string(have) == stamp {
		fmt.Fprintln(out, prefix)
		return nil
	}
	deb, err := env.fetch(e)
	if err != nil {
		return err
	}
	fmt.Fprintf(os.Stderr, "cares: c-ares %s for %s into %s\n", e.Version, host[0], prefix)
	work, err := os.MkdirTemp("", "kovo-cares")
	if err != nil {
		return err
	}
	defer os.RemoveAll(work)
	if o, err := exec.Command("dpkg-deb", "-x", deb, work).CombinedOutput(); err != nil {
		return fmt.Errorf("dpkg-deb -x %s: %v: %s", deb, err, o)
	}
	os.RemoveAll(prefix)
	headers, _ := filepath.Glob(filepath.Join(work, "usr/include/ares*.h"))
	copies := map[string]string{filepath.Join(work, "usr/lib", host[0], "libcares.a"): filepath.Join(prefix, "lib", "libcares.a")}
	for _, h := range headers {
		copies[h] = filepath.Join(prefix, "include", filepath.Base(h))
	}
	for from, to := range copies {
		data, err := os.ReadFile(from)
		if err != nil {
			return err
		}
		if err := os.MkdirAll(filepath.Dir(to), 0o755); err != nil {
			return err
		}
		if err := os.WriteFile(to, data, 0o644); err != nil {
			return err
		}
	}
	if o, err := exec.Command(objcopy, "--redefine-sym", "__isoc23_strtoul=strtoul", filepath.Join(prefix, "lib", "libcares.a")).CombinedOutput(); err != nil {
		return fmt.Errorf("%s cannot rename a symbol in libcares.a: %v: %s", objcopy, err, o)
	}
	if err := os.WriteFile(filepath.Join(prefix, ".built"), []byte(stamp), 0o644); err != nil {
		return err
	}
	fmt.Fprintln(out, prefix)
	return nil
}
