// Command reference prints what Go's standard library makes of a corpus of
// inputs, for the differential tests of the plugin's JSON, quoting and URL
// code. Usage: reference CORPUS RESULTS.
//
// Each corpus line is a kind and hex-encoded fields separated by tabs; each
// result line is the hex encoding of one canonical text, in the order of
// the corpus.
package main

import (
	"bufio"
	"bytes"
	"encoding/hex"
	"encoding/json"
	"errors"
	"fmt"
	"net/url"
	"os"
	"path"
	"strconv"
	"strings"
)

// Record shapes mirrored by the C++ side. Unnamed struct types, so that
// type errors name no struct.
type shapeA = struct {
	Label string `json:"label"`
	Kovo  bool   `json:"kovo"`
	Big   int64  `json:"big"`
	Sub   struct {
		Name  string `json:"name"`
		Flag  bool   `json:"flag"`
		Small int32  `json:"small"`
	} `json:"sub"`
	Items []struct {
		ID        string `json:"ID"`
		Timestamp int64  `json:"Timestamp"`
	} `json:"items"`
}

type shapeB = struct {
	Msg     string `json:"user_message"`
	KovoAPI string `json:"kovoAPI"`
	Kovo    bool   `json:"kovo"`
	Count   int32  `json:"count"`
	Entity  struct {
		UniqueID string `json:"unique_id"`
		Extra    string `json:"extra"`
	} `json:"entity"`
}

type restoreRequest struct {
	PlanId                    string `json:"plan_id"`
	ServiceId                 string `json:"service_id"`
	BackupID                  string `json:"backup_id,omitempty"`
	TargetTimestamp           string `json:"target_timestamp,omitempty"`
	RestorePoint              string `json:"restore_point,omitempty"`
	SourceServiceInstanceGUID string `json:"source_service_instance_guid,omitempty"`
}

func hx(s string) string { return hex.EncodeToString([]byte(s)) }

func renderA(a *shapeA) string {
	var b strings.Builder
	fmt.Fprintf(&b, "label=%s kovo=%v big=%d sub={%s,%v,%d} items=[", hx(a.Label), a.Kovo, a.Big,
		hx(a.Sub.Name), a.Sub.Flag, a.Sub.Small)
	for _, i := range a.Items {
		fmt.Fprintf(&b, "{%s,%d}", hx(i.ID), i.Timestamp)
	}
	b.WriteString("]")
	return b.String()
}

func renderB(s *shapeB) string {
	return fmt.Sprintf("msg=%s api=%s kovo=%v count=%d entity={%s,%s}", hx(s.Msg), hx(s.KovoAPI),
		s.Kovo, s.Count, hx(s.Entity.UniqueID), hx(s.Entity.Extra))
}

func errText(err error) string {
	if err == nil {
		return "ok"
	}
	return "error: " + err.Error()
}

func decode(data []byte, first bool, v any) error {
	if first {
		return json.NewDecoder(bytes.NewReader(data)).Decode(v)
	}
	return json.Unmarshal(data, v)
}

func decodeShapes(data []byte, first bool) string {
	var a shapeA
	errA := decode(data, first, &a)
	var b shapeB
	errB := decode(data, first, &b)
	return errText(errA) + "\n" + renderA(&a) + "\n" + errText(errB) + "\n" + renderB(&b)
}

// The encoder of newer Go versions writes backspace and form feed as \b
// and \f; this one writes \u0008 and \u000c. The plugin follows the newer.
func shortControlEscapes(s string) string {
	var b strings.Builder
	for i := 0; i < len(s); i++ {
		if s[i] == '\\' && i+1 < len(s) {
			if strings.HasPrefix(s[i+1:], "u0008") {
				b.WriteString(`\b`)
				i += 5
				continue
			}
			if strings.HasPrefix(s[i+1:], "u000c") {
				b.WriteString(`\f`)
				i += 5
				continue
			}
			b.WriteByte(s[i])
			b.WriteByte(s[i+1])
			i++
			continue
		}
		b.WriteByte(s[i])
	}
	return b.String()
}

// The redaction net/http applies to URLs in its errors.
func stripPassword(u *url.URL) string {
	if _, set := u.User.Password(); set {
		return strings.Replace(u.String(), u.User.String()+"@", u.User.Username()+":***@", 1)
	}
	return u.String()
}

