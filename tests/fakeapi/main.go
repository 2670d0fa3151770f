// Command fakeapi (built as lifecycle_fakeapi) is a scripted lifecycle API
// for tests, with a plain HTTP twin and a forward proxy, all on 127.0.0.1.
//
// Usage:
//
//	fakeapi -scenario FILE -ca FILE -record FILE [-mode MODE] [-urls FILE] [-watch-stdin]
//
// At start it makes a certificate authority and writes it as PEM to -ca
// (clients trust it through SSL_CERT_FILE). The server certificate is signed
// by it and valid for 127.0.0.1, localhost and api.proxied.test (a name
// only the proxies know: they reach it at 127.0.0.1). Three listeners open on
// 127.0.0.1 with ports chosen by the system:
//
//	main   the lifecycle API: HTTPS, or plain HTTP in mode "plain"
//	plain  the same routes over plain HTTP (target of https -> http redirects)
//	proxy  a forward proxy: CONNECT tunnels and absolute-URI requests
//	tlsproxy  the same forward proxy reached over TLS (its certificate is
//	       the main listener's, for 127.0.0.1 and localhost)
//	socks  a SOCKS5 proxy (CONNECT only; no authentication, or the user
//	       "kovo" with the password "s3cret")
//
// When all are ready it writes one JSON line to stdout (and to -urls if given):
//
//	{"base":"https://127.0.0.1:P","localhost":"https://localhost:P",
//	 "plain":"http://127.0.0.1:Q","proxy":"http://127.0.0.1:R",
//	 "tlsproxy":"https://127.0.0.1:S","socks":"socks5://127.0.0.1:T"}
//
// It serves until it is killed or, with -watch-stdin, until its standard
// input reaches end of file (a harness that hands it a pipe cannot leave it
// behind).
//
// Modes of the main listener: "tls12" (default: TLS 1.2 and 1.3 accepted),
// "tls13" (TLS 1.3 only), "plain", "wronghost" (certificate only for
// wrong.example), "expired" (certificate that expired yesterday).
//
// Scenario file: {"routes":[ROUTE, ...]}. A request takes the first route
// whose "path" equals the request path and whose "method" is empty or equal
// to the request method; the query does not take part. Unmatched requests get
// Go's 404 "404 page not found\n". ROUTE members, all optional but "path":
//
//	status     status code (default 200)
//	reason     reason phrase written instead of the standard one
//	headers    {"Name":"value"} added to the answer
//	body       answer body
//	body_file  answer body read from this file once at start (for large
//	           answers); takes the place of "body" and is not expanded
//	gzip       compress the body and send Content-Encoding: gzip
//	location   Location header
//	redirects  N: while the query's "hop" is below N, answer redirect_status
//	           (default 302) with Location {base}PATH?hop=hop+1 (on the
//	           listener that got the request); then answer as the route says
//	redirect_status  see redirects
//	fault      "reset" (connection reset, no answer), "truncate" (body shorter
//	           than its Content-Length, then close), "chunked_cut" (one chunk,
//	           then close), "corrupt_gzip" (Content-Encoding: gzip on bytes
//	           that are not gzip), "garbage" (10 MB of random bytes as body),
//	           "stall" (the header and the body so far, then nothing more
//	           until the client goes away), "gzip_bomb" (about 400 KB of
//	           gzip that inflates to 300 MiB of zeros), "endless" (a chunked
//	           body of "[[[[..." that never ends while the client reads)
//
// In "location" and "body" the words {base}, {localhost}, {plain} and
// {proxy} are replaced by the URLs above.
//
// Record file: one JSON line per event, appended before the event is
// answered:
//
//	{"listener":"main|plain|proxy","event":"connect","remote":"ADDR"}
//	{"listener":..., "event":"request", "method":..., "uri": request target
//	 as sent, "path":..., "query": raw query, "host":..., "proto":...,
//	 "tls": "1.2"|"1.3"|"", "headers":{"Name":["v",...]}, "body":...}
package main

