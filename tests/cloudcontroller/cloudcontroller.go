// Package cloudcontroller is a stand-in Cloud Controller for runs of the real
// cf: one org and one space with a few service instances, served over TLS on
// 127.0.0.1 with a certificate of a test authority (cf trusts it through
// SSL_CERT_FILE on Linux, through the certificate store on Windows).
//
// It answers the root document, /v2/info, the v2 reads of cf's own
// `service NAME --guid` and of the plugin (instance, offering, plan, the
// space's offerings in pages), and the v3 reads the plugin falls back to.
// API v2 is on, off (every /v2 path but /v2/info answers 404 with the front
// proxy's text) or removed (every /v2 path, /v2/info too, answers 404 with
// the Unknown-request document). A path
// can be made to answer an error document, and every request is logged.
package cloudcontroller

import (
	"crypto/ecdsa"
	"crypto/elliptic"
	"crypto/rand"
	"crypto/tls"
	"crypto/x509"
	"crypto/x509/pkix"
	"encoding/json"
	"encoding/pem"
	"errors"
	"fmt"
	"math/big"
	"net"
	"net/http"
	"os"
	"strconv"
	"strings"
	"sync"
	"time"
)

// Modes of API v2.
const (
	V2On      = "on"
	V2Off     = "off"
	V2Removed = "removed"
)

const (
	v2OffText     = "V2 endpoints disabled"
	v2RemovedBody = `{"code":10000,"description":"Unknown request","error_code":"CF-NotFound"}`
)

// Offering is a service offering of the space; Extra is its catalog
// extension as JSON text ("" for none).
type Offering struct {
	GUID, Label, UniqueID, Extra string
}

// Instance is a service instance of the space, of Offering, with a plan whose
// catalog identifier is PlanID.
type Instance struct {
	Name, GUID, PlanGUID, PlanID string
	Offering                     Offering
}

// Failure makes every request whose path (without query) is Path answer
// Status with Body.
type Failure struct {
	Path   string
	Status int
	Body   string
}

// Server is the stand-in Cloud Controller.
type Server struct {
	URL       string
	SpaceGUID string

	listener net.Listener
	srv      *http.Server

	mu        sync.Mutex
	v2        string
	instances []Instance
	offerings []Offering
	failures  []Failure
	log       []string
}

// New serves on a free port of 127.0.0.1, as localhost, with a certificate
// from ca.
func New(ca *Authority, spaceGUID string) (*Server, error) {
	cert, err := ca.ServerCertificate()
	if err != nil {
		return nil, err
	}
	l, err := tls.Listen("tcp", "127.0.0.1:0", &tls.Config{Certificates: []tls.Certificate{cert}})
	if err != nil {
		return nil, err
	}
	// Named as localhost: Wine's check of a certificate's names knows no IP
	// addresses, so cf.exe would refuse one for 127.0.0.1.
	port := l.Addr().(*net.TCPAddr).Port
	s := &Server{URL: fmt.Sprintf("https://localhost:%d", port), SpaceGUID: spaceGUID, listener: l, v2: V2On}
	s.srv = &http.Server{Handler: s, ErrorLog: nil}
	go s.srv.Serve(l)
	return s, nil
}

// Close stops serving.
func (s *Server) Close() { s.srv.Close() }

// Set replaces the space's content, the v2 mode and the failures, and
// empties the log.
func (s *Server) Set(v2 string, offerings []Offering, instances []Instance, failures ...Failure) {
	s.mu.Lock()
	defer s.mu.Unlock()
	s.v2, s.offerings, s.instances, s.failures, s.log = v2, offerings, instances, failures, nil
}

// Log gives the requests since the last Set, as "METHOD PATH?QUERY".
func (s *Server) Log() []string {
	s.mu.Lock()
	defer s.mu.Unlock()
	return append([]string(nil), s.log...)
}

