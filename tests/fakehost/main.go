// Command fakehost plays the host CLI's side of the plugin protocol, with
// Go's own net/rpc and encoding/gob, for end-to-end tests and the demo.
//
// Usage:
//
//	fakehost -scenario FILE [-record FILE] [-metadata FILE] -- PLUGIN [ARGS...]
//
// It listens on 127.0.0.1:0, starts PLUGIN with the port as first argument
// followed by ARGS (as the host does), passes the standard streams through
// unchanged, waits for the plugin and exits with the plugin's own exit status
// (a plugin killed by signal N gives 128+N). Its own failures (bad flags,
// unreadable scenario, plugin not startable) print "fakehost: ..." on
// standard error and exit with 125.
//
// The RPC service is "CliRpcCmd" with the host's methods and reply types:
// SetPluginMetadata(plugin.PluginMetadata) bool, IsMinCliVersion(string)
// bool, GetCurrentOrg(string) plugin_models.Organization,
// GetCurrentSpace(string) plugin_models.Space, Username(string) string,
// AccessToken(string) string, IsSSLDisabled(string) bool,
// DisableTerminalOutput(bool) bool, CallCoreCommand([]string) bool,
// GetOutputAndReset(bool) []string.
//
// Scenario file (JSON; every member optional):
//
//	{
//	  "org": {"name": "my-org", "guid": "org-guid"},
//	  "space": {"name": "dev", "guid": "space-guid"},
//	  "user": "admin",
//	  "token": "bearer abc",
//	  "ssl_disabled": false,
//	  "min_version_ok": true,        // IsMinCliVersion's answer (default true)
//	  "accept_metadata": true,       // SetPluginMetadata's answer (default true)
//	  "commands": [                  // host commands, matched by exact argument list
//	    {"args": ["service", "my-db", "--guid"], "lines": ["guid-1"]},
//	    {"args": ["curl", "/v2/x"], "output": "{\n}\n"},
//	    {"args": ["service", "nope", "--guid"], "error": "Service instance nope not found"},
//	    {"args": ["curl", "/v2/y"], "success": false}
//	  ],
//	  "errors": {"Username": "not logged in"},   // method -> error text it returns
//	  "faults": {"GetCurrentOrg": "close"},      // method -> close | garbage | truncate | stop | flood
//	  "unreachable": false,
//	  "v2": "off"                    // API v2 switched "off" or "removed"
//	}
//
// commands: "lines" are the command's output lines; the captured output is
// the lines each followed by a line feed, or "output" verbatim when given;
// "repeat": N makes it N copies of that, between "head" and "tail" when
// given (built when the command runs, so that a large answer costs the fake
// host nothing before the plugin starts).
// GetOutputAndReset answers as the host does: one trailing line feed dropped,
// then split at every line feed (so empty output gives one empty line).
// "error" makes CallCoreCommand fail with that text; "success" (default true)
// is CallCoreCommand's answer. A command with no matching entry fails with
// "fakehost: no scripted command for [...]".
//
// v2: a foundation without API v2, ahead of the scripted commands. "off":
// every curl of a path under /v2 but /v2/info prints the front proxy's text
// "V2 endpoints disabled", and every "service" command fails with "Server
// error, status code: 404, error code: 0, message: ". "removed": such a curl
// prints the Cloud Controller's Unknown-request document, and "service"
// fails with "..., error code: 10000, message: Unknown request". Reads of
// API v3 come from the scripted commands.
//
// errors: the method returns that error text (for every call of it).
// faults: how the reply of the method goes wrong on the wire: "close" sends
// the response header and closes the connection before the reply; "truncate"
// sends the first half of the response's bytes and closes; "garbage" sends a
// complete but malformed gob message (a value of an undefined type) and
// closes; "stop" sends the reply whole but stops listening first, so that
// every later connection is refused (a host gone after that call); "flood"
// answers with a reply of the wrong type, ten million booleans ([]bool, one
// byte each on the wire), in place of the method's own.
// unreachable: nobody listens; the plugin gets a port that was free.
//
// -record FILE: every call is appended as one JSON line
// {"method": "Username", "args": <argument as JSON>}, in the order received.
// -metadata FILE: the record received by SetPluginMetadata, as JSON.
//
// FAKEHOST_PLUGIN_MAXRSS=FILE in the environment: when the plugin has
// ended, its own peak resident memory in KiB (its ru_maxrss) is written
// there. The figure also covers what the fake host held when it started
// the plugin, which is little when the scenario is small.
package main

