// Command benchlist is the yardstick of the listing benchmark: a plain Go
// program doing what "kovo list-backups" does with the answer.
//
// Usage:
//
//	benchlist gen -n N -seed S         writes a listing answer of N backups in random order
//	benchlist scenario -url BASE       writes a fake host scenario (../fakehost) in which
//	                                    the instance my-db has its lifecycle API at BASE
//	benchlist list -url URL [-name NAME] fetches URL over TLS (roots from SSL_CERT_FILE),
//	                                    decodes with encoding/json, sorts newest first with
//	                                    sort.Slice and prints the report without colour
//
// The generated backups have distinct timestamps, so that any sort gives the
// same order and both programs print the same bytes.
package main

import (
	"bufio"
	"encoding/json"
	"flag"
	"fmt"
	"io"
	"log"
	"math/rand"
	"net/http"
	"os"
	"sort"
	"strings"
	"time"
	"unicode/utf8"
)

type backupData struct {
	ID        string `json:"ID"`
	Timestamp int64  `json:"Timestamp"`
}

type backups struct {
	Backups []backupData `json:"backups"`
}

func generate(n int, seed int64) {
	out := bufio.NewWriterSize(os.Stdout, 1<<20)
	defer out.Flush()
	r := rand.New(rand.NewSource(seed))
	order := r.Perm(n)
	const newest = 1765000000
	out.WriteString(`{"backups":[`)
	for i, k := range order {
		if i > 0 {
			out.WriteByte(',')
		}
		fmt.Fprintf(out, `{"id":"backup-%07d","timestamp":%d}`, k, newest-int64(k)*37)
	}
	out.WriteString("]}\n")
}

// width is the report's column width of a text: three-byte characters count two.
func width(s string) int {
	w := 0
	for len(s) > 0 {
		_, size := utf8.DecodeRuneInString(s)
		if size == 3 {
			w += 2
		} else {
			w++
		}
		s = s[size:]
	}
	return w
}

func list(url, name string) {
	resp, err := http.Get(url)
	if err != nil {
		log.Fatal(err)
	}
	body, err := io.ReadAll(resp.Body)
	resp.Body.Close()
	if err != nil {
		log.Fatal(err)
	}
	var record backups
	if err := json.Unmarshal(body, &record); err != nil {
		log.Fatal(err)
	}
	body = nil
	sort.Slice(record.Backups, func(i, j int) bool {
		return record.Backups[i].Timestamp > record.Backups[j].Timestamp
	})
	out := bufio.NewWriterSize(os.Stdout, 1<<20)
	defer out.Flush()
	fmt.Fprintf(out, "Getting backups of service instance %s in org acme / space dev as alice...\n", name)
	idWidth := width("Backup ID")
	for _, b := range record.Backups {
		if w := width(b.ID); w > idWidth {
			idWidth = w
		}
	}
	out.WriteString("Backup ID" + strings.Repeat(" ", idWidth-width("Backup ID")) + "   Time of Backup\n")
	for _, b := range record.Backups {
		out.WriteString(b.ID)
		out.WriteString(strings.Repeat(" ", idWidth-width(b.ID)+3))
		out.WriteString(time.Unix(b.Timestamp, 0).UTC().Format("Mon Jan _2 15:04:05 UTC 2006"))
		out.WriteByte('\n')
	}
}

// scenario writes the fake host's scenario: user alice in org acme / space
// dev, and the host commands that resolve my-db.
func scenario(base string) {
	entity := func(fields map[string]any) string {
		data, _ := json.Marshal(map[string]any{"metadata": map[string]any{"guid": "x"}, "entity": fields})
		return string(data)
	}
	extra, _ := json.Marshal(map[string]any{"kovo": true, "kovoAPI": base})
	sc := map[string]any{
		"org":   map[string]string{"name": "acme", "guid": "org-guid"},
		"space": map[string]string{"name": "dev", "guid": "space-guid"},
		"user":  "alice",
		"token": "bearer bench",
		"commands": []map[string]any{
			{"args": []string{"service", "my-db", "--guid"}, "lines": []string{"db-guid"}},
			{"args": []string{"curl", "/v2/service_instances/db-guid"}, "output": entity(map[string]any{
				"name": "my-db", "service_guid": "svc-db-guid", "service_plan_url": "/v2/service_plans/plan-db-guid"})},
			{"args": []string{"curl", "/v2/services/svc-db-guid"}, "output": entity(map[string]any{
				"label": "kovo-db", "unique_id": "service-id", "extra": string(extra)})},
			{"args": []string{"curl", "/v2/service_plans/plan-db-guid"}, "output": entity(map[string]any{
				"name": "small", "unique_id": "plan-id"})},
		},
	}
	data, err := json.Marshal(sc)
	if err != nil {
		log.Fatal(err)
	}
	os.Stdout.Write(append(data, '\n'))
}

func main() {
	log.SetFlags(0)
	log.SetPrefix("benchlist: ")
	if len(os.Args) < 2 {
		log.Fatal("usage: benchlist gen|list|scenario ...")
	}
	flags := flag.NewFlagSet(os.Args[1], flag.ExitOnError)
	n := flags.Int("n", 1000, "number of backups")
	seed := flags.Int64("seed", 1, "random seed")
	url := flags.String("url", "", "listing URL")
	name := flags.String("name", "my-db", "service instance name in the heading")
	flags.Parse(os.Args[2:])
	switch os.Args[1] {
	case "gen":
		generate(*n, *seed)
	case "list":
		list(*url, *name)
	case "scenario":
		scenario(*url)
	default:
		log.Fatal("usage: benchlist gen|list|scenario ...")
	}
}