func (s *Server) ServeHTTP(w http.ResponseWriter, r *http.Request) {
	s.mu.Lock()
	defer s.mu.Unlock()
	s.log = append(s.log, r.Method+" "+r.URL.RequestURI())
	path := r.URL.Path
	for _, f := range s.failures {
		if f.Path == path {
			writeJSON(w, f.Status, f.Body)
			return
		}
	}
	if path == "/" {
		writeJSON(w, 200, s.root())
		return
	}
	if path == "/v3" || path == "/v3/" {
		writeJSON(w, 200, s.v3Root())
		return
	}
	if path == "/login" {
		// The login server's document (cf reads it to learn the UAA's address).
		writeJSON(w, 200, marshal(object{"app": object{"version": "4.30.0"}, "zone_name": "uaa",
			"links":   object{"uaa": s.URL, "passwd": s.URL + "/forgot_password", "login": s.URL},
			"prompts": object{"username": []string{"text", "Email"}, "password": []string{"password", "Password"}}}))
		return
	}
	if path == "/v2/info" && s.v2 != V2Removed {
		writeJSON(w, 200, s.info())
		return
	}
	if strings.HasPrefix(path, "/v2/") && s.v2 != V2On {
		if s.v2 == V2Off {
			w.Header().Set("Content-Type", "text/plain")
			w.WriteHeader(404)
			fmt.Fprint(w, v2OffText)
			return
		}
		writeJSON(w, 404, v2RemovedBody)
		return
	}
	if r.Header.Get("Authorization") == "" {
		writeJSON(w, 401, `{"code":1000,"description":"Invalid Auth Token","error_code":"CF-InvalidAuthToken"}`)
		return
	}
	if body, ok := s.answer(r); ok {
		writeJSON(w, 200, body)
		return
	}
	if strings.HasPrefix(path, "/v3/") {
		writeJSON(w, 404, `{"errors":[{"detail":"Unknown request","title":"CF-NotFound","code":10000}]}`)
		return
	}
	writeJSON(w, 404, `{"code":10000,"description":"Unknown request","error_code":"CF-NotFound"}`)
}

func writeJSON(w http.ResponseWriter, status int, body string) {
	w.Header().Set("Content-Type", "application/json; charset=utf-8")
	w.WriteHeader(status)
	fmt.Fprint(w, body)
}

func marshal(v any) string {
	data, err := json.Marshal(v)
	if err != nil {
		panic(err)
	}
	return string(data)
}

type object = map[string]any

func (s *Server) root() string {
	link := func(path string) object { return object{"href": s.URL + path} }
	v3 := link("/v3")
	v3["meta"] = object{"version": "3.105.0"}
	return marshal(object{"links": object{
		"self":                link(""),
		"bits_service":        nil,
		"cloud_controller_v2": object{"href": s.URL + "/v2", "meta": object{"version": "2.170.0"}},
		"cloud_controller_v3": v3,
		"network_policy_v0":   link("/networking/v0/external"),
		"network_policy_v1":   link("/networking/v1/external"),
		"login":               link(""),
		"uaa":                 link(""),
		"credhub":             nil,
		"routing":             link("/routing"),
		"logging":             object{"href": "wss://127.0.0.1:1"},
		"log_cache":           link("/log-cache"),
		"log_stream":          link("/log-stream"),
		"app_ssh":             object{"href": "127.0.0.1:2222", "meta": object{"host_key_fingerprint": "x", "oauth_client": "ssh-proxy"}},
	}})
}

func (s *Server) v3Root() string {
	links := object{"self": object{"href": s.URL + "/v3"}}
	for _, r := range []string{"apps", "buildpacks", "builds", "deployments", "domains", "droplets",
		"feature_flags", "info", "isolation_segments", "organizations", "packages", "processes",
		"resource_matches", "roles", "routes", "security_groups", "service_brokers", "service_instances",
		"service_offerings", "service_plans", "spaces", "stacks", "tasks", "users"} {
		links[r] = object{"href": s.URL + "/v3/" + r}
	}
	return marshal(object{"links": links})
}

func (s *Server) info() string {
	doc := object{"name": "", "build": "", "support": "", "version": 0, "description": "",
		"authorization_endpoint": s.URL, "token_endpoint": s.URL, "min_cli_version": nil,
		"min_recommended_cli_version": nil, "app_ssh_endpoint": "127.0.0.1:2222",
		"app_ssh_host_key_fingerprint": "x", "app_ssh_oauth_client": "ssh-proxy",
		"doppler_logging_endpoint": "wss://127.0.0.1:1", "api_version": "2.170.0",
		"osbapi_version": "2.15", "routing_endpoint": s.URL + "/routing"}
	if s.v2 != V2On {
		doc["api_version"] = ""
		doc["support"] = "CF API v2 is disabled"
	}
	return marshal(doc)
}

