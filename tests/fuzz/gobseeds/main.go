// Command gobseeds writes the seed streams of the gob fuzz target: what a
// host made with Go's encoding/gob and net/rpc sends back on one connection
// (response header, then reply, for every call), plus streams with every
// shape of value gob can carry. Run by hand; its output is committed.
//
//	go run ./fuzz/gobseeds DIR
package main

import (
	"bytes"
	"encoding/gob"
	"fmt"
	"math"
	"net/rpc"
	"os"
	"path/filepath"
	"strings"
	"time"

	models "kovotests/fakehost/plugin_models"
)

// Shapes the host never sends but a stream may hold.
type Inner struct {
	A int
	B string
}

type Node struct {
	Name string
	Kids []Node
	Next *Node
}

type Circle struct{ R float64 }

// An org reply with more than the client asks for: flags and an interface
// beside the fields it reads, which it reads past.
type FloodedOrg struct {
	OrganizationFields models.OrganizationFields
	Flags              []bool
	Any                any
}

// A response header whose Seq is a text.
type TextSeq struct {
	ServiceMethod string
	Seq           string
	Error         string
}

type Shapes struct {
	Flag   bool
	Small  int8
	Neg    int
	Big    int64
	Huge   uint64
	Real   float64
	Cplx   complex128
	Text   string
	Raw    []byte
	Arr    [3]int
	List   []int32
	Dict   map[string]int
	Groups map[int][]string
	In     Inner
	Ptr    *Inner
	Tree   Node
	Any    any
	Many   []any
	When   time.Time
	Inner
}

func init() {
	gob.Register(Circle{})
	gob.Register(Inner{})
	gob.Register([]bool{})
}

func reply(method string, seq uint64, errText string) rpc.Response {
	return rpc.Response{ServiceMethod: "CliRpcCmd." + method, Seq: seq, Error: errText}
}

func stream(values ...any) []byte {
	var buf bytes.Buffer
	enc := gob.NewEncoder(&buf)
	for _, v := range values {
		if err := enc.Encode(v); err != nil {
			fmt.Fprintln(os.Stderr, err)
			os.Exit(1)
		}
	}
	return buf.Bytes()
}

func flags(n int) []bool {
	out := make([]bool, n)
	for i := range out {
		out[i] = true
	}
	return out
}

func chain(depth int) Node {
	n := Node{Name: "leaf"}
	for i := 0; i < depth; i++ {
		n = Node{Name: fmt.Sprint(i), Kids: []Node{n}}
	}
	return n
}

