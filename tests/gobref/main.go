// Command gobref is the reference side of the gob codec tests: Go's own
// encoding/gob and net/rpc framing produce and read the byte streams that the
// plugin's C++ codec is compared with.
//
//	gobref streams       prints streams Go encodes, each with the rendering of
//	                     every value in it (see the C++ Describe):
//	                       case NAME / hex BYTES / value RENDERING... / end
//	gobref encode NAME   prints, as hex, what a Go client in a fresh process
//	                     sends for the call sequence NAME (see clientStreams)
//	gobref decode FILE   reads FILE as a client's request stream, as the host's
//	                     server does, and prints one JSON line per call:
//	                     {"ServiceMethod":..,"Seq":..,"Arg":..}; a stream
//	                     that cannot be read ends with "error: ..." and status 1
package main

import (
	"bytes"
	"encoding"
	"encoding/gob"
	"encoding/hex"
	"encoding/json"
	"errors"
	"fmt"
	"io"
	"math"
	"net/rpc"
	"os"
	"reflect"
	"sort"
	"strings"
	"time"

	"kovotests/fakehost/plugin"
	"kovotests/fakehost/plugin_models"
)

// Types with every shape a stream can carry.

type Point struct{ X, Y int }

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

type Square struct {
	S   int
	Tag Inner
	Sub any
}

// Binary has only a binary form of its own.
type Binary struct{ v uint16 }

func (b Binary) MarshalBinary() ([]byte, error) { return []byte{byte(b.v >> 8), byte(b.v)}, nil }
func (b *Binary) UnmarshalBinary(d []byte) error {
	if len(d) != 2 {
		return errors.New("bad binary")
	}
	b.v = uint16(d[0])<<8 | uint16(d[1])
	return nil
}

type Everything struct {
	Flag     bool
	Off      bool
	Small    int8
	Neg      int
	Big      int64
	Huge     uint64
	Byte     uint8
	Real     float64
	Single   float32
	Cplx     complex128
	Text     string
	Empty    string
	Raw      []byte
	Arr      [3]int
	ZeroArr  [2]string
	List     []int32
	NoList   []int
	Dict     map[string]int
	NilDict  map[string]int
	NoDict   map[string]int
	Groups   map[int][]string
	In       Inner
	Ptr      *Inner
	NilPtr   *Inner
	Tree     Node
	Any      any
	NilAny   any
	Shapes   []any
	When     time.Time
	Never    time.Time
	Bin      Binary
	Inner             // embedded: one field named Inner
	hidden   int      // not sent
	Callback func()   // not sent
	Events   chan int // not sent
}

func init() {
	gob.Register(Circle{})
	gob.Register(Square{})
	gob.Register(Inner{})
}

// everything gives a value with every field set in an unusual way.
func everything() Everything {
	return Everything{
		Flag: true, Small: -128, Neg: -129, Big: math.MinInt64, Huge: math.MaxUint64, Byte: 255,
		Real: -2.5e-300, Single: 0.1, Cplx: complex(1.5, -0.25),
		Text: "a\"b\\c\n\x00\xff\u00e9", Raw: []byte{0, 1, 2, 255},
		Arr: [3]int{0, -1, 1 << 40}, List: []int32{-1, 0, 1}, NoList: []int{},
		Dict: map[string]int{"b": 2, "a": 1, "zero": 0}, NoDict: map[string]int{},
		Groups: map[int][]string{3: {"x", ""}, -7: {}},
		In:     Inner{A: 1}, Ptr: &Inner{B: "p"},
		Tree: Node{Name: "root", Kids: []Node{{Name: "k1"}, {Name: "k2", Kids: []Node{{}}}},
			Next: &Node{Name: "next"}},
		Any:    Square{S: 2, Tag: Inner{A: 3, B: "t"}, Sub: Circle{R: 1}},
		Shapes: []any{Circle{R: 2}, Square{S: 4}, nil, Inner{B: "i"}},
		When:   time.Date(2023, 4, 5, 6, 7, 8, 9, time.UTC),
		Bin:    Binary{0x1234},
		Inner:  Inner{A: -5, B: "embedded"},
		hidden: 9,
	}
}

func chain(depth int) Node {
	n := Node{Name: "leaf"}
	for i := 0; i < depth; i++ {
		n = Node{Name: fmt.Sprint(i), Kids: []Node{n}}
	}
	return n
}

type stream struct {
	name   string
	values []any
}