// answer gives the document of a known resource.
func (s *Server) answer(r *http.Request) (string, bool) {
	path, q := r.URL.Path, r.URL.Query()
	space := "/v2/spaces/" + s.SpaceGUID
	switch {
	case path == space+"/service_instances":
		// cf's own lookup by name: q=name:NAME.
		if !strings.HasPrefix(q.Get("q"), "name:") {
			return "", false
		}
		name := strings.TrimPrefix(q.Get("q"), "name:")
		resources := []any{}
		for _, in := range s.instances {
			if in.Name == name {
				resources = append(resources, s.v2Instance(in, true))
			}
		}
		return marshal(object{"total_results": len(resources), "total_pages": 1, "prev_url": nil,
			"next_url": nil, "resources": resources}), true
	case path == space+"/services":
		return s.v2Offerings(q.Get("page")), true
	case strings.HasPrefix(path, "/v2/service_instances/"):
		if in, ok := s.instance(strings.TrimPrefix(path, "/v2/service_instances/")); ok {
			return marshal(s.v2Instance(in, false)), true
		}
	case strings.HasPrefix(path, "/v2/services/"):
		for _, o := range s.allOfferings() {
			if "/v2/services/"+o.GUID == path {
				return marshal(v2Offering(o)), true
			}
		}
	case strings.HasPrefix(path, "/v2/service_plans/"):
		for _, in := range s.instances {
			if "/v2/service_plans/"+in.PlanGUID == path {
				return marshal(object{"metadata": object{"guid": in.PlanGUID, "url": path},
					"entity": object{"name": "small", "unique_id": in.PlanID, "service_guid": in.Offering.GUID,
						"free": true, "public": true, "active": true}}), true
			}
		}
	case path == "/v3/service_instances":
		if q.Get("space_guids") != s.SpaceGUID {
			return v3List(s.URL, path, []any{}), true
		}
		resources := []any{}
		for _, name := range strings.Split(q.Get("names"), ",") {
			for _, in := range s.instances {
				if in.Name == name {
					resources = append(resources, v3Instance(in, s.SpaceGUID))
				}
			}
		}
		return v3List(s.URL, path, resources), true
	case strings.HasPrefix(path, "/v3/service_instances/"):
		if in, ok := s.instance(strings.TrimPrefix(path, "/v3/service_instances/")); ok {
			return marshal(v3Instance(in, s.SpaceGUID)), true
		}
	case strings.HasPrefix(path, "/v3/service_plans/"):
		for _, in := range s.instances {
			if "/v3/service_plans/"+in.PlanGUID == path && q.Get("include") == "service_offering" {
				return marshal(object{"guid": in.PlanGUID, "name": "small",
					"broker_catalog": object{"id": in.PlanID, "metadata": object{"bullets": []any{}}},
					"relationships":  object{"service_offering": object{"data": object{"guid": in.Offering.GUID}}},
					"included":       object{"service_offerings": []any{v3Offering(in.Offering)}}}), true
			}
		}
	case path == "/v3/service_offerings":
		return s.v3Offerings(q), true
	}
	return "", false
}

func (s *Server) instance(guid string) (Instance, bool) {
	for _, in := range s.instances {
		if in.GUID == guid {
			return in, true
		}
	}
	return Instance{}, false
}

// allOfferings gives the space's offerings and those of its instances.
func (s *Server) allOfferings() []Offering {
	all := append([]Offering(nil), s.offerings...)
	for _, in := range s.instances {
		all = append(all, in.Offering)
	}
	return all
}