func main() {
	if len(os.Args) != 2 {
		fmt.Fprintln(os.Stderr, "usage: gobseeds DIR")
		os.Exit(2)
	}
	org := models.Organization{}
	org.Guid, org.Name = "1c8e2f4a-0b5d-4e7f-9a3c-6d2b8e1f0a47", "acme"
	org.QuotaDefinition = models.QuotaFields{Guid: "q-1", Name: "default", MemoryLimit: 10240,
		InstanceMemoryLimit: -1, RoutesLimit: 1000, ServicesLimit: 100, NonBasicServicesAllowed: true}
	space := models.Space{}
	space.Guid, space.Name, space.AllowSSH = "7f3d9b2c-5a1e-4c8d-b6f0-2e9a4d7c1b35", "dev", true

	instance := []string{
		"{",
		`   "metadata": {`,
		`      "guid": "5b2e8f1d-3c7a-4e9b-a0d6-1f4c8b2e7a93",`,
		`      "url": "/v2/service_instances/5b2e8f1d-3c7a-4e9b-a0d6-1f4c8b2e7a93"`,
		"   },",
		`   "entity": {`,
		`      "name": "my-db",`,
		`      "service_guid": "9d4f1b7e-2a6c-4d8e-b3f5-0c7a9e2d4b61",`,
		`      "service_plan_url": "/v2/service_plans/e2a7c4f9-1b3d-4a6e-8c5f-7d0b2e9a1c48"`,
		"   }",
		"}",
	}
	seeds := map[string][]byte{
		"username":         stream(reply("Username", 0, ""), "admin"),
		"access-token":     stream(reply("AccessToken", 0, ""), "bearer eyJhbGciOiJSUzI1NiJ9.eyJ1c2VyIjoiYWRtaW4ifQ.c2ln"),
		"ssl-disabled":     stream(reply("IsSSLDisabled", 0, ""), true),
		"min-cli-version":  stream(reply("IsMinCliVersion", 0, ""), false),
		"set-metadata":     stream(reply("SetPluginMetadata", 0, ""), true),
		"current-org":      stream(reply("GetCurrentOrg", 0, ""), org),
		"current-space":    stream(reply("GetCurrentSpace", 0, ""), space),
		"empty-org":        stream(reply("GetCurrentOrg", 0, ""), models.Organization{}),
		"error-reply":      stream(reply("Username", 0, "not logged in"), struct{}{}),
		"empty-error-text": stream(reply("AccessToken", 0, ""), ""),
		"command-output": stream(
			reply("DisableTerminalOutput", 0, ""), true,
			reply("CallCoreCommand", 1, ""), true,
			reply("GetOutputAndReset", 2, ""), instance),
		"service-guid": stream(
			reply("DisableTerminalOutput", 0, ""), true,
			reply("CallCoreCommand", 1, ""), true,
			reply("GetOutputAndReset", 2, ""), []string{"5b2e8f1d-3c7a-4e9b-a0d6-1f4c8b2e7a93", ""}),
		"command-failed": stream(
			reply("DisableTerminalOutput", 0, ""), true,
			reply("CallCoreCommand", 1, "Service instance my-db not found"), struct{}{},
			reply("GetOutputAndReset", 2, ""), []string{}),
		"command-unsuccessful": stream(
			reply("DisableTerminalOutput", 0, ""), true,
			reply("CallCoreCommand", 1, ""), false,
			reply("GetOutputAndReset", 2, ""), []string{"FAILED", "Server error, status code: 500"}),
		"long-output": stream(
			reply("GetOutputAndReset", 0, ""), strings.Split(strings.Repeat("line of output\n", 40), "\n")),
		// A curl answer of many lines: blank ones, and JSON as the host lays it out.
		"many-blank-lines": stream(
			reply("DisableTerminalOutput", 0, ""), true,
			reply("CallCoreCommand", 1, ""), true,
			reply("GetOutputAndReset", 2, ""), strings.Split(strings.Repeat("\n", 20000), "\n")),
		"many-json-lines": stream(
			reply("GetOutputAndReset", 0, ""),
			strings.Split("{\n  \"resources\": [\n"+strings.Repeat("    0,\n", 5000)+"    0\n  ]\n}", "\n")),
		"shapes": stream(Shapes{
			Flag: true, Small: -128, Neg: -129, Big: math.MinInt64, Huge: math.MaxUint64,
			Real: -2.5e-300, Cplx: complex(1.5, -0.25), Text: "a\"b\\c\n\x00\xff\u00e9",
			Raw: []byte{0, 1, 255}, Arr: [3]int{0, -1, 1 << 40}, List: []int32{-1, 0, 1},
			Dict: map[string]int{"b": 2, "a": 1}, Groups: map[int][]string{3: {"x", ""}, -7: {}},
			In: Inner{A: 1}, Ptr: &Inner{B: "p"},
			Tree: Node{Name: "root", Kids: []Node{{Name: "k1"}, {Name: "k2", Kids: []Node{{}}}}, Next: &Node{Name: "n"}},
			Any:  Circle{R: 1}, Many: []any{Circle{R: 2}, nil, Inner{B: "i"}},
			When: time.Date(2024, 3, 5, 14, 7, 9, 0, time.UTC), Inner: Inner{A: -5, B: "embedded"},
		}, Shapes{}),
		"singletons": stream(3, -3, uint(300), "", "x", []byte{}, []string{}, 1.0, complex64(2i),
			[2]bool{false, true}, map[string]int{"k": 0}, map[Inner]bool{{A: 1}: true}, Inner{}, &Inner{B: "p"}),
		// Replies of the wrong type: booleans by the thousand for a boolean and an org.
		"flood-for-bool": stream(reply("SetPluginMetadata", 0, ""), make([]bool, 3000)),
		"flood-for-org":  stream(reply("GetCurrentOrg", 0, ""), flags(3000)),
		"flooded-org": stream(reply("GetCurrentOrg", 0, ""), FloodedOrg{
			OrganizationFields: org.OrganizationFields, Flags: flags(3000), Any: flags(100)}),
		"text-seq": stream(TextSeq{ServiceMethod: "CliRpcCmd.Username", Seq: "0"}, "admin"),
		"deep":     stream(chain(40)),
		"too-deep": stream(chain(300)),
	}
	dir := os.Args[1]
	if err := os.MkdirAll(dir, 0o755); err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
	for name, data := range seeds {
		if err := os.WriteFile(filepath.Join(dir, name), data, 0o644); err != nil {
			fmt.Fprintln(os.Stderr, err)
			os.Exit(1)
		}
	}
}
