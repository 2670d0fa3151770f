// Package realcf runs the release binaries under real builds of cf, logged
// in to a stand-in Cloud Controller (../cloudcontroller) and talking to a
// small lifecycle API of its own, both over TLS on 127.0.0.1 with a test
// authority: install from the file and from a plugin repository, every
// subcommand's main path, the restore question over a pipe, help, an unknown
// instance and failures of both APIs, with API v2 on, off and removed;
// uninstall. The plugin's streams and its status as cf reports it are checked
// whole; of cf's own texts only those that show the plugin (the help built
// from its metadata, the install and uninstall lines, the plugin lists).
//
// Environment (scripts/realcf-test.sh sets it):
//
//	KOVO_CF_HOSTS       cf executables for Linux, separated by ":"
//	KOVO_CF_EXE_HOSTS   cf.exe executables run by Wine, separated by ":"
//	KOVO_PLUGIN         the Linux plugin binary
//	KOVO_PLUGIN_EXE     the Windows plugin binary
//	KOVO_DIST           a release folder whose list names KOVO_PLUGIN (the
//	                    Linux hosts also install from it as a repository)
//	KOVO_AUTHORITY      file of the test authority (made when missing)
//	KOVO_WINE           the Wine loader (default wine64)
//	KOVO_TRUST_CA       a Windows program that adds a certificate file to
//	                    the trusted roots of WINEPREFIX (run once at start)
//	KOVO_VERSION        the version the release was built with
package realcf

import (
	"encoding/base64"
	"encoding/json"
	"errors"
	"fmt"
	"io"
	"net/http"
	"net/http/httptest"
	"os"
	"os/exec"
	"path/filepath"
	"strings"
	"sync"
	"testing"
	"time"

	cc "kovotests/cloudcontroller"
	winelines "kovotests/wine"
)

// host is one real cf.
type host struct {
	name    string
	path    string
	windows bool
}

// session is one user of one host: a cf home with a logged-in user.
type session struct {
	t    *testing.T
	host host
	home string // CF_HOME and CF_PLUGIN_HOME
	// home as cf.exe is given it
	winHome string
}

var (
	authority *cc.Authority
	caFile    string
	wine      string
	version   string
)

func splitList(v string) []string {
	var out []string
	for _, p := range strings.Split(v, ":") {
		if p != "" {
			out = append(out, p)
		}
	}
	return out
}

func hosts() []host {
	var hs []host
	for _, p := range splitList(os.Getenv("KOVO_CF_HOSTS")) {
		hs = append(hs, host{name: filepath.Base(filepath.Dir(p)) + "-" + filepath.Base(p), path: p})
	}
	for _, p := range splitList(os.Getenv("KOVO_CF_EXE_HOSTS")) {
		hs = append(hs, host{name: filepath.Base(filepath.Dir(p)) + "-" + filepath.Base(p), path: p, windows: true})
	}
	return hs
}

// token is "bearer " and a JWT with the claims cf reads; its signature is
// never checked without a login server.
func token() string {
	enc := func(s string) string { return base64.RawURLEncoding.EncodeToString([]byte(s)) }
	return "bearer " + enc(`{"alg":"RS256","typ":"JWT"}`) + "." +
		enc(`{"user_name":"alice","user_id":"alice-guid","origin":"uaa","grant_type":"password",`+
			`"client_id":"cf","scope":["cloud_controller.read"],"exp":4102444800}`) + ".c2lnbmF0dXJl"
}

// capture runs cmd with its output in files rather than pipes: a program
// that Wine starts on the side (winedevice.exe) inherits the pipes and
// keeps them open after the command ends.
func capture(cmd *exec.Cmd) (stdout, stderr string, err error) {
	dir, err := os.MkdirTemp("", "realcf-run")
	if err != nil {
		return "", "", err
	}
	defer os.RemoveAll(dir)
	outFile, err := os.Create(filepath.Join(dir, "stdout"))
	if err != nil {
		return "", "", err
	}
	defer outFile.Close()
	errFile, err := os.Create(filepath.Join(dir, "stderr"))
	if err != nil {
		return "", "", err
	}
	defer errFile.Close()
	cmd.Stdout, cmd.Stderr = outFile, errFile
	err = cmd.Run()
	o, _ := os.ReadFile(outFile.Name())
	e, _ := os.ReadFile(errFile.Name())
	return string(o), string(e), err
}

