package main

import (
	"encoding/json"
	"fmt"
	"os"
	"path/filepath"
	"strings"
)

// check compares the release folder's SBOM and notices with the binaries
// and what their links really read; it returns every difference found.
func (w *world) check() ([]string, error) {
	data, err := os.ReadFile(filepath.Join(w.cfg.dist, "sbom.cdx.json"))
	if err != nil {
		return nil, err
	}
	var doc struct {
		Components []struct {
			Ref     string `json:"bom-ref"`
			Name    string `json:"name"`
			Version string `json:"version"`
			Hashes  []struct {
				Alg     string `json:"alg"`
				Content string `json:"content"`
			} `json:"hashes"`
		} `json:"components"`
		Dependencies []struct {
			Ref       string   `json:"ref"`
			DependsOn []string `json:"dependsOn"`
		} `json:"dependencies"`
	}
	if err := json.Unmarshal(data, &doc); err != nil {
		return nil, fmt.Errorf("sbom.cdx.json: %v", err)
	}
	type entry struct{ version, sha string }
	listed := map[string]entry{}
	for _, c := range doc.Components {
		e := entry{version: c.Version}
		for _, h := range c.Hashes {
			if h.Alg == "SHA-256" {
				e.sha = h.Content
			}
		}
		listed[c.Ref] = e
	}
	deps := map[string]map[string]bool{}
	for _, d := range doc.Dependencies {
		deps[d.Ref] = map[string]bool{}
		for _, r := range d.DependsOn {
			deps[d.Ref][r] = true
		}
	}

	var faults []string
	bins, err := w.binaries()
	if err != nil {
		return nil, err
	}
	inDist := map[string]bool{}
	for _, bin := range bins {
		ref := "binary:" + bin
		inDist[ref] = true
		sum, err := fileSHA256(filepath.Join(w.cfg.dist, bin))
		if err != nil {
			return nil, err
		}
		if e, ok := listed[ref]; !ok {
			faults = append(faults, bin+": not in the SBOM")
			continue
		} else if e.sha != sum {
			faults = append(faults, fmt.Sprintf("%s: the SBOM gives SHA-256 %s, the file has %s", bin, e.sha, sum))
		}
		if !deps["kovo"][ref] {
			faults = append(faults, bin+": not a dependency of kovo in the SBOM")
		}
		comps, err := w.components(bin)
		if err != nil {
			return nil, err
		}
		notices, err := os.ReadFile(filepath.Join(w.cfg.dist, bin+".notices.txt"))
		if err != nil {
			faults = append(faults, bin+": no notices file")
		}
		for _, c := range comps {
			e, ok := listed[c.Ref]
			switch {
			case !ok:
				faults = append(faults, fmt.Sprintf("%s: %s is not in the SBOM", bin, c.Ref))
			case e.version != c.Version || e.sha != c.Hash:
				faults = append(faults, fmt.Sprintf("%s: the SBOM gives %s version %q SHA-256 %q, the input is %q %q", bin, c.Ref, e.version, e.sha, c.Version, c.Hash))
			}
			if !deps[ref][c.Ref] {
				faults = append(faults, fmt.Sprintf("%s: its link takes %s, which the SBOM does not name as its dependency", bin, c.Ref))
			}
			if notices != nil && !noticesHold(string(notices), c) {
				faults = append(faults, fmt.Sprintf("%s: its notices lack the copyright lines or licence of %s %s (%s)", bin, c.Name, c.Version, c.TextFrom))
			}
		}
	}
	for _, c := range doc.Components {
		if strings.HasPrefix(c.Ref, "binary:") && !inDist[c.Ref] {
			faults = append(faults, c.Name+": in the SBOM, not in the release folder")
		}
	}
	return faults, nil
}

// noticesHold: the notices give the component its own section with its
// licence and every copyright line of the files compiled in.
func noticesHold(notices string, c *component) bool {
	i := strings.Index(notices, "\n"+c.Name+" "+c.Version+"\n")
	if i < 0 {
		return false
	}
	section := notices[i+1:]
	if o := strings.Index(section, "\nOrigin: "); o >= 0 {
		if next := strings.Index(section[o+1:], "\nOrigin: "); next >= 0 {
			section = section[:o+1+next]
		}
	}
	if !strings.Contains(section, "Licence: "+licenceSummary(c.Licence.Licences)) {
		return false
	}
	for _, line := range c.Licence.Copyright {
		if !strings.Contains(section, "  "+line+"\n") {
			return false
		}
	}
	return true
}
