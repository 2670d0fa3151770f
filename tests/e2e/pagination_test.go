package e2e

// Links to the next page of a list reach the host's curl only as one path on
// the API: any other link fails the listing before the host is asked, shown
// with its password hidden. A list ends: at a link back to a page already
// read however it is spelled, at the answer's own count of pages, and at
// 1000 pages, each read counted at the host.

import (
	"encoding/json"
	"fmt"
	"strings"
	"testing"
)

func TestPaginationLinksStayOnTheApi(t *testing.T) {
	const v2First = "/v2/spaces/space-guid/services"
	v2Page := func(next string) string {
		return `{"next_url":` + jsonText(t, next) + `,"resources":[{"entity":{"label":"pg","extra":null}}]}`
	}
	v3Page := func(next string) string {
		return `{"pagination":{"next":{"href":` + jsonText(t, next) + `}},"resources":[]}`
	}
	cases := []struct {
		name, v2, link, stderr string
		commands               [][]string
	}{
		{name: "v2 option", link: "--output=/tmp/kovo-page",
			stderr: `Failed to list marketplace: error unmarshaling ` + v2First +
				` response: next_url "--output=/tmp/kovo-page" is not a path on the API` + "\n",
			commands: [][]string{{"curl", v2First}}},
		{name: "v2 other host", link: "https://elsewhere.example.com//evil.example.com/x",
			stderr: `Failed to list marketplace: error unmarshaling ` + v2First +
				` response: next_url "https://elsewhere.example.com//evil.example.com/x" is not a path on the API` + "\n",
			commands: [][]string{{"curl", v2First}}},
		{name: "v3 host-relative", v2: "off", link: "//evil.example.com/v3/service_offerings",
			stderr: `Failed to list marketplace: error unmarshaling ` + v3Offerings +
				` response: next page "//evil.example.com/v3/service_offerings" is not a path on the API` + "\n",
			commands: [][]string{{"curl", v2First}, {"curl", v3Offerings}}},
		{name: "v3 line break", v2: "removed", link: "/v3/service_offerings?page=2\r\n-X",
			stderr: `Failed to list marketplace: error unmarshaling ` + v3Offerings +
				` response: next page "/v3/service_offerings?page=2\r\n-X" is not a path on the API` + "\n",
			commands: [][]string{{"curl", v2First}, {"curl", v3Offerings}}},
		{name: "v2 password", link: "https://user:s3cret@evil.example.com//x",
			stderr: `Failed to list marketplace: error unmarshaling ` + v2First +
				` response: next_url "https://user:***@evil.example.com//x" is not a path on the API` + "\n",
			commands: [][]string{{"curl", v2First}}},
		{name: "v2 tab", link: "/v2/spaces/space-guid/services?page=2\t-X",
			stderr: `Failed to list marketplace: error unmarshaling ` + v2First +
				` response: next_url "/v2/spaces/space-guid/services?page=2\t-X" is not a path on the API` + "\n",
			commands: [][]string{{"curl", v2First}}},
		{name: "v3 NUL", v2: "off", link: "https://api.example.com/v3/service_offerings?page=2\x00",
			stderr: `Failed to list marketplace: error unmarshaling ` + v3Offerings +
				` response: next page "https://api.example.com/v3/service_offerings?page=2\x00" is not a path on the API` + "\n",
			commands: [][]string{{"curl", v2First}, {"curl", v3Offerings}}},
	}
	for _, c := range cases {
		c := c
		t.Run(c.name, func(t *testing.T) {
			t.Parallel()
			api := StartAPI(t)
			var sc Scenario
			if c.v2 == "" {
				sc = Space(t, api)
				sc.Commands = append([]HostCommand{{Args: []string{"curl", v2First}, Output: Text(v2Page(c.link))}},
					sc.Commands...)
			} else {
				sc = spaceWithoutV2(t, api, c.v2)
				sc.Commands = append([]HostCommand{{Args: []string{"curl", v3Offerings}, Output: Text(v3Page(c.link))}},
					sc.Commands...)
			}
			res := Kovo(t, Options{Env: api.Env()}, sc, "marketplace")
			if res.Status != 1 || res.Stdout != "" || res.Stderr != c.stderr {
				t.Errorf("status %d, stdout %q, stderr\n%q\nwant 1, \"\",\n%q", res.Status, res.Stdout, res.Stderr, c.stderr)
			}
			var commands, want []string
			for _, call := range res.Calls {
				if call.Method == "CallCoreCommand" {
					commands = append(commands, string(call.Args))
				}
			}
			for _, args := range c.commands {
				want = append(want, jsonText(t, args))
			}
			if strings.Join(commands, "\n") != strings.Join(want, "\n") {
				t.Errorf("host commands\n%s\nwant\n%s", strings.Join(commands, "\n"), strings.Join(want, "\n"))
			}
		})
	}
}

