// Command dnsd is a small DNS server over UDP for tests of name resolution.
//
// Usage:
//
//	dnsd -listen ADDRESS:PORT[,ADDRESS:PORT]... [-record NAME=IP]... [-mode MODE] [-log FILE]
//
// It answers A and AAAA questions from its records (a name may have several,
// of either family): a known name gets its addresses of the asked type (none
// when it has only the other family), an unknown name gets NXDOMAIN. Names
// match without regard to case or a final dot. A mode makes it hostile:
//
//	silent     reads every question and answers none
//	servfail   answers every question with SERVFAIL
//	refused    answers every question with REFUSED
//	empty      answers every question with a datagram of no bytes
//	truncated  answers over UDP with the truncation bit and no records; over
//	           TCP (on the same addresses) sends a length of 512 and 12
//	           bytes, then closes
//
// With -log every question is appended to FILE as "ADDRESS ID" (the address
// it was sent to, the query ID in hex). Once it listens it prints "ready" on
// standard output; it runs until standard input closes or it is killed.
package main

import (
	"encoding/binary"
	"errors"
	"flag"
	"fmt"
	"io"
	"net"
	"os"
	"strings"
	"sync"
)

const (
	typeA    = 1
	typeAAAA = 28
	classIN  = 1
	nxdomain = 3
	formErr  = 1
	servFail = 2
	refused  = 5
	truncBit = 0x0200
)

type records map[string][]net.IP

func (r records) String() string { return fmt.Sprint(map[string][]net.IP(r)) }

func (r records) Set(v string) error {
	name, ip, ok := strings.Cut(v, "=")
	addr := net.ParseIP(ip)
	if !ok || addr == nil {
		return fmt.Errorf("want NAME=IP, got %q", v)
	}
	r[canonical(name)] = append(r[canonical(name)], addr)
	return nil
}

func canonical(name string) string { return strings.TrimSuffix(strings.ToLower(name), ".") }

// question reads the first question of a query: the name, its type, and
// where the question ends.
func question(msg []byte) (name string, qtype uint16, end int, err error) {
	if len(msg) < 12 || binary.BigEndian.Uint16(msg[4:6]) == 0 {
		return "", 0, 0, errors.New("no question")
	}
	var labels []string
	i := 12
	for {
		if i >= len(msg) {
			return "", 0, 0, errors.New("short name")
		}
		n := int(msg[i])
		i++
		if n == 0 {
			break
		}
		if n > 63 || i+n > len(msg) {
			return "", 0, 0, errors.New("bad label")
		}
		labels = append(labels, string(msg[i:i+n]))
		i += n
	}
	if i+4 > len(msg) {
		return "", 0, 0, errors.New("short question")
	}
	return canonical(strings.Join(labels, ".")), binary.BigEndian.Uint16(msg[i : i+2]), i + 4, nil
}

// answer builds the reply to a query. A non-zero rcode is every answer's
// code, with no records.
func answer(query []byte, known records, rcode uint16) []byte {
	name, qtype, end, err := question(query)
	reply := make([]byte, 12, 512)
	if len(query) >= 12 {
		copy(reply, query[:2])
	}
	// QR, the query's opcode and RD, AA and RA set.
	var flags uint16 = 0x8000 | 0x0400 | 0x0080
	if len(query) >= 4 {
		flags |= binary.BigEndian.Uint16(query[2:4]) & 0x7900
	}
	if err != nil {
		binary.BigEndian.PutUint16(reply[2:], flags|formErr)
		return reply
	}
	reply = append(reply, query[12:end]...)
	binary.BigEndian.PutUint16(reply[4:], 1)
	if rcode != 0 {
		binary.BigEndian.PutUint16(reply[2:], flags|rcode)
		return reply
	}
	addrs, found := known[name]
	if !found {
		binary.BigEndian.PutUint16(reply[2:], flags|nxdomain)
		return reply
	}
	binary.BigEndian.PutUint16(reply[2:], flags)
	count := 0
	for _, addr := range addrs {
		data := addr.To4()
		if qtype == typeAAAA {
			if data != nil {
				continue
			}
			data = addr.To16()
		} else if qtype != typeA || data == nil {
			continue
		}
		// The name as a pointer to the question's, class IN, one minute.
		reply = append(reply, 0xc0, 12)
		reply = binary.BigEndian.AppendUint16(reply, qtype)
		reply = binary.BigEndian.AppendUint16(reply, classIN)
		reply = binary.BigEndian.AppendUint32(reply, 60)
		reply = binary.BigEndian.AppendUint16(reply, uint16(len(data)))
		reply = append(reply, data...)
		count++
	}
	binary.BigEndian.PutUint16(reply[6:], uint16(count))
	return reply
}