func serverReplies() []stream {
	resp := func(method string, seq uint64, errText string) rpc.Response {
		return rpc.Response{ServiceMethod: "CliRpcCmd." + method, Seq: seq, Error: errText}
	}
	org := plugin_models.Organization{}
	org.Guid, org.Name = "org-guid", "my-org"
	org.QuotaDefinition = plugin_models.QuotaFields{Name: "default", MemoryLimit: 10240, InstanceMemoryLimit: -1}
	space := plugin_models.Space{}
	space.Guid, space.Name = "space-guid", "dev"
	return []stream{
		{"point", []any{Point{22, 33}}},
		{"command sequence", []any{
			resp("DisableTerminalOutput", 0, ""), true,
			resp("CallCoreCommand", 1, ""), true,
			resp("GetOutputAndReset", 2, ""), []string{"{", `  "guid": "x"`, "", "}"},
		}},
		{"failed command", []any{
			resp("DisableTerminalOutput", 0, ""), true,
			resp("CallCoreCommand", 1, "Service instance nope not found"), struct{}{},
			resp("GetOutputAndReset", 2, ""), []string{""},
		}},
		{"error reply", []any{resp("Username", 0, "not logged in"), struct{}{}}},
		{"org", []any{resp("GetCurrentOrg", 0, ""), org}},
		{"space", []any{resp("GetCurrentSpace", 0, ""), space}},
		{"empty org", []any{resp("GetCurrentOrg", 0, ""), plugin_models.Organization{}}},
		{"texts", []any{resp("Username", 0, ""), "admin", resp("AccessToken", 1, ""), "bearer abc", resp("IsSSLDisabled", 2, ""), false}},
		{"singletons", []any{3, -3, uint(300), "", "x", []byte{}, []string{}, 1.0, complex64(2i), [2]bool{false, true},
			map[string]int{"k": 0}, map[Inner]bool{{A: 1}: true}, Inner{}, &Inner{B: "p"}}},
		{"everything", []any{everything(), everything(), Everything{}}},
		{"deep", []any{chain(60)}},
		{"nested interface", []any{struct{ V any }{Square{S: 1, Sub: Square{S: 2, Sub: Circle{R: 3}}}}}},
	}
}

// clientStreams are the call sequences a Go client sends on one connection.
var clientStreams = map[string][]any{
	"metadata": {rpc.Request{ServiceMethod: "CliRpcCmd.SetPluginMetadata"}, plugin.PluginMetadata{
		Name: "Solvane", Version: plugin.VersionType{Major: 0, Minor: 9, Build: 0},
		MinCliVersion: plugin.VersionType{Major: 6, Minor: 7, Build: 0},
		Commands: []plugin.Command{{Name: "kovo", HelpText: "solvane operations",
			UsageDetails: plugin.Usage{Usage: "cf kovo marketplace\n"}}},
	}},
	"command": {
		rpc.Request{ServiceMethod: "CliRpcCmd.DisableTerminalOutput"}, true,
		rpc.Request{ServiceMethod: "CliRpcCmd.CallCoreCommand", Seq: 1}, []string{"curl", "/v2/info", ""},
		rpc.Request{ServiceMethod: "CliRpcCmd.GetOutputAndReset", Seq: 2}, false,
	},
	"texts": {
		rpc.Request{ServiceMethod: "CliRpcCmd.IsMinCliVersion"}, "6.7.0",
		rpc.Request{ServiceMethod: "CliRpcCmd.Username", Seq: 1}, "",
		rpc.Request{ServiceMethod: "CliRpcCmd.AccessToken", Seq: 300}, strings.Repeat("t", 200),
	},
}

func encode(values []any) []byte {
	var buf bytes.Buffer
	enc := gob.NewEncoder(&buf)
	for _, v := range values {
		if err := enc.Encode(v); err != nil {
			fmt.Fprintln(os.Stderr, "gobref:", err)
			os.Exit(2)
		}
	}
	return buf.Bytes()
}

var (
	gobEncoderT = reflect.TypeOf((*gob.GobEncoder)(nil)).Elem()
	binaryT     = reflect.TypeOf((*encoding.BinaryMarshaler)(nil)).Elem()
)

// selfEncoding tells whether gob sends the type's own binary form (Go's
// encoder never uses a text form).
func selfEncoding(t reflect.Type) bool {
	return t.Implements(gobEncoderT) || t.Implements(binaryT)
}

func quote(prefix string, b []byte) string {
	var s strings.Builder
	s.WriteString(prefix + `"`)
	for _, c := range b {
		if c < 0x20 || c > 0x7e || c == '"' || c == '\\' {
			fmt.Fprintf(&s, `\x%02x`, c)
		} else {
			s.WriteByte(c)
		}
	}
	s.WriteString(`"`)
	return s.String()
}

// omitted tells whether gob leaves a struct field with this value out.
func omitted(v reflect.Value) bool {
	for v.Kind() == reflect.Pointer {
		if v.IsNil() {
			return true
		}
		v = v.Elem()
	}
	if selfEncoding(v.Type()) {
		return v.IsZero()
	}
	switch v.Kind() {
	case reflect.Struct, reflect.Array:
		return false
	case reflect.Map, reflect.Interface:
		return v.IsNil()
	case reflect.Slice, reflect.String:
		return v.Len() == 0
	}
	return v.IsZero()
}