import (
	"bytes"
	"compress/gzip"
	"context"
	"crypto/ecdsa"
	"crypto/elliptic"
	"crypto/rand"
	"crypto/tls"
	"crypto/x509"
	"crypto/x509/pkix"
	"encoding/json"
	"encoding/pem"
	"flag"
	"fmt"
	"io"
	"log"
	"math/big"
	mrand "math/rand"
	"net"
	"net/http"
	"os"
	"strconv"
	"strings"
	"sync"
	"time"
)

type route struct {
	Method         string            `json:"method"`
	Path           string            `json:"path"`
	Status         int               `json:"status"`
	Reason         string            `json:"reason"`
	Headers        map[string]string `json:"headers"`
	Body           string            `json:"body"`
	BodyFile       string            `json:"body_file"`
	Gzip           bool              `json:"gzip"`
	Location       string            `json:"location"`
	Redirects      int               `json:"redirects"`
	RedirectStatus int               `json:"redirect_status"`
	Fault          string            `json:"fault"`

	fileBody []byte // the contents of BodyFile
}

type scenario struct {
	Routes []route `json:"routes"`
}

type urls struct {
	Base      string `json:"base"`
	Localhost string `json:"localhost"`
	Plain     string `json:"plain"`
	Proxy     string `json:"proxy"`
	TLSProxy  string `json:"tlsproxy"`
	Socks     string `json:"socks"`
}

// recorder appends one JSON line per event to the record file.
type recorder struct {
	mu sync.Mutex
	f  *os.File
}

func (r *recorder) write(v map[string]interface{}) {
	line, err := json.Marshal(v)
	if err != nil {
		log.Printf("record: %v", err)
		return
	}
	r.mu.Lock()
	defer r.mu.Unlock()
	r.f.Write(append(line, '\n'))
}

func (r *recorder) request(listener string, req *http.Request, body []byte) {
	version := ""
	if req.TLS != nil {
		switch req.TLS.Version {
		case tls.VersionTLS12:
			version = "1.2"
		case tls.VersionTLS13:
			version = "1.3"
		default:
			version = fmt.Sprintf("0x%04x", req.TLS.Version)
		}
	}
	r.write(map[string]interface{}{
		"listener": listener, "event": "request", "method": req.Method,
		"uri": req.RequestURI, "path": req.URL.Path, "query": req.URL.RawQuery,
		"host": req.Host, "proto": req.Proto, "tls": version,
		"headers": req.Header, "body": string(body),
	})
}

// recordingListener records every accepted connection.
type recordingListener struct {
	net.Listener
	name string
	rec  *recorder
}

func (l recordingListener) Accept() (net.Conn, error) {
	c, err := l.Listener.Accept()
	if err == nil {
		l.rec.write(map[string]interface{}{"listener": l.name, "event": "connect", "remote": c.RemoteAddr().String()})
	}
	return c, err
}

type api struct {
	name     string
	base     string // base URL of this listener
	scenario *scenario
	urls     *urls
	rec      *recorder
}

func (a *api) expand(s string) string {
	return strings.NewReplacer("{base}", a.urls.Base, "{localhost}", a.urls.Localhost,
		"{plain}", a.urls.Plain, "{proxy}", a.urls.Proxy).Replace(s)
}

func (a *api) find(req *http.Request) *route {
	for i := range a.scenario.Routes {
		rt := &a.scenario.Routes[i]
		if rt.Path == req.URL.Path && (rt.Method == "" || rt.Method == req.Method) {
			return rt
		}
	}
	return nil
}

