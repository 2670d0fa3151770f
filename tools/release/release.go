package main

import (
	"bytes"
	"fmt"
	"io"
	"os"
	"os/exec"
	"path/filepath"
	"strings"
)

// releaseModel: every binary of the release folder with its components.
func releaseModel(cfg config) (*world, []releaseBinary, error) {
	w, err := newWorld(cfg)
	if err != nil {
		return nil, nil, err
	}
	bins, err := w.binaries()
	if err != nil {
		return nil, nil, err
	}
	var release []releaseBinary
	for _, bin := range bins {
		comps, err := w.components(bin)
		if err != nil {
			return nil, nil, err
		}
		sum, err := fileSHA256(filepath.Join(cfg.dist, bin))
		if err != nil {
			return nil, nil, err
		}
		release = append(release, releaseBinary{bin, sum, comps})
	}
	return w, release, nil
}

// writeNotices writes BINARY.notices.txt beside each binary.
func writeNotices(cfg config, out io.Writer) error {
	w, release, err := releaseModel(cfg)
	if err != nil {
		return err
	}
	for _, b := range release {
		text, err := w.notices(b.Name, b.Components)
		if err != nil {
			return err
		}
		if err := os.WriteFile(filepath.Join(cfg.dist, b.Name+".notices.txt"), []byte(text), 0o644); err != nil {
			return err
		}
		fmt.Fprintf(out, "notices: %s.notices.txt: %d components, %d bytes\n", b.Name, len(b.Components), len(text))
	}
	return nil
}

// writeSBOM writes the release's sbom.cdx.json.
func writeSBOM(cfg config, out io.Writer) error {
	w, release, err := releaseModel(cfg)
	if err != nil {
		return err
	}
	doc, err := w.bom(release)
	if err != nil {
		return err
	}
	fmt.Fprintf(out, "sbom: sbom.cdx.json: %d binaries\n", len(release))
	return os.WriteFile(filepath.Join(cfg.dist, "sbom.cdx.json"), doc, 0o644)
}

// checkRelease compares the SBOM and notices of the release folder with the
// binaries and what their links took.
func checkRelease(cfg config, out io.Writer) error {
	w, err := newWorld(cfg)
	if err != nil {
		return err
	}
	faults, err := w.check()
	if err != nil {
		return err
	}
	if len(faults) > 0 {
		return fmt.Errorf("the SBOM or notices do not match the release:\n  %s", strings.Join(faults, "\n  "))
	}
	fmt.Fprintln(out, "sbom-check: the SBOM and notices name what every binary links")
	return nil
}

// validateSBOM checks DIST/sbom.cdx.json against CycloneDX's published
// JSON schema (strict) with the validator of the npm package
// @cyclonedx/cyclonedx-library that scripts/sbom-validate pins (installed
// with npm ci into the cache, kept while its lock stays the same), and
// shows that the validator refuses a copy with a field the schema lacks.
func validateSBOM(root, dist string) error {
	sbom := filepath.Join(dist, "sbom.cdx.json")
	data, err := os.ReadFile(sbom)
	if err != nil {
		return fmt.Errorf("%v; run scripts/release.sh", err)
	}
	src := filepath.Join(root, "scripts", "sbom-validate")
	dir := filepath.Join(cacheDir(), "sbom-validate")
	want, err := os.ReadFile(filepath.Join(src, "package-lock.json"))
	if err != nil {
		return err
	}
	have, _ := os.ReadFile(filepath.Join(dir, "package-lock.json"))
	if !bytes.Equal(want, have) || !exists(filepath.Join(dir, "node_modules", "@cyclonedx", "cyclonedx-library")) {
		os.RemoveAll(dir)
		if err := os.MkdirAll(dir, 0o755); err != nil {
			return err
		}
		for _, f := range []string{"package.json", "package-lock.json"} {
			b, err := os.ReadFile(filepath.Join(src, f))
			if err != nil {
				return err
			}
			if err := os.WriteFile(filepath.Join(dir, f), b, 0o644); err != nil {
				return err
			}
		}
		cmd := exec.Command("npm", "ci", "--omit=optional", "--ignore-scripts", "--no-audit", "--no-fund", "--loglevel=error")
		cmd.Dir, cmd.Stdout, cmd.Stderr = dir, os.Stderr, os.Stderr
		if err := cmd.Run(); err != nil {
			os.RemoveAll(dir)
			return fmt.Errorf("npm ci of the SBOM validator failed: %v", err)
		}
	}
	validate := func(file string) ([]byte, error) {
		cmd := exec.Command("node", filepath.Join(src, "validate.js"), file)
		cmd.Env = append(os.Environ(), "NODE_PATH="+filepath.Join(dir, "node_modules"))
		return cmd.CombinedOutput()
	}
	if msg, err := validate(sbom); err != nil {
		return fmt.Errorf("%s does not follow CycloneDX's schema: %s", sbom, msg)
	}
	broken := bytes.Replace(data, []byte(`"bomFormat"`), []byte(`"kovoNoSuchField": true, "bomFormat"`), 1)
	tmp, err := os.CreateTemp("", "kovo-broken-*.cdx.json")
	if err != nil {
		return err
	}
	defer os.Remove(tmp.Name())
	tmp.Write(broken)
	tmp.Close()
	if _, err := validate(tmp.Name()); err == nil {
		return fmt.Errorf("the validator took an SBOM with a field CycloneDX's schema lacks")
	}
	return nil
}
