// Command dnsd is a small DNS server over UDP for tests of name resolution.
//
// Usage:
//
//	dnsd -listen ADDRESS:PORT [-record NAME=IP]... [-silent]
//
// It answers A and AAAA questions from its records (a name may have several,
// of either family): a known name gets its addresses of the asked type (none
// when it has only the other family), an unknown name gets NXDOMAIN. With
// -silent it reads every question and answers none. Names match without
// regard to case or a final dot. Once it listens it prints "ready" on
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
)

const (
	typeA    = 1
	typeAAAA = 28
	classIN  = 1
	nxdomain = 3
	formErr  = 1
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

// answer builds the reply to a query.
func answer(query []byte, known records) []byte {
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

func main() {
	known := records{}
	listen := flag.String("listen", "127.0.0.1:0", "UDP address to answer on")
	silent := flag.Bool("silent", false, "read questions, answer none")
	flag.Var(known, "record", "NAME=IP, repeatable")
	flag.Parse()
	conn, err := net.ListenPacket("udp", *listen)
	if err != nil {
		fmt.Fprintln(os.Stderr, "dnsd:", err)
		os.Exit(1)
	}
	fmt.Println("ready")
	go func() {
		io.Copy(io.Discard, os.Stdin)
		os.Exit(0)
	}()
	buf := make([]byte, 65536)
	for {
		n, from, err := conn.ReadFrom(buf)
		if err != nil {
			fmt.Fprintln(os.Stderr, "dnsd:", err)
			os.Exit(1)
		}
		if *silent {
			continue
		}
		conn.WriteTo(answer(buf[:n], known), from)
	}
}