func (a *api) ServeHTTP(w http.ResponseWriter, req *http.Request) {
	body, _ := io.ReadAll(req.Body)
	a.rec.request(a.name, req, body)
	rt := a.find(req)
	if rt == nil {
		http.NotFound(w, req)
		return
	}
	if rt.Redirects > 0 {
		hop, _ := strconv.Atoi(req.URL.Query().Get("hop"))
		if hop < rt.Redirects {
			status := rt.RedirectStatus
			if status == 0 {
				status = http.StatusFound
			}
			w.Header().Set("Location", fmt.Sprintf("%s%s?hop=%d", a.base, req.URL.Path, hop+1))
			w.WriteHeader(status)
			return
		}
	}
	status := rt.Status
	if status == 0 {
		status = http.StatusOK
	}
	payload := []byte(a.expand(rt.Body))
	if rt.BodyFile != "" {
		payload = rt.fileBody
	}
	header := http.Header{}
	for k, v := range rt.Headers {
		header.Set(k, v)
	}
	if rt.Location != "" {
		header.Set("Location", a.expand(rt.Location))
	}
	switch rt.Fault {
	case "corrupt_gzip":
		header.Set("Content-Encoding", "gzip")
		payload = []byte("these bytes are not gzip")
	case "garbage":
		payload = make([]byte, 10<<20)
		mrand.New(mrand.NewSource(1)).Read(payload)
	case "gzip_bomb":
		header.Set("Content-Encoding", "gzip")
		payload = gzipBomb()
	case "endless":
		for k, v := range header {
			w.Header()[k] = v
		}
		w.WriteHeader(status)
		chunk := bytes.Repeat([]byte("["), 1<<20)
		for {
			if _, err := w.Write(chunk); err != nil {
				return
			}
		}
	}
	if rt.Gzip {
		var buf bytes.Buffer
		zw := gzip.NewWriter(&buf)
		zw.Write(payload)
		zw.Close()
		payload = buf.Bytes()
		header.Set("Content-Encoding", "gzip")
	}
	if rt.Reason == "" && rt.Fault != "reset" && rt.Fault != "truncate" && rt.Fault != "chunked_cut" &&
		rt.Fault != "stall" {
		for k, v := range header {
			w.Header()[k] = v
		}
		w.Header().Set("Content-Length", strconv.Itoa(len(payload)))
		w.WriteHeader(status)
		w.Write(payload)
		return
	}
	a.raw(w, rt, status, header, payload)
}

var bomb struct {
	once sync.Once
	data []byte
}

// gzipBomb gives gzip that inflates to 300 MiB of zeros (made once).
func gzipBomb() []byte {
	bomb.once.Do(func() {
		var buf bytes.Buffer
		zw, _ := gzip.NewWriterLevel(&buf, gzip.BestSpeed)
		zeros := make([]byte, 1<<20)
		for i := 0; i < 300; i++ {
			zw.Write(zeros)
		}
		zw.Close()
		bomb.data = buf.Bytes()
	})
	return bomb.data
}

// raw writes the answer itself on the hijacked connection: a reason phrase
// of our own, or a broken answer.
func (a *api) raw(w http.ResponseWriter, rt *route, status int, header http.Header, payload []byte) {
	conn, buf, err := w.(http.Hijacker).Hijack()
	if err != nil {
		log.Printf("hijack: %v", err)
		return
	}
	defer conn.Close()
	if rt.Fault == "reset" {
		tcp := conn
		if tc, ok := conn.(*tls.Conn); ok {
			tcp = tc.NetConn()
		}
		if t, ok := tcp.(*net.TCPConn); ok {
			t.SetLinger(0)
		}
		tcp.Close()
		return
	}
	reason := rt.Reason
	if reason == "" {
		reason = http.StatusText(status)
	}
	fmt.Fprintf(buf, "HTTP/1.1 %d %s\r\n", status, reason)
	switch rt.Fault {
	case "truncate", "stall":
		header.Set("Content-Length", strconv.Itoa(len(payload)+100))
	case "chunked_cut":
		header.Set("Transfer-Encoding", "chunked")
	default:
		header.Set("Content-Length", strconv.Itoa(len(payload)))
	}
	header.Set("Connection", "close")
	header.Write(buf)
	buf.WriteString("\r\n")
	if rt.Fault == "chunked_cut" {
		fmt.Fprintf(buf, "%x\r\n%s\r\n", len(payload), payload)
		fmt.Fprintf(buf, "%x\r\n", 1000)
	} else {
		buf.Write(payload)
	}
	buf.Flush()
	if rt.Fault == "stall" {
		io.Copy(io.Discard, conn)
	}
}