// questions logs each question to a file.
type questions struct {
	mu   sync.Mutex
	file *os.File
}

func (q *questions) note(to net.Addr, query []byte) {
	if q.file == nil || len(query) < 2 {
		return
	}
	q.mu.Lock()
	defer q.mu.Unlock()
	fmt.Fprintf(q.file, "%s %04x\n", to, binary.BigEndian.Uint16(query))
}

// serveUDP answers the questions sent to one address as the mode says.
func serveUDP(conn net.PacketConn, known records, mode string, log *questions) {
	buf := make([]byte, 65536)
	for {
		n, from, err := conn.ReadFrom(buf)
		if err != nil {
			fmt.Fprintln(os.Stderr, "dnsd:", err)
			os.Exit(1)
		}
		query := buf[:n]
		log.note(conn.LocalAddr(), query)
		switch mode {
		case "silent":
		case "servfail":
			conn.WriteTo(answer(query, known, servFail), from)
		case "refused":
			conn.WriteTo(answer(query, known, refused), from)
		case "empty":
			conn.WriteTo(nil, from)
		case "truncated":
			reply := answer(query, known, 0)
			binary.BigEndian.PutUint16(reply[2:], binary.BigEndian.Uint16(reply[2:])|truncBit)
			binary.BigEndian.PutUint16(reply[6:], 0)
			_, _, end, err := question(query)
			if err == nil {
				reply = reply[:end]
			}
			conn.WriteTo(reply, from)
		default:
			conn.WriteTo(answer(query, known, 0), from)
		}
	}
}

// serveCutTCP reads each connection's first question and sends the start of
// an answer that never comes whole.
func serveCutTCP(l net.Listener, log *questions) {
	for {
		c, err := l.Accept()
		if err != nil {
			return
		}
		go func() {
			defer c.Close()
			var size [2]byte
			if _, err := io.ReadFull(c, size[:]); err != nil {
				return
			}
			query := make([]byte, binary.BigEndian.Uint16(size[:]))
			if _, err := io.ReadFull(c, query); err != nil {
				return
			}
			log.note(c.LocalAddr(), query)
			cut := append([]byte{0x02, 0x00}, query[:2]...)
			cut = append(cut, 0x81, 0x80, 0, 1, 0, 1, 0, 0, 0, 0)
			c.Write(cut)
		}()
	}
}

func main() {
	known := records{}
	listen := flag.String("listen", "127.0.0.1:0", "UDP addresses to answer on, separated by commas")
	mode := flag.String("mode", "", "silent, servfail, refused, empty or truncated")
	logPath := flag.String("log", "", "file to append each question to")
	flag.Var(known, "record", "NAME=IP, repeatable")
	flag.Parse()
	switch *mode {
	case "", "silent", "servfail", "refused", "empty", "truncated":
	default:
		fmt.Fprintln(os.Stderr, "dnsd: unknown mode", *mode)
		os.Exit(2)
	}
	log := &questions{}
	if *logPath != "" {
		f, err := os.OpenFile(*logPath, os.O_APPEND|os.O_CREATE|os.O_WRONLY, 0o644)
		if err != nil {
			fmt.Fprintln(os.Stderr, "dnsd:", err)
			os.Exit(1)
		}
		log.file = f
	}
	for _, addr := range strings.Split(*listen, ",") {
		conn, err := net.ListenPacket("udp", addr)
		if err != nil {
			fmt.Fprintln(os.Stderr, "dnsd:", err)
			os.Exit(1)
		}
		if *mode == "truncated" {
			l, err := net.Listen("tcp", conn.LocalAddr().String())
			if err != nil {
				fmt.Fprintln(os.Stderr, "dnsd:", err)
				os.Exit(1)
			}
			go serveCutTCP(l, log)
		}
		go serveUDP(conn, known, *mode, log)
	}
	fmt.Println("ready")
	io.Copy(io.Discard, os.Stdin)
}