// winPath gives the Windows path of a file for cf.exe under Wine.
func winPath(t *testing.T, p string) string {
	out, _, err := capture(exec.Command(wine, "winepath", "-w", p))
	if err != nil {
		t.Fatalf("winepath %s: %v", p, err)
	}
	return strings.TrimRight(out, "\r\n")
}

func newSession(t *testing.T, h host, target string) *session {
	s := &session{t: t, host: h, home: t.TempDir()}
	if h.windows {
		s.winHome = winPath(t, s.home)
	}
	if err := os.MkdirAll(filepath.Join(s.home, ".cf"), 0o755); err != nil {
		t.Fatal(err)
	}
	config := map[string]any{
		"ConfigVersion": 4, "Target": target, "APIVersion": "2.170.0",
		"AuthorizationEndpoint": target, "UaaEndpoint": target, "DopplerEndPoint": "", "LogCacheEndPoint": "",
		"RoutingAPIEndpoint": "", "AccessToken": token(), "RefreshToken": "refresh-token",
		"UAAOAuthClient": "cf", "UAAOAuthClientSecret": "", "UAAGrantType": "", "SSHOAuthClient": "ssh-proxy",
		"SSLDisabled": false, "AsyncTimeout": 0, "Trace": "", "ColorEnabled": "", "Locale": "",
		"MinCLIVersion": "", "MinRecommendedCLIVersion": "", "PluginRepos": []any{},
		"OrganizationFields": map[string]any{"GUID": "org-guid", "Name": "acme"},
		"SpaceFields":        map[string]any{"GUID": "space-guid", "Name": "dev", "AllowSSH": true},
	}
	data, _ := json.MarshalIndent(config, "", "  ")
	if err := os.WriteFile(filepath.Join(s.home, ".cf", "config.json"), data, 0o600); err != nil {
		t.Fatal(err)
	}
	return s
}

// result of one cf command.
type result struct {
	stdout, stderr string
	status         int
}

// cf runs the host with the words, stdin as its standard input.
func (s *session) cf(stdin string, words ...string) result {
	s.t.Helper()
	var cmd *exec.Cmd
	env := []string{"TZ=UTC", "CF_COLOR=false", "LANG=C.UTF-8", "HOME=" + s.home}
	if s.host.windows {
		cmd = exec.Command(wine, append([]string{s.host.path}, words...)...)
		env = append(env, "CF_HOME="+s.winHome, "CF_PLUGIN_HOME="+s.winHome)
	} else {
		cmd = exec.Command(s.host.path, words...)
		env = append(env, "CF_HOME="+s.home, "CF_PLUGIN_HOME="+s.home, "SSL_CERT_FILE="+caFile)
	}
	for _, kv := range os.Environ() {
		name, _, _ := strings.Cut(kv, "=")
		switch {
		case name == "PATH" || strings.HasPrefix(name, "WINE"):
			env = append(env, kv)
		}
	}
	cmd.Env = env
	cmd.Stdin = strings.NewReader(stdin)
	timer := time.AfterFunc(120*time.Second, func() { cmd.Process.Kill() })
	stdout, stderr, err := capture(cmd)
	if !timer.Stop() {
		s.t.Fatalf("cf %v: no end after 120 s; stdout %q, stderr %q", words, stdout, stderr)
	}
	if s.host.windows {
		stderr = winelines.LeaveOut(s.t, stderr)
	}
	r := result{stdout: stdout, stderr: stderr}
	var exit *exec.ExitError
	if errors.As(err, &exit) {
		r.status = exit.ExitCode()
	} else if err != nil {
		s.t.Fatalf("cf %v: %v", words, err)
	}
	return r
}