// proxiedAddress maps a host under "proxied.test" to 127.0.0.1, so that a
// client reaches the listeners through a proxy under a name that is not a
// loopback address (loopback is always reached directly).
func proxiedAddress(hostPort string) string {
	host, port, err := net.SplitHostPort(hostPort)
	if err == nil && strings.HasSuffix(host, ".proxied.test") {
		return net.JoinHostPort("127.0.0.1", port)
	}
	return hostPort
}

// proxy is a forward proxy that records what passes through it.
type proxy struct {
	name      string
	rec       *recorder
	transport *http.Transport
}

func (p *proxy) ServeHTTP(w http.ResponseWriter, req *http.Request) {
	var body []byte
	if req.Method != http.MethodConnect {
		body, _ = io.ReadAll(req.Body)
	}
	p.rec.request(p.name, req, body)
	if req.Method == http.MethodConnect {
		upstream, err := net.Dial("tcp", proxiedAddress(req.Host))
		if err != nil {
			http.Error(w, err.Error(), http.StatusBadGateway)
			return
		}
		conn, buf, err := w.(http.Hijacker).Hijack()
		if err != nil {
			upstream.Close()
			return
		}
		buf.WriteString("HTTP/1.1 200 Connection established\r\n\r\n")
		buf.Flush()
		go func() {
			io.Copy(upstream, buf)
			upstream.(*net.TCPConn).CloseWrite()
		}()
		io.Copy(conn, upstream)
		conn.Close()
		upstream.Close()
		return
	}
	out := req.Clone(req.Context())
	out.RequestURI = ""
	out.Body = io.NopCloser(bytes.NewReader(body))
	resp, err := p.transport.RoundTrip(out)
	if err != nil {
		http.Error(w, err.Error(), http.StatusBadGateway)
		return
	}
	defer resp.Body.Close()
	for k, v := range resp.Header {
		w.Header()[k] = v
	}
	w.WriteHeader(resp.StatusCode)
	io.Copy(w, resp.Body)
}

// serveSocks answers SOCKS5 CONNECT requests and records each as a
// "request" event of the listener "socks" (method CONNECT, uri host:port,
// headers {"User":[name]} when the client logged in).
func serveSocks(l net.Listener, rec *recorder) {
	for {
		conn, err := l.Accept()
		if err != nil {
			return
		}
		go func() {
			defer conn.Close()
			buf := make([]byte, 512)
			read := func(n int) []byte {
				if _, err := io.ReadFull(conn, buf[:n]); err != nil {
					return nil
				}
				return buf[:n]
			}
			hello := read(2)
			if hello == nil || hello[0] != 5 {
				return
			}
			methods := read(int(hello[1]))
			if methods == nil {
				return
			}
			login := bytes.IndexByte(methods, 2) >= 0
			user := ""
			if login {
				conn.Write([]byte{5, 2})
				head := read(2)
				if head == nil {
					return
				}
				name := string(read(int(head[1])))
				plen := read(1)
				if plen == nil {
					return
				}
				password := string(read(int(plen[0])))
				if name != "kovo" || password != "s3cret" {
					conn.Write([]byte{1, 1})
					return
				}
				conn.Write([]byte{1, 0})
				user = name
			} else {
				conn.Write([]byte{5, 0})
			}
			req := read(4)
			if req == nil || req[1] != 1 {
				return
			}
			host := ""
			switch req[3] {
			case 1:
				host = net.IP(append([]byte(nil), read(4)...)).String()
			case 4:
				host = net.IP(append([]byte(nil), read(16)...)).String()
			case 3:
				n := read(1)
				if n == nil {
					return
				}
				host = string(read(int(n[0])))
			}
			p := read(2)
			if p == nil {
				return
			}
			target := net.JoinHostPort(host, strconv.Itoa(int(p[0])<<8|int(p[1])))
			headers := map[string][]string{}
			if user != "" {
				headers["User"] = []string{user}
			}
			rec.write(map[string]interface{}{"listener": "socks", "event": "request", "method": "CONNECT",
				"uri": target, "headers": headers})
			upstream, err := net.Dial("tcp", proxiedAddress(target))
			if err != nil {
				conn.Write([]byte{5, 5, 0, 1, 0, 0, 0, 0, 0, 0})
				return
			}
			defer upstream.Close()
			conn.Write([]byte{5, 0, 0, 1, 127, 0, 0, 1, 0, 0})
			go io.Copy(upstream, conn)
			io.Copy(conn, upstream)
		}()
	}
}