func TestPaginationEnds(t *testing.T) {
	const v2First = "/v2/spaces/space-guid/services"
	v2Page := func(next string, total int) string {
		return `{"total_results":3,"total_pages":` + fmt.Sprint(total) + `,"next_url":` + jsonText(t, next) +
			`,"resources":[{"entity":{"label":"pg","extra":null}}]}`
	}
	v3Page := func(next string, total int) string {
		return `{"pagination":{"total_pages":` + fmt.Sprint(total) + `,"next":{"href":` + jsonText(t, next) +
			`}},"resources":[]}`
	}
	page := func(n int) string { return v3Offerings + "&page=" + fmt.Sprint(n) }
	endless := map[string]string{v3Offerings: v3Page("https://api.example.com"+page(2), 0)}
	for n := 2; n <= 1001; n++ {
		endless[page(n)] = v3Page("https://api.example.com"+page(n+1), 0)
	}
	cases := []struct {
		name, v2, stderr string
		pages            map[string]string // path -> answer
		reads            int               // curls of pages
	}{
		{name: "v2 link back, spelled anew",
			pages: map[string]string{
				v2First:             v2Page(v2First+"?page=2", 0),
				v2First + "?page=2": v2Page("/v2/spaces/space-guid/./services?&#again", 0),
			},
			stderr: "Failed to list marketplace: next_url /v2/spaces/space-guid/./services?&#again repeats a page already read\n",
			reads:  2},
		{name: "v3 link back, escaped",
			v2: "off",
			pages: map[string]string{
				v3Offerings: v3Page("https://api.example.com/v3/service%5Fofferings?per_page=5000&space_guids=space-guid", 0),
			},
			stderr: "Failed to list marketplace: next page /v3/service%5Fofferings?per_page=5000&space_guids=space-guid repeats a page already read\n",
			reads:  1},
		{name: "v2 past its count",
			pages: map[string]string{
				v2First:             v2Page(v2First+"?page=2", 2),
				v2First + "?page=2": v2Page(v2First+"?page=3", 2),
			},
			stderr: "Failed to list marketplace: next_url " + v2First + "?page=3 leads past the last page: the answer counts 2 pages\n",
			reads:  2},
		{name: "v3 past its count",
			v2:     "removed",
			pages:  map[string]string{v3Offerings: v3Page("https://api.example.com"+page(2), 1)},
			stderr: "Failed to list marketplace: next page " + page(2) + " leads past the last page: the answer counts 1 page\n",
			reads:  1},
		{name: "v3 without end", v2: "off", pages: endless,
			stderr: "Failed to list marketplace: next page " + page(1001) + " leads past 1000 pages, the most read of one list\n",
			reads:  1000},
	}
	for _, c := range cases {
		c := c
		t.Run(c.name, func(t *testing.T) {
			t.Parallel()
			api := StartAPI(t)
			var sc Scenario
			if c.v2 == "" {
				sc = Space(t, api)
			} else {
				sc = spaceWithoutV2(t, api, c.v2)
			}
			var scripted []HostCommand
			for path, answer := range c.pages {
				scripted = append(scripted, HostCommand{Args: []string{"curl", path}, Output: Text(answer)})
			}
			sc.Commands = append(scripted, sc.Commands...)
			res := Kovo(t, Options{Env: api.Env()}, sc, "marketplace")
			if res.Status != 1 || res.Stdout != "" || res.Stderr != c.stderr {
				t.Errorf("status %d, stdout %q, stderr\n%q\nwant 1, \"\",\n%q", res.Status, res.Stdout, res.Stderr, c.stderr)
			}
			reads := 0
			for _, call := range res.Calls {
				if call.Method != "CallCoreCommand" {
					continue
				}
				var args []string
				if err := json.Unmarshal(call.Args, &args); err == nil && len(args) == 2 && args[0] == "curl" &&
					c.pages[args[1]] != "" {
					reads++
				}
			}
			if reads != c.reads {
				t.Errorf("%d pages read, want %d", reads, c.reads)
			}
		})
	}
}