import (
	"bufio"
	"bytes"
	"encoding/gob"
	"encoding/json"
	"errors"
	"flag"
	"fmt"
	"io"
	"net"
	"net/rpc"
	"os"
	"os/exec"
	"os/signal"
	"reflect"
	"strings"
	"sync"
	"syscall"

	"kovotests/fakehost/plugin"
	"kovotests/fakehost/plugin_models"
)

type named struct {
	Name string `json:"name"`
	Guid string `json:"guid"`
}

type command struct {
	Args    []string `json:"args"`
	Lines   []string `json:"lines"`
	Output  *string  `json:"output"`
	Error   string   `json:"error"`
	Success *bool    `json:"success"`
	Repeat  int      `json:"repeat"`
	Head    string   `json:"head"`
	Tail    string   `json:"tail"`
}

type scenario struct {
	Org            named             `json:"org"`
	Space          named             `json:"space"`
	User           string            `json:"user"`
	Token          string            `json:"token"`
	SSLDisabled    bool              `json:"ssl_disabled"`
	MinVersionOK   *bool             `json:"min_version_ok"`
	AcceptMetadata *bool             `json:"accept_metadata"`
	Commands       []command         `json:"commands"`
	Errors         map[string]string `json:"errors"`
	Faults         map[string]string `json:"faults"`
	Unreachable    bool              `json:"unreachable"`
	V2             string            `json:"v2"`
}

// withoutV2 gives what a foundation without API v2 answers to the host
// command: the captured output or the command's failure; handled is false
// for commands that v2's absence does not touch.
func withoutV2(mode string, args []string) (output string, failure error, handled bool) {
	if mode == "" || len(args) == 0 {
		return "", nil, false
	}
	if args[0] == "service" {
		if mode == "off" {
			return "", errors.New("Server error, status code: 404, error code: 0, message: "), true
		}
		return "", errors.New("Server error, status code: 404, error code: 10000, message: Unknown request"), true
	}
	if args[0] != "curl" || len(args) != 2 {
		return "", nil, false
	}
	path, _, _ := strings.Cut(args[1], "?")
	if (path != "/v2" && !strings.HasPrefix(path, "/v2/")) || path == "/v2/info" {
		return "", nil, false
	}
	if mode == "off" {
		return "V2 endpoints disabled\n", nil, true
	}
	return "{\n   \"code\": 10000,\n   \"description\": \"Unknown request\",\n   \"error_code\": \"CF-NotFound\"\n}\n", nil, true
}

func fail(format string, args ...any) {
	fmt.Fprintf(os.Stderr, "fakehost: "+format+"\n", args...)
	os.Exit(125)
}

func orTrue(b *bool) bool { return b == nil || *b }

// host is the state behind the RPC service.
type host struct {
	sc           scenario
	recordPath   string
	metadataPath string

	mu     sync.Mutex
	output string // captured output of the last host command
}

func (h *host) record(method string, args any) {
	if h.recordPath == "" {
		return
	}
	h.mu.Lock()
	defer h.mu.Unlock()
	line, err := json.Marshal(struct {
		Method string `json:"method"`
		Args   any    `json:"args"`
	}{method, args})
	if err != nil {
		fail("recording %s: %v", method, err)
	}
	f, err := os.OpenFile(h.recordPath, os.O_APPEND|os.O_CREATE|os.O_WRONLY, 0o644)
	if err != nil {
		fail("recording %s: %v", method, err)
	}
	defer f.Close()
	if _, err := f.Write(append(line, '\n')); err != nil {
		fail("recording %s: %v", method, err)
	}
}

// begin records the call and gives the scripted error of the method, if any.
func (h *host) begin(method string, args any) error {
	h.record(method, args)
	if text, ok := h.sc.Errors[method]; ok {
		return errors.New(text)
	}
	return nil
}

// CliRpcCmd is the service, with the host's method set.
type CliRpcCmd struct{ h *host }

func (c *CliRpcCmd) SetPluginMetadata(md plugin.PluginMetadata, accepted *bool) error {
	if err := c.h.begin("SetPluginMetadata", md); err != nil {
		return err
	}
	if c.h.metadataPath != "" {
		data, err := json.MarshalIndent(md, "", "  ")
		if err != nil {
			return err
		}
		if err := os.WriteFile(c.h.metadataPath, append(data, '\n'), 0o644); err != nil {
			fail("writing metadata: %v", err)
		}
	}
	*accepted = orTrue(c.h.sc.AcceptMetadata)
	return nil
}

func (c *CliRpcCmd) IsMinCliVersion(version string, ok *bool) error {
	if err := c.h.begin("IsMinCliVersion", version); err != nil {
		return err
	}
	*ok = orTrue(c.h.sc.MinVersionOK)
	return nil
}