type authority struct {
	cert *x509.Certificate
	key  *ecdsa.PrivateKey
	pem  []byte
}

func newAuthority() (*authority, error) {
	key, err := ecdsa.GenerateKey(elliptic.P256(), rand.Reader)
	if err != nil {
		return nil, err
	}
	tmpl := &x509.Certificate{
		SerialNumber:          big.NewInt(1),
		Subject:               pkix.Name{CommonName: "fakeapi test authority"},
		NotBefore:             time.Now().Add(-time.Hour),
		NotAfter:              time.Now().Add(24 * time.Hour),
		KeyUsage:              x509.KeyUsageCertSign | x509.KeyUsageDigitalSignature,
		BasicConstraintsValid: true,
		IsCA:                  true,
	}
	der, err := x509.CreateCertificate(rand.Reader, tmpl, tmpl, &key.PublicKey, key)
	if err != nil {
		return nil, err
	}
	cert, err := x509.ParseCertificate(der)
	if err != nil {
		return nil, err
	}
	return &authority{cert: cert, key: key, pem: pem.EncodeToMemory(&pem.Block{Type: "CERTIFICATE", Bytes: der})}, nil
}

func (ca *authority) leaf(mode string) (tls.Certificate, error) {
	key, err := ecdsa.GenerateKey(elliptic.P256(), rand.Reader)
	if err != nil {
		return tls.Certificate{}, err
	}
	tmpl := &x509.Certificate{
		SerialNumber: big.NewInt(2),
		Subject:      pkix.Name{CommonName: "fakeapi"},
		NotBefore:    time.Now().Add(-time.Hour),
		NotAfter:     time.Now().Add(24 * time.Hour),
		KeyUsage:     x509.KeyUsageDigitalSignature,
		ExtKeyUsage:  []x509.ExtKeyUsage{x509.ExtKeyUsageServerAuth},
		DNSNames:     []string{"localhost", "api.proxied.test"},
		IPAddresses:  []net.IP{net.ParseIP("127.0.0.1"), net.ParseIP("::1")},
	}
	switch mode {
	case "wronghost":
		tmpl.DNSNames = []string{"wrong.example"}
		tmpl.IPAddresses = nil
	case "expired":
		tmpl.NotBefore = time.Now().Add(-72 * time.Hour)
		tmpl.NotAfter = time.Now().Add(-24 * time.Hour)
	}
	der, err := x509.CreateCertificate(rand.Reader, tmpl, ca.cert, &key.PublicKey, ca.key)
	if err != nil {
		return tls.Certificate{}, err
	}
	return tls.Certificate{Certificate: [][]byte{der}, PrivateKey: key}, nil
}

func listen(name string, rec *recorder) (net.Listener, string) {
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		log.Fatalf("listen: %v", err)
	}
	return recordingListener{Listener: l, name: name, rec: rec}, l.Addr().String()
}

