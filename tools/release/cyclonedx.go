package main

import (
	"bytes"
	"crypto/sha256"
	"encoding/hex"
	"encoding/json"
	"fmt"
	"sort"
	"time"
)

type object = map[string]any

func licenceList(ls []licence) []any {
	var out []any
	for _, l := range ls {
		switch {
		case l.Expression != "":
			out = append(out, object{"expression": l.Expression})
		case l.ID != "":
			out = append(out, object{"license": object{"id": l.ID}})
		default:
			out = append(out, object{"license": object{"name": l.Name}})
		}
	}
	return out
}

func properties(m map[string]string) []any {
	var keys []string
	for k := range m {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	var out []any
	for _, k := range keys {
		out = append(out, object{"name": k, "value": m[k]})
	}
	return out
}

// releaseBinary is a binary of the release with what it holds.
type releaseBinary struct {
	Name, SHA256 string
	Components   []*component
}

// bom: the CycloneDX 1.5 document of the release; keys sorted (maps),
// components sorted by reference, the serial number derived from the
// binaries, the time the commit's.
func (w *world) bom(bins []releaseBinary) ([]byte, error) {
	seed := sha256.New()
	fmt.Fprintf(seed, "kovo %s\n", w.cfg.version)
	for _, b := range bins {
		fmt.Fprintf(seed, "%s %s\n", b.SHA256, b.Name)
	}
	sum := seed.Sum(nil)
	sum[6] = sum[6]&0x0f | 0x50 // a name-based UUID (version 5 layout)
	sum[8] = sum[8]&0x3f | 0x80
	h := hex.EncodeToString(sum[:16])
	serial := fmt.Sprintf("urn:uuid:%s-%s-%s-%s-%s", h[0:8], h[8:12], h[12:16], h[16:20], h[20:32])

	var components []any
	var deps []any
	var binRefs []string
	all := map[string]*component{}
	for _, b := range bins {
		ref := "binary:" + b.Name
		binRefs = append(binRefs, ref)
		components = append(components, object{
			"bom-ref": ref,
			"type":    "application",
			"name":    b.Name,
			"version": w.cfg.version,
			"hashes":  []any{object{"alg": "SHA-256", "content": b.SHA256}},
		})
		var on []string
		for _, c := range b.Components {
			on = append(on, c.Ref)
			all[c.Ref] = c
		}
		deps = append(deps, object{"ref": ref, "dependsOn": on})
	}
	var refs []string
	for r := range all {
		refs = append(refs, r)
	}
	sort.Strings(refs)
	for _, r := range refs {
		c := all[r]
		o := object{
			"bom-ref":    c.Ref,
			"type":       "library",
			"name":       c.Name,
			"version":    c.Version,
			"purl":       c.Purl,
			"licenses":   licenceList(c.Licence.Licences),
			"properties": properties(c.Properties),
		}
		if c.Supplier != "" {
			o["supplier"] = object{"name": c.Supplier}
		}
		if c.SourcePurl != "" && c.SourcePurl != c.Purl {
			// The Debian source package it was built from.
			o["pedigree"] = object{"ancestors": []any{object{
				"type": "library", "name": c.Source, "version": c.SourceVersion, "purl": c.SourcePurl,
			}}}
		}
		if c.Hash != "" {
			o["hashes"] = []any{object{"alg": "SHA-256", "content": c.Hash}}
		}
		if c.URL != "" {
			o["externalReferences"] = []any{object{"type": "distribution", "url": c.URL}}
		}
		components = append(components, o)
	}
	deps = append(deps, object{"ref": "kovo", "dependsOn": binRefs})
	sort.Slice(deps, func(i, j int) bool { return deps[i].(object)["ref"].(string) < deps[j].(object)["ref"].(string) })

	plugin := object{
		"bom-ref":  "kovo",
		"type":     "application",
		"name":     "kovo",
		"version":  w.cfg.version,
		"purl":     "pkg:generic/kovo@" + purlPart(w.cfg.version),
		"licenses": []any{object{"license": object{"id": "Apache-2.0"}}},
		"supplier": object{"name": "the kovo project"},
	}
	if w.cfg.commit != "" {
		// The commit the release was built from.
		plugin["pedigree"] = object{"commits": []any{object{"uid": w.cfg.commit}}}
		plugin["properties"] = []any{object{"name": "kovo:commit", "value": w.cfg.commit}}
	}
	// The tools that built the release: the installed toolchain packages
	// and toolchain files of the lock, and this program.
	tools := []any{object{"type": "application", "name": "kovo-release", "version": w.cfg.version}}
	for _, e := range w.lock.sel("toolchain", "") {
		t := object{"type": "application", "name": e.Name, "version": e.Version}
		if e.Kind == "tool" {
			t["purl"] = fmt.Sprintf("pkg:deb/debian/%s@%s?arch=%s&distro=%s", purlPart(e.Name), purlPart(e.Version), e.Arch, distro(e.Suite))
			t["supplier"] = object{"name": "Debian"}
		} else {
			t["hashes"] = []any{object{"alg": "SHA-256", "content": e.Sum}}
		}
		tools = append(tools, t)
	}
	doc := object{
		"bomFormat":    "CycloneDX",
		"specVersion":  "1.5",
		"serialNumber": serial,
		"version":      1,
		"metadata": object{
			"timestamp": time.Unix(w.cfg.time, 0).UTC().Format(time.RFC3339),
			"component": plugin,
			"supplier":  object{"name": "the kovo project"},
			"tools":     object{"components": tools},
		},
		"components":   components,
		"dependencies": deps,
	}
	var out bytes.Buffer
	enc := json.NewEncoder(&out)
	enc.SetEscapeHTML(false)
	enc.SetIndent("", "  ")
	if err := enc.Encode(doc); err != nil {
		return nil, err
	}
	return out.Bytes(), nil
}