func (c *CliRpcCmd) GetCurrentOrg(arg string, org *plugin_models.Organization) error {
	if err := c.h.begin("GetCurrentOrg", arg); err != nil {
		return err
	}
	org.Guid = c.h.sc.Org.Guid
	org.Name = c.h.sc.Org.Name
	org.QuotaDefinition = plugin_models.QuotaFields{
		Guid: "quota-guid", Name: "default", MemoryLimit: 102400, InstanceMemoryLimit: -1,
		RoutesLimit: 1000, ServicesLimit: 100, NonBasicServicesAllowed: true,
	}
	return nil
}

func (c *CliRpcCmd) GetCurrentSpace(arg string, space *plugin_models.Space) error {
	if err := c.h.begin("GetCurrentSpace", arg); err != nil {
		return err
	}
	space.Guid = c.h.sc.Space.Guid
	space.Name = c.h.sc.Space.Name
	space.AllowSSH = true
	return nil
}

func (c *CliRpcCmd) Username(arg string, user *string) error {
	if err := c.h.begin("Username", arg); err != nil {
		return err
	}
	*user = c.h.sc.User
	return nil
}

func (c *CliRpcCmd) AccessToken(arg string, token *string) error {
	if err := c.h.begin("AccessToken", arg); err != nil {
		return err
	}
	*token = c.h.sc.Token
	return nil
}

func (c *CliRpcCmd) IsSSLDisabled(arg string, disabled *bool) error {
	if err := c.h.begin("IsSSLDisabled", arg); err != nil {
		return err
	}
	*disabled = c.h.sc.SSLDisabled
	return nil
}

func (c *CliRpcCmd) DisableTerminalOutput(disable bool, done *bool) error {
	if err := c.h.begin("DisableTerminalOutput", disable); err != nil {
		return err
	}
	*done = true
	return nil
}

func (c *CliRpcCmd) CallCoreCommand(args []string, success *bool) error {
	if err := c.h.begin("CallCoreCommand", args); err != nil {
		return err
	}
	if output, failure, handled := withoutV2(c.h.sc.V2, args); handled {
		if failure != nil {
			return failure
		}
		c.h.mu.Lock()
		c.h.output = output
		c.h.mu.Unlock()
		*success = true
		return nil
	}
	for _, cmd := range c.h.sc.Commands {
		if len(cmd.Args) != len(args) || (len(args) > 0 && !reflect.DeepEqual(cmd.Args, args)) {
			continue
		}
		if cmd.Error != "" {
			return errors.New(cmd.Error)
		}
		output := ""
		if cmd.Output != nil {
			output = *cmd.Output
		} else {
			for _, line := range cmd.Lines {
				output += line + "\n"
			}
		}
		if cmd.Repeat > 0 {
			output = cmd.Head + strings.Repeat(output, cmd.Repeat) + cmd.Tail
		}
		c.h.mu.Lock()
		c.h.output = output
		c.h.mu.Unlock()
		*success = orTrue(cmd.Success)
		return nil
	}
	return fmt.Errorf("fakehost: no scripted command for %q", args)
}

func (c *CliRpcCmd) GetOutputAndReset(success bool, lines *[]string) error {
	if err := c.h.begin("GetOutputAndReset", success); err != nil {
		return err
	}
	c.h.mu.Lock()
	output := c.h.output
	c.h.output = ""
	c.h.mu.Unlock()
	*lines = strings.Split(strings.TrimSuffix(output, "\n"), "\n")
	return nil
}

// codec is net/rpc's gob server codec with the scripted faults: responses
// are encoded into a buffer first, so that a fault can send part of them.
type codec struct {
	rwc     io.ReadWriteCloser
	dec     *gob.Decoder
	enc     *gob.Encoder
	pending bytes.Buffer
	faults  map[string]string
	stop    func() // closes the listener
	closed  bool
}

func newCodec(conn io.ReadWriteCloser, faults map[string]string, stop func()) *codec {
	c := &codec{rwc: conn, dec: gob.NewDecoder(bufio.NewReader(conn)), faults: faults, stop: stop}
	c.enc = gob.NewEncoder(&c.pending)
	return c
}

func (c *codec) ReadRequestHeader(r *rpc.Request) error { return c.dec.Decode(r) }

func (c *codec) ReadRequestBody(body any) error { return c.dec.Decode(body) }

// floodLength is the number of booleans of the "flood" fault's reply.
const floodLength = 10_000_000

// garbage is one complete gob message holding a value of type id 63, which
// no stream has defined.
var garbage = []byte{0x03, 0x7e, 0x00, 0x00}