func main() {
	scenarioPath := flag.String("scenario", "", "scenario file (JSON)")
	caPath := flag.String("ca", "", "where to write the certificate authority (PEM)")
	recordPath := flag.String("record", "", "record file (JSON lines)")
	mode := flag.String("mode", "tls12", "tls12, tls13, plain, wronghost or expired")
	urlsPath := flag.String("urls", "", "also write the URL line to this file")
	watchStdin := flag.Bool("watch-stdin", false, "exit when standard input reaches end of file")
	flag.Parse()
	log.SetFlags(0)
	log.SetPrefix("fakeapi: ")

	var sc scenario
	var err error
	if *scenarioPath != "" {
		data, err := os.ReadFile(*scenarioPath)
		if err != nil {
			log.Fatal(err)
		}
		if err := json.Unmarshal(data, &sc); err != nil {
			log.Fatalf("scenario: %v", err)
		}
	}
	for i := range sc.Routes {
		if path := sc.Routes[i].BodyFile; path != "" {
			if sc.Routes[i].fileBody, err = os.ReadFile(path); err != nil {
				log.Fatal(err)
			}
		}
	}
	recFile, err := os.OpenFile(*recordPath, os.O_CREATE|os.O_WRONLY|os.O_APPEND, 0o644)
	if err != nil {
		log.Fatal(err)
	}
	rec := &recorder{f: recFile}
	ca, err := newAuthority()
	if err != nil {
		log.Fatal(err)
	}
	if err := os.WriteFile(*caPath, ca.pem, 0o644); err != nil {
		log.Fatal(err)
	}
	leaf, err := ca.leaf(*mode)
	if err != nil {
		log.Fatal(err)
	}

	mainL, mainAddr := listen("main", rec)
	plainL, plainAddr := listen("plain", rec)
	proxyL, proxyAddr := listen("proxy", rec)
	tlsProxyL, tlsProxyAddr := listen("tlsproxy", rec)
	socksL, socksAddr := listen("socks", rec)
	_, mainPort, _ := net.SplitHostPort(mainAddr)
	scheme := "https"
	if *mode == "plain" {
		scheme = "http"
	}
	u := &urls{
		Base:      scheme + "://" + mainAddr,
		Localhost: scheme + "://localhost:" + mainPort,
		Plain:     "http://" + plainAddr,
		Proxy:     "http://" + proxyAddr,
		TLSProxy:  "https://" + tlsProxyAddr,
		Socks:     "socks5://" + socksAddr,
	}

	mainAPI := &api{name: "main", base: u.Base, scenario: &sc, urls: u, rec: rec}
	plainAPI := &api{name: "plain", base: u.Plain, scenario: &sc, urls: u, rec: rec}
	noHTTP2 := map[string]func(*http.Server, *tls.Conn, http.Handler){}
	quiet := log.New(io.Discard, "", 0)
	if *mode == "plain" {
		go (&http.Server{Handler: mainAPI, ErrorLog: quiet}).Serve(mainL)
	} else {
		cfg := &tls.Config{Certificates: []tls.Certificate{leaf}, MinVersion: tls.VersionTLS12, NextProtos: []string{"http/1.1"}}
		if *mode == "tls13" {
			cfg.MinVersion = tls.VersionTLS13
		}
		srv := &http.Server{Handler: mainAPI, TLSConfig: cfg, TLSNextProto: noHTTP2, ErrorLog: quiet}
		go srv.Serve(tls.NewListener(mainL, cfg))
	}
	go (&http.Server{Handler: plainAPI, ErrorLog: quiet}).Serve(plainL)
	upstream := &http.Transport{Proxy: nil, TLSClientConfig: &tls.Config{InsecureSkipVerify: true},
		DialContext: func(ctx context.Context, network, addr string) (net.Conn, error) {
			return (&net.Dialer{}).DialContext(ctx, network, proxiedAddress(addr))
		}}
	px := &proxy{name: "proxy", rec: rec, transport: upstream}
	go (&http.Server{Handler: px, ErrorLog: quiet}).Serve(proxyL)
	tlsPx := &proxy{name: "tlsproxy", rec: rec, transport: upstream}
	proxyCfg := &tls.Config{Certificates: []tls.Certificate{leaf}, MinVersion: tls.VersionTLS12, NextProtos: []string{"http/1.1"}}
	go (&http.Server{Handler: tlsPx, TLSNextProto: noHTTP2, ErrorLog: quiet}).Serve(tls.NewListener(tlsProxyL, proxyCfg))
	go serveSocks(socksL, rec)

	line, _ := json.Marshal(u)
	if *urlsPath != "" {
		if err := os.WriteFile(*urlsPath, append(line, '\n'), 0o644); err != nil {
			log.Fatal(err)
		}
	}
	os.Stdout.Write(append(line, '\n'))
	if *watchStdin {
		io.Copy(io.Discard, os.Stdin)
		return
	}
	select {}
}