func (s *Server) v2Instance(in Instance, inline bool) object {
	entity := object{"name": in.Name, "credentials": object{}, "service_guid": in.Offering.GUID,
		"service_plan_guid": in.PlanGUID, "space_guid": s.SpaceGUID, "type": "managed_service_instance",
		"tags": []any{}, "dashboard_url": nil,
		"last_operation": object{"type": "create", "state": "succeeded", "description": "",
			"updated_at": "2024-03-01T10:00:00Z", "created_at": "2024-03-01T10:00:00Z"},
		"space_url":                       "/v2/spaces/" + s.SpaceGUID,
		"service_url":                     "/v2/services/" + in.Offering.GUID,
		"service_plan_url":                "/v2/service_plans/" + in.PlanGUID,
		"service_bindings_url":            "/v2/service_instances/" + in.GUID + "/service_bindings",
		"service_keys_url":                "/v2/service_instances/" + in.GUID + "/service_keys",
		"routes_url":                      "/v2/service_instances/" + in.GUID + "/routes",
		"shared_from_url":                 "/v2/service_instances/" + in.GUID + "/shared_from",
		"shared_to_url":                   "/v2/service_instances/" + in.GUID + "/shared_to",
		"service_instance_parameters_url": "/v2/service_instances/" + in.GUID + "/parameters",
	}
	if inline {
		entity["service_plan"] = object{"metadata": object{"guid": in.PlanGUID},
			"entity": object{"name": "small", "unique_id": in.PlanID, "service_guid": in.Offering.GUID,
				"service": v2Offering(in.Offering)}}
		entity["service_bindings"] = []any{}
		entity["service_keys"] = []any{}
	}
	return object{"metadata": object{"guid": in.GUID, "url": "/v2/service_instances/" + in.GUID,
		"created_at": "2024-03-01T10:00:00Z", "updated_at": "2024-03-01T10:00:00Z"}, "entity": entity}
}

func v2Offering(o Offering) object {
	var extra any
	if o.Extra != "" {
		extra = o.Extra
	}
	return object{"metadata": object{"guid": o.GUID, "url": "/v2/services/" + o.GUID},
		"entity": object{"label": o.Label, "unique_id": o.UniqueID, "extra": extra, "active": true,
			"bindable": true, "description": o.Label + " service", "tags": []any{},
			"service_plans_url": "/v2/services/" + o.GUID + "/service_plans"}}
}

func v3Instance(in Instance, space string) object {
	return object{"guid": in.GUID, "name": in.Name, "type": "managed",
		"relationships": object{"space": object{"data": object{"guid": space}},
			"service_plan": object{"data": object{"guid": in.PlanGUID}}},
		"metadata": object{"labels": object{}, "annotations": object{}}}
}

func v3Offering(o Offering) object {
	var metadata any = object{}
	if o.Extra != "" {
		metadata = json.RawMessage(o.Extra)
	}
	return object{"guid": o.GUID, "name": o.Label,
		"broker_catalog": object{"id": o.UniqueID, "metadata": metadata, "features": object{"bindable": true}}}
}

func v3List(base, path string, resources []any) string {
	page := object{"href": base + path + "?page=1&per_page=50"}
	return marshal(object{"pagination": object{"total_results": len(resources), "total_pages": 1,
		"first": page, "last": page, "next": nil, "previous": nil}, "resources": resources})
}

// Offerings are served in pages of two, so that a space of three or more
// takes the paging path.
const pageSize = 2

func pageOf(offerings []Offering, page int) ([]Offering, bool) {
	start := (page - 1) * pageSize
	if start > len(offerings) {
		start = len(offerings)
	}
	end := start + pageSize
	if end >= len(offerings) {
		return offerings[start:], false
	}
	return offerings[start:end], true
}

func (s *Server) v2Offerings(pageText string) string {
	page := 1
	if n, err := strconv.Atoi(pageText); err == nil && n > 0 {
		page = n
	}
	items, more := pageOf(s.offerings, page)
	resources := []any{}
	for _, o := range items {
		resources = append(resources, v2Offering(o))
	}
	var next any
	if more {
		next = fmt.Sprintf("/v2/spaces/%s/services?order-direction=asc&page=%d&results-per-page=%d",
			s.SpaceGUID, page+1, pageSize)
	}
	return marshal(object{"total_results": len(s.offerings), "total_pages": (len(s.offerings) + pageSize - 1) / pageSize,
		"prev_url": nil, "next_url": next, "resources": resources})
}

func (s *Server) v3Offerings(q map[string][]string) string {
	get := func(k string) string {
		if v := q[k]; len(v) > 0 {
			return v[0]
		}
		return ""
	}
	offerings := s.offerings
	if get("space_guids") != s.SpaceGUID {
		offerings = nil
	}
	page := 1
	if n, err := strconv.Atoi(get("page")); err == nil && n > 0 {
		page = n
	}
	items, more := pageOf(offerings, page)
	resources := []any{}
	for _, o := range items {
		resources = append(resources, v3Offering(o))
	}
	href := func(p int) object {
		return object{"href": fmt.Sprintf("%s/v3/service_offerings?page=%d&per_page=%d&space_guids=%s",
			s.URL, p, pageSize, s.SpaceGUID)}
	}
	var next any
	if more {
		next = href(page + 1)
	}
	return marshal(object{"pagination": object{"total_results": len(offerings),
		"total_pages": (len(offerings) + pageSize - 1) / pageSize, "first": href(1),
		"last": href((len(offerings) + pageSize - 1) / pageSize), "next": next, "previous": nil},
		"resources": resources})
}

