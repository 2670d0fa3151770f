package e2e

// Links to the next page of a list reach the host's curl only as one path on
// the API: any other link fails the listing before the host is asked.

import (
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
