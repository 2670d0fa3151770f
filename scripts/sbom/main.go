// Command sbom writes a release's third-party notices (one file per binary)
// and its CycloneDX SBOM from the files each binary's link really read, and
// with -check compares them with the binaries and those inputs.
package main

import (
	"crypto/sha256"
	"encoding/hex"
	"flag"
	"fmt"
	"io"
	"os"
	"path/filepath"
	"strings"
)

type sourceFlags map[string]string

func (s sourceFlags) String() string { return "" }
func (s sourceFlags) Set(v string) error {
	name, file, ok := strings.Cut(v, "=")
	if !ok {
		return fmt.Errorf("want NAME=ARCHIVE, not %q", v)
	}
	s[name] = file
	return nil
}

func main() {
	cfg := config{sources: sourceFlags{}}
	check := flag.Bool("check", false, "compare the SBOM and notices in the release folder with the binaries and their inputs")
	flag.StringVar(&cfg.root, "root", ".", "the repository")
	flag.StringVar(&cfg.dist, "dist", "dist", "the release folder")
	flag.StringVar(&cfg.inputs, "inputs", "", "the folder of BINARY.linked files (default ROOT/build-release-inputs)")
	flag.StringVar(&cfg.sysroots, "sysroots", "", "the folder of the sysroots (default ROOT/build-sysroot)")
	flag.StringVar(&cfg.lockFile, "lock", "", "the lock file (default ROOT/release.lock)")
	flag.StringVar(&cfg.zigRoot, "zig", "", "the unpacked locked Zig (for the macOS binary)")
	flag.Var(sourceFlags(cfg.sources), "source", "NAME=ARCHIVE: a locked source archive of the macOS build (repeated)")
	flag.StringVar(&cfg.dpkgInfo, "dpkg-info", "/var/lib/dpkg/info", "dpkg's info folder")
	flag.StringVar(&cfg.common, "common-licenses", "/usr/share/common-licenses", "the common licence texts")
	flag.StringVar(&cfg.version, "version", "", "the release's version")
	flag.StringVar(&cfg.commit, "commit", "", "the release's commit")
	flag.Int64Var(&cfg.time, "time", 0, "the SBOM's time stamp, seconds since 1970")
	flag.Parse()
	if err := run(cfg, *check, os.Stdout); err != nil {
		fmt.Fprintln(os.Stderr, "sbom:", err)
		os.Exit(1)
	}
}

func run(cfg config, check bool, out io.Writer) error {
	abs := func(p *string, def string) {
		if *p == "" {
			*p = def
		}
		if a, err := filepath.Abs(*p); err == nil {
			*p = a
		}
	}
	abs(&cfg.root, ".")
	abs(&cfg.dist, "dist")
	abs(&cfg.inputs, filepath.Join(cfg.root, "build-release-inputs"))
	abs(&cfg.sysroots, filepath.Join(cfg.root, "build-sysroot"))
	abs(&cfg.lockFile, filepath.Join(cfg.root, "release.lock"))
	w, err := newWorld(cfg)
	if err != nil {
		return err
	}
	if check {
		faults, err := w.check()
		if err != nil {
			return err
		}
		if len(faults) > 0 {
			return fmt.Errorf("the SBOM or notices do not match the release:\n  %s", strings.Join(faults, "\n  "))
		}
		fmt.Fprintln(out, "sbom: the SBOM and notices name what every binary links")
		return nil
	}
	bins, err := w.binaries()
	if err != nil {
		return err
	}
	var release []releaseBinary
	notices := map[string]string{}
	for _, bin := range bins {
		comps, err := w.components(bin)
		if err != nil {
			return err
		}
		sum, err := fileSHA256(filepath.Join(cfg.dist, bin))
		if err != nil {
			return err
		}
		release = append(release, releaseBinary{bin, sum, comps})
		notices[bin] = w.notices(bin, comps)
	}
	doc, err := w.bom(release)
	if err != nil {
		return err
	}
	for _, bin := range bins {
		if err := os.WriteFile(filepath.Join(cfg.dist, bin+".notices.txt"), []byte(notices[bin]), 0o644); err != nil {
			return err
		}
		fmt.Fprintf(out, "sbom: %s.notices.txt: %d components\n", bin, len(release[indexOf(bins, bin)].Components))
	}
	return os.WriteFile(filepath.Join(cfg.dist, "sbom.cdx.json"), doc, 0o644)
}

func indexOf(list []string, s string) int {
	for i, v := range list {
		if v == s {
			return i
		}
	}
	return -1
}

func fileSHA256(file string) (string, error) {
	f, err := os.Open(file)
	if err != nil {
		return "", err
	}
	defer f.Close()
	h := sha256.New()
	if _, err := io.Copy(h, f); err != nil {
		return "", err
	}
	return hex.EncodeToString(h.Sum(nil)), nil
}