func describeURL(raw string) string {
	u, err := url.Parse(raw)
	// The plugin refuses control characters anywhere (the reference lets them
	// through in a fragment) and names the whole value in every failure.
	if strings.IndexFunc(raw, func(r rune) bool { return r < 0x20 || r == 0x7f }) >= 0 {
		err = &url.Error{Op: "parse", URL: raw, Err: errors.New("net/url: invalid control character in URL")}
	}
	var uerr *url.Error
	if errors.As(err, &uerr) {
		uerr.URL = raw
	}
	if err != nil {
		return "error: " + err.Error()
	}
	user := "-"
	if u.User != nil {
		user = hx(u.User.Username())
		if p, set := u.User.Password(); set {
			user += ":" + hx(p)
		}
	}
	fields := []string{
		"scheme=" + hx(u.Scheme), "opaque=" + hx(u.Opaque), "user=" + user, "host=" + hx(u.Host),
		"path=" + hx(u.Path), "rawpath=" + hx(u.RawPath), "forcequery=" + strconv.FormatBool(u.ForceQuery),
		"query=" + hx(u.RawQuery), "fragment=" + hx(u.Fragment), "rawfragment=" + hx(u.RawFragment),
		"omithost=" + strconv.FormatBool(u.OmitHost), "string=" + hx(u.String()),
		"redacted=" + hx(stripPassword(u)), "escapedpath=" + hx(u.EscapedPath()),
		"hostname=" + hx(u.Hostname()), "port=" + hx(u.Port()),
	}
	return strings.Join(fields, "\n")
}

func evaluate(kind string, args []string) (string, error) {
	switch kind {
	case "json-whole", "json-first":
		return decodeShapes([]byte(args[0]), kind == "json-first"), nil
	case "marshal":
		r := restoreRequest{args[0], args[1], args[2], args[3], args[4], args[5]}
		out, err := json.Marshal(r)
		if err != nil {
			return "", err
		}
		return shortControlEscapes(string(out)), nil
	case "quote":
		return strconv.Quote(args[0]), nil
	case "url":
		return describeURL(args[0]), nil
	case "query":
		v := url.Values{}
		for i := 0; i+1 < len(args); i += 2 {
			v.Add(args[i], args[i+1])
		}
		return v.Encode(), nil
	case "escape":
		// The path escaping that rendering uses; the leading "/" stops a lone "*" being kept as it is.
		pathEscaped := (&url.URL{Path: "/" + args[0]}).EscapedPath()[1:]
		return url.QueryEscape(args[0]) + "\n" + pathEscaped, nil
	case "clean":
		return path.Clean(args[0]), nil
	case "join":
		return path.Join(args...), nil
	}
	return "", fmt.Errorf("unknown kind %q", kind)
}

func run(corpus, results string) error {
	in, err := os.Open(corpus)
	if err != nil {
		return err
	}
	defer in.Close()
	out, err := os.Create(results)
	if err != nil {
		return err
	}
	w := bufio.NewWriter(out)
	scanner := bufio.NewScanner(in)
	scanner.Buffer(make([]byte, 1<<20), 1<<26)
	for line := 1; scanner.Scan(); line++ {
		parts := strings.Split(scanner.Text(), "\t")
		args := make([]string, 0, len(parts)-1)
		for _, p := range parts[1:] {
			b, err := hex.DecodeString(p)
			if err != nil {
				return fmt.Errorf("line %d: %v", line, err)
			}
			args = append(args, string(b))
		}
		text, err := evaluate(parts[0], args)
		if err != nil {
			return fmt.Errorf("line %d: %v", line, err)
		}
		fmt.Fprintln(w, hx(text))
	}
	if err := scanner.Err(); err != nil {
		return err
	}
	if err := w.Flush(); err != nil {
		return err
	}
	return out.Close()
}

func main() {
	if len(os.Args) != 3 {
		fmt.Fprintln(os.Stderr, "usage: reference CORPUS RESULTS")
		os.Exit(2)
	}
	if err := run(os.Args[1], os.Args[2]); err != nil {
		fmt.Fprintln(os.Stderr, "reference:", err)
		os.Exit(1)
	}
}