// render writes a value as the C++ Describe does.
func render(v reflect.Value) string {
	for v.Kind() == reflect.Pointer {
		v = v.Elem()
	}
	if selfEncoding(v.Type()) {
		return "<skipped>"
	}
	switch v.Kind() {
	case reflect.Bool:
		return fmt.Sprint(v.Bool())
	case reflect.Int, reflect.Int8, reflect.Int16, reflect.Int32, reflect.Int64:
		return fmt.Sprint(v.Int())
	case reflect.Uint, reflect.Uint8, reflect.Uint16, reflect.Uint32, reflect.Uint64, reflect.Uintptr:
		return fmt.Sprintf("%du", v.Uint())
	case reflect.Float32, reflect.Float64:
		return fmt.Sprintf("f%016x", math.Float64bits(v.Float()))
	case reflect.Complex64, reflect.Complex128:
		c := v.Complex()
		return fmt.Sprintf("c%016x,%016x", math.Float64bits(real(c)), math.Float64bits(imag(c)))
	case reflect.String:
		return quote("", []byte(v.String()))
	case reflect.Interface:
		return "<skipped>"
	case reflect.Slice, reflect.Array:
		if v.Kind() == reflect.Slice && v.Type().Elem().Kind() == reflect.Uint8 {
			return quote("b", v.Bytes())
		}
		items := make([]string, v.Len())
		for i := range items {
			items[i] = render(v.Index(i))
		}
		return "[" + strings.Join(items, ",") + "]"
	case reflect.Map:
		var entries []string
		iter := v.MapRange()
		for iter.Next() {
			entries = append(entries, render(iter.Key())+":"+render(iter.Value()))
		}
		sort.Strings(entries)
		return "map[" + strings.Join(entries, ",") + "]"
	case reflect.Struct:
		var fields []string
		t := v.Type()
		for i := 0; i < t.NumField(); i++ {
			f := t.Field(i)
			ft := f.Type
			for ft.Kind() == reflect.Pointer {
				ft = ft.Elem()
			}
			if !f.IsExported() || ft.Kind() == reflect.Chan || ft.Kind() == reflect.Func {
				continue
			}
			if omitted(v.Field(i)) {
				continue
			}
			fields = append(fields, f.Name+":"+render(v.Field(i)))
		}
		return "{" + strings.Join(fields, ",") + "}"
	}
	panic("render: unexpected kind " + v.Kind().String())
}

func streams() {
	for _, s := range serverReplies() {
		fmt.Printf("case %s\nhex %s\n", s.name, hex.EncodeToString(encode(s.values)))
		for _, v := range s.values {
			fmt.Printf("value %s\n", render(reflect.ValueOf(v)))
		}
		fmt.Println("end")
	}
}

// argumentFor gives the argument type of a host method.
func argumentFor(method string) any {
	switch strings.TrimPrefix(method, "CliRpcCmd.") {
	case "SetPluginMetadata":
		return new(plugin.PluginMetadata)
	case "CallCoreCommand":
		return new([]string)
	case "DisableTerminalOutput", "GetOutputAndReset":
		return new(bool)
	}
	return new(string)
}

func decode(path string) {
	data, err := os.ReadFile(path)
	if err != nil {
		fmt.Fprintln(os.Stderr, "gobref:", err)
		os.Exit(2)
	}
	dec := gob.NewDecoder(bytes.NewReader(data))
	for {
		var req rpc.Request
		if err := dec.Decode(&req); err == io.EOF {
			return
		} else if err != nil {
			fmt.Println("error:", err)
			os.Exit(1)
		}
		arg := argumentFor(req.ServiceMethod)
		if err := dec.Decode(arg); err != nil {
			fmt.Println("error:", err)
			os.Exit(1)
		}
		line, _ := json.Marshal(struct {
			ServiceMethod string
			Seq           uint64
			Arg           any
		}{req.ServiceMethod, req.Seq, arg})
		fmt.Println(string(line))
	}
}

func main() {
	switch {
	case len(os.Args) == 2 && os.Args[1] == "streams":
		streams()
	case len(os.Args) == 3 && os.Args[1] == "encode":
		values, ok := clientStreams[os.Args[2]]
		if !ok {
			fmt.Fprintln(os.Stderr, "gobref: no client stream", os.Args[2])
			os.Exit(2)
		}
		fmt.Println(hex.EncodeToString(encode(values)))
	case len(os.Args) == 3 && os.Args[1] == "decode":
		decode(os.Args[2])
	default:
		fmt.Fprintln(os.Stderr, "usage: gobref streams | encode NAME | decode FILE")
		os.Exit(2)
	}
}