// Authority is a test certificate authority.
type Authority struct {
	Cert    *x509.Certificate
	Key     *ecdsa.PrivateKey
	CertPEM []byte
}

// LoadAuthority reads the authority (certificate and key, PEM) from file,
// making and writing it there first when the file does not exist, so that a
// store that trusts it once keeps trusting it.
func LoadAuthority(file string) (*Authority, error) {
	data, err := os.ReadFile(file)
	if errors.Is(err, os.ErrNotExist) {
		ca, err := NewAuthority()
		if err != nil {
			return nil, err
		}
		der, err := x509.MarshalECPrivateKey(ca.Key)
		if err != nil {
			return nil, err
		}
		data = append(append([]byte(nil), ca.CertPEM...), pem.EncodeToMemory(&pem.Block{Type: "EC PRIVATE KEY", Bytes: der})...)
		return ca, os.WriteFile(file, data, 0o600)
	}
	if err != nil {
		return nil, err
	}
	ca := &Authority{}
	for rest := data; ; {
		var block *pem.Block
		block, rest = pem.Decode(rest)
		if block == nil {
			break
		}
		switch block.Type {
		case "CERTIFICATE":
			ca.CertPEM = pem.EncodeToMemory(block)
			ca.Cert, err = x509.ParseCertificate(block.Bytes)
		case "EC PRIVATE KEY":
			ca.Key, err = x509.ParseECPrivateKey(block.Bytes)
		}
		if err != nil {
			return nil, fmt.Errorf("%s: %v", file, err)
		}
	}
	if ca.Cert == nil || ca.Key == nil {
		return nil, fmt.Errorf("%s: no certificate and key", file)
	}
	return ca, nil
}

// NewAuthority makes a fresh authority, valid for a year.
func NewAuthority() (*Authority, error) {
	key, err := ecdsa.GenerateKey(elliptic.P256(), rand.Reader)
	if err != nil {
		return nil, err
	}
	tmpl := &x509.Certificate{
		SerialNumber:          big.NewInt(time.Now().UnixNano()),
		Subject:               pkix.Name{CommonName: "kovo real-cf test authority"},
		NotBefore:             time.Now().Add(-time.Hour),
		NotAfter:              time.Now().Add(365 * 24 * time.Hour),
		KeyUsage:              x509.KeyUsageCertSign | x509.KeyUsageCRLSign | x509.KeyUsageDigitalSignature,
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
	return &Authority{Cert: cert, Key: key, CertPEM: pem.EncodeToMemory(&pem.Block{Type: "CERTIFICATE", Bytes: der})}, nil
}

// ServerCertificate gives a certificate for 127.0.0.1 and localhost.
func (ca *Authority) ServerCertificate() (tls.Certificate, error) {
	key, err := ecdsa.GenerateKey(elliptic.P256(), rand.Reader)
	if err != nil {
		return tls.Certificate{}, err
	}
	tmpl := &x509.Certificate{
		SerialNumber: big.NewInt(time.Now().UnixNano()),
		Subject:      pkix.Name{CommonName: "localhost"},
		NotBefore:    time.Now().Add(-time.Hour),
		NotAfter:     time.Now().Add(24 * time.Hour),
		KeyUsage:     x509.KeyUsageDigitalSignature,
		ExtKeyUsage:  []x509.ExtKeyUsage{x509.ExtKeyUsageServerAuth},
		IPAddresses:  []net.IP{net.ParseIP("127.0.0.1")},
		// The address as a name as well: Wine's check of a certificate's
		// names (WinHTTP, cf.exe) knows no IP addresses.
		DNSNames: []string{"localhost", "127.0.0.1"},
	}
	der, err := x509.CreateCertificate(rand.Reader, tmpl, ca.Cert, &key.PublicKey, ca.Key)
	if err != nil {
		return tls.Certificate{}, err
	}
	return tls.Certificate{Certificate: [][]byte{der, ca.Cert.Raw}, PrivateKey: key}, nil
}