// must runs a cf command that has to succeed.
func (s *session) must(words ...string) result {
	s.t.Helper()
	r := s.cf("", words...)
	if r.status != 0 {
		s.t.Fatalf("cf %v: status %d\nstdout: %s\nstderr: %s", words, r.status, r.stdout, r.stderr)
	}
	return r
}

// lifecycle is a small lifecycle API: it accepts backups and restores,
// lists two backups and tells the last operation, for every instance but
// busy-guid, whose backup fails with a server error.
type lifecycle struct {
	*httptest.Server
	mu  sync.Mutex
	log []string
	bad []string // requests without the user's token
}

func newLifecycle(t *testing.T) *lifecycle {
	l := &lifecycle{}
	l.Server = httptest.NewUnstartedServer(http.HandlerFunc(l.serve))
	cert, err := authority.ServerCertificate()
	if err != nil {
		t.Fatal(err)
	}
	l.TLS = newTLSConfig(cert)
	l.StartTLS()
	t.Cleanup(l.Close)
	return l
}

func (l *lifecycle) serve(w http.ResponseWriter, r *http.Request) {
	body, _ := io.ReadAll(r.Body)
	l.mu.Lock()
	entry := r.Method + " " + strings.TrimPrefix(r.URL.RequestURI(), "/v1")
	if len(body) > 0 {
		entry += " " + string(body)
	}
	l.log = append(l.log, entry)
	if r.Header.Get("Authorization") != token() {
		l.bad = append(l.bad, entry)
	}
	l.mu.Unlock()
	path := strings.TrimPrefix(r.URL.Path, "/v1")
	switch {
	case path == "/service_instances/busy-guid/backup":
		w.WriteHeader(500)
		fmt.Fprint(w, "oops")
	case strings.HasSuffix(path, "/backup") || strings.HasSuffix(path, "/restore"):
		fmt.Fprint(w, `{"state":"started"}`)
	case path == "/backups":
		fmt.Fprint(w, `{"backups":[{"id":"backup-1","timestamp":1709474829},{"id":"backup-2","timestamp":1709561229}]}`)
	case strings.HasSuffix(path, "/status"):
		fmt.Fprint(w, `{"status":"Backup completed","time":1709647629,"backup_id":"backup-3","operation_type":"backup"}`)
	default:
		w.WriteHeader(404)
	}
}

// take gives the requests since the last take.
func (l *lifecycle) take() (log, bad []string) {
	l.mu.Lock()
	defer l.mu.Unlock()
	log, bad = l.log, l.bad
	l.log, l.bad = nil, nil
	return log, bad
}

func TestMain(m *testing.M) {
	os.Exit(func() int {
		if len(hosts()) == 0 {
			fmt.Println("realcf: no real cf given (KOVO_CF_HOSTS, KOVO_CF_EXE_HOSTS): nothing to run")
			return 0
		}
		version = os.Getenv("KOVO_VERSION")
		wine = os.Getenv("KOVO_WINE")
		if wine == "" {
			wine = "wine64"
		}
		dir, err := os.MkdirTemp("", "realcf")
		if err != nil {
			fmt.Fprintln(os.Stderr, "realcf:", err)
			return 2
		}
		defer os.RemoveAll(dir)
		file := os.Getenv("KOVO_AUTHORITY")
		if file == "" {
			file = filepath.Join(dir, "authority.pem")
		}
		if authority, err = cc.LoadAuthority(file); err != nil {
			fmt.Fprintln(os.Stderr, "realcf:", err)
			return 2
		}
		caFile = filepath.Join(dir, "ca.pem")
		if err := os.WriteFile(caFile, authority.CertPEM, 0o644); err != nil {
			fmt.Fprintln(os.Stderr, "realcf:", err)
			return 2
		}
		if trust := os.Getenv("KOVO_TRUST_CA"); trust != "" {
			out, errText, err := capture(exec.Command(wine, trust, caFile))
			if err != nil {
				fmt.Fprintf(os.Stderr, "realcf: trusting the authority under Wine: %v\n%s%s", err, out, errText)
				return 2
			}
		}
		return m.Run()
	}())
}