func (c *codec) WriteResponse(r *rpc.Response, body any) error {
	defer c.pending.Reset()
	fault := c.faults[strings.TrimPrefix(r.ServiceMethod, "CliRpcCmd.")]
	if err := c.enc.Encode(r); err != nil {
		return err
	}
	if fault == "close" {
		c.rwc.Write(c.pending.Bytes())
		return c.Close()
	}
	if fault == "flood" {
		flood := make([]bool, floodLength)
		for i := range flood {
			flood[i] = true
		}
		body = flood
	}
	if err := c.enc.Encode(body); err != nil {
		return err
	}
	switch fault {
	case "truncate":
		data := c.pending.Bytes()
		c.rwc.Write(data[:len(data)/2])
		return c.Close()
	case "garbage":
		c.rwc.Write(garbage)
		return c.Close()
	case "stop":
		c.stop()
	}
	_, err := c.rwc.Write(c.pending.Bytes())
	return err
}

func (c *codec) Close() error {
	if c.closed {
		return nil
	}
	c.closed = true
	return c.rwc.Close()
}

func freePort() string {
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		fail("finding a free port: %v", err)
	}
	defer l.Close()
	return fmt.Sprint(l.Addr().(*net.TCPAddr).Port)
}

func main() {
	scenarioPath := flag.String("scenario", "", "scenario file (JSON)")
	recordPath := flag.String("record", "", "file that receives one JSON line per call")
	metadataPath := flag.String("metadata", "", "file that receives the metadata record as JSON")
	flag.Parse()
	if *scenarioPath == "" || flag.NArg() == 0 {
		fail("usage: fakehost -scenario FILE [-record FILE] [-metadata FILE] -- PLUGIN [ARGS...]")
	}
	data, err := os.ReadFile(*scenarioPath)
	if err != nil {
		fail("%v", err)
	}
	h := &host{recordPath: *recordPath, metadataPath: *metadataPath}
	dec := json.NewDecoder(bytes.NewReader(data))
	dec.DisallowUnknownFields()
	if err := dec.Decode(&h.sc); err != nil {
		fail("scenario %s: %v", *scenarioPath, err)
	}
	if h.sc.V2 != "" && h.sc.V2 != "off" && h.sc.V2 != "removed" {
		fail("scenario %s: unknown v2 mode %q (off or removed)", *scenarioPath, h.sc.V2)
	}
	for method, fault := range h.sc.Faults {
		if fault != "close" && fault != "truncate" && fault != "garbage" && fault != "stop" &&
			fault != "flood" {
			fail("scenario %s: unknown fault %q for %s", *scenarioPath, fault, method)
		}
	}

	var port string
	if h.sc.Unreachable {
		port = freePort()
	} else {
		server := rpc.NewServer()
		if err := server.RegisterName("CliRpcCmd", &CliRpcCmd{h}); err != nil {
			fail("%v", err)
		}
		l, err := net.Listen("tcp", "127.0.0.1:0")
		if err != nil {
			fail("%v", err)
		}
		defer l.Close()
		var stopping sync.Once
		stop := func() { stopping.Do(func() { l.Close() }) }
		port = fmt.Sprint(l.Addr().(*net.TCPAddr).Port)
		go func() {
			for {
				conn, err := l.Accept()
				if err != nil {
					return
				}
				go server.ServeCodec(newCodec(conn, h.sc.Faults, stop))
			}
		}()
	}

	// Ctrl-C at a terminal reaches the plugin too; the plugin decides.
	signal.Notify(make(chan os.Signal, 1), os.Interrupt)

	cmd := exec.Command(flag.Arg(0), append([]string{port}, flag.Args()[1:]...)...)
	cmd.Stdin, cmd.Stdout, cmd.Stderr = os.Stdin, os.Stdout, os.Stderr
	err = cmd.Run()
	if path := os.Getenv("FAKEHOST_PLUGIN_MAXRSS"); path != "" && cmd.ProcessState != nil {
		if usage, ok := cmd.ProcessState.SysUsage().(*syscall.Rusage); ok {
			if werr := os.WriteFile(path, []byte(fmt.Sprintln(usage.Maxrss)), 0o644); werr != nil {
				fail("writing %s: %v", path, werr)
			}
		}
	}
	var exit *exec.ExitError
	switch {
	case err == nil:
		os.Exit(0)
	case errors.As(err, &exit):
		if status, ok := exit.Sys().(syscall.WaitStatus); ok && status.Signaled() {
			os.Exit(128 + int(status.Signal()))
		}
		os.Exit(exit.ExitCode())
	default:
		fail("starting %s: %v", flag.Arg(0), err)
	}
}
