// Package machocheck checks the structure of the macOS release binary, since
// nothing on Linux can run it: a universal file of exactly an x86_64 and an
// arm64 executable, each loading only libSystem, built for macOS 11, importing
// only symbols macOS 11's libSystem exports, and the arm64 slice (any slice
// that carries one) with an ad hoc code signature whose SHA-256 page hashes
// match the file's bytes.
package machocheck

import (
	"bytes"
	"crypto/sha256"
	"debug/macho"
	"encoding/binary"
	"fmt"
	"os"
	"regexp"
	"sort"
	"strings"
)

// Load commands that debug/macho leaves raw.
const (
	lcLoadDylib        = 0xc
	lcCodeSignature    = 0x1d
	lcLazyLoadDylib    = 0x20
	lcBuildVersion     = 0x32
	lcLoadWeakDylib    = 0x80000018
	lcReexportDylib    = 0x8000001f
	lcLoadUpwardDylib  = 0x80000023
	lcVersionMinMacOSX = 0x24
)

// The one library a slice may load: libc++, OpenSSL and zlib are inside.
const LibSystem = "/usr/lib/libSystem.B.dylib"

// Arch names as the stubs' targets spell them, by CPU.
var archName = map[macho.Cpu]string{macho.CpuAmd64: "x86_64", macho.CpuArm64: "arm64"}

// Exports holds, per architecture ("x86_64", "arm64"), the symbols a library
// exports, read from its text stub (.tbd).
type Exports map[string]map[string]bool

var (
	tbdList = regexp.MustCompile(`(?s)(^|\n)\s*(?:- )?(targets|symbols|weak-symbols|thread-local-symbols):\s*\[([^\]]*)\]`)
	tbdItem = regexp.MustCompile(`'[^']*'|[^\s,]+`)
)

// ReadExports reads the exported symbols of every document of a text stub
// (libSystem's stub lists libSystem and the libraries it re-exports), each
// symbol list applying to the targets list before it.
func ReadExports(path string) (Exports, error) {
	data, err := os.ReadFile(path)
	if err != nil {
		return nil, err
	}
	exports := Exports{}
	var targets []string
	for _, m := range tbdList.FindAllSubmatch(data, -1) {
		var items []string
		for _, item := range tbdItem.FindAll(m[3], -1) {
			items = append(items, strings.Trim(string(item), "'"))
		}
		if string(m[2]) == "targets" {
			targets = items
			continue
		}
		for _, target := range targets {
			arch, platform, _ := strings.Cut(target, "-")
			if platform != "macos" {
				continue
			}
			if exports[arch] == nil {
				exports[arch] = map[string]bool{}
			}
			for _, symbol := range items {
				exports[arch][symbol] = true
			}
		}
	}
	if len(exports["x86_64"]) == 0 || len(exports["arm64"]) == 0 {
		return nil, fmt.Errorf("%s: no exported symbols for x86_64-macos and arm64-macos", path)
	}
	return exports, nil
}

// Check checks a universal binary's bytes; every fault found is returned.
func Check(data []byte, libSystem Exports) []error {
	var faults []error
	fail := func(format string, args ...any) { faults = append(faults, fmt.Errorf(format, args...)) }
	fat, err := macho.NewFatFile(bytes.NewReader(data))
	if err != nil {
		return []error{fmt.Errorf("not a universal Mach-O file: %v", err)}
	}
	var arches []string
	for _, a := range fat.Arches {
		name := archName[a.Cpu]
		if name == "" {
			name = a.Cpu.String()
		}
		arches = append(arches, name)
		if uint64(a.Offset)+uint64(a.Size) > uint64(len(data)) {
			fail("%s slice lies beyond the end of the file", name)
			continue
		}
		for _, f := range checkSlice(name, data[a.Offset:a.Offset+a.Size], a.File, libSystem) {
			fail("%s slice: %v", name, f)
		}
	}
	sort.Strings(arches)
	if strings.Join(arches, " ") != "arm64 x86_64" {
		fail("slices %v, want exactly arm64 and x86_64", arches)
	}
	return faults
}

func checkSlice(arch string, slice []byte, f *macho.File, libSystem Exports) []error {
	var faults []error
	fail := func(format string, args ...any) { faults = append(faults, fmt.Errorf(format, args...)) }
	if f.Type != macho.TypeExec {
		fail("file type %v, want an executable", f.Type)
	}
	order := f.ByteOrder
	builds, signed := 0, false
	for _, load := range f.Loads {
		raw := load.Raw()
		if len(raw) < 8 {
			continue
		}
		switch cmd := order.Uint32(raw); cmd {
		case lcLoadDylib, lcLoadWeakDylib, lcReexportDylib, lcLoadUpwardDylib, lcLazyLoadDylib:
			if name := dylibName(raw, order); name != LibSystem {
				fail("loads %q; only %s is allowed", name, LibSystem)
			}
		case lcBuildVersion:
			builds++
			if len(raw) < 16 {
				fail("short LC_BUILD_VERSION")
				continue
			}
			platform, minos := order.Uint32(raw[8:]), order.Uint32(raw[12:])
			if platform != 1 || minos != 11<<16 {
				fail("built for platform %d, minimum %s; want macOS (1), minimum 11.0", platform, version(minos))
			}
		case lcVersionMinMacOSX:
			fail("carries LC_VERSION_MIN_MACOSX besides LC_BUILD_VERSION")
		case lcCodeSignature:
			signed = true
			if len(raw) < 16 {
				fail("short LC_CODE_SIGNATURE")
				continue
			}
			if err := CheckSignature(slice, order.Uint32(raw[8:]), order.Uint32(raw[12:])); err != nil {
				fail("code signature: %v", err)
			}
		}
	}
	if builds != 1 {
		fail("%d LC_BUILD_VERSION commands, want 1", builds)
	}
	if arch == "arm64" && !signed {
		fail("no code signature (macOS refuses unsigned arm64 code)")
	}
	symbols, err := f.ImportedSymbols()
	if err != nil {
		fail("imported symbols: %v", err)
	}
	if len(symbols) == 0 {
		fail("imports no symbols: the symbol tables are missing")
	}
	var missing []string
	for _, s := range symbols {
		if !libSystem[arch][s] {
			missing = append(missing, s)
		}
	}
	if len(missing) > 0 {
		fail("imports symbols that macOS 11's libSystem lacks: %s", strings.Join(missing, " "))
	}
	return faults
}

func dylibName(raw []byte, order binary.ByteOrder) string {
	if len(raw) < 12 {
		return "(short load command)"
	}
	off := order.Uint32(raw[8:])
	if off >= uint32(len(raw)) {
		return "(name out of range)"
	}
	name := raw[off:]
	if i := bytes.IndexByte(name, 0); i >= 0 {
		name = name[:i]
	}
	return string(name)
}

func version(v uint32) string { return fmt.Sprintf("%d.%d.%d", v>>16, v>>8&0xff, v&0xff) }

// Code signature blobs (big-endian, whatever the slice's byte order).
const (
	magicSuperBlob     = 0xfade0cc0
	magicCodeDirectory = 0xfade0c02
	slotCodeDirectory  = 0
	slotAlternateFirst = 0x1000
	slotAlternateLast  = 0x1004
	hashSHA256         = 2
	flagAdhoc          = 0x2
)

// CheckSignature checks the signature stored at [offset, offset+size) of a
// slice: a SuperBlob whose code directories are ad hoc, cover every byte
// before the signature, and hold the SHA-256 of each page of it and of each
// blob they name in their special slots.
func CheckSignature(slice []byte, offset, size uint32) error {
	be := binary.BigEndian
	if uint64(offset)+uint64(size) > uint64(len(slice)) || size < 12 {
		return fmt.Errorf("signature at %d+%d lies outside the slice of %d bytes", offset, size, len(slice))
	}
	sig := slice[offset : offset+size]
	if be.Uint32(sig) != magicSuperBlob {
		return fmt.Errorf("no SuperBlob (magic %#x)", be.Uint32(sig))
	}
	count := be.Uint32(sig[8:])
	if uint64(12)+uint64(count)*8 > uint64(len(sig)) {
		return fmt.Errorf("SuperBlob index of %d entries overruns the signature", count)
	}
	blobs := map[uint32][]byte{}
	for i := uint32(0); i < count; i++ {
		kind, at := be.Uint32(sig[12+8*i:]), be.Uint32(sig[16+8*i:])
		if uint64(at)+8 > uint64(len(sig)) {
			return fmt.Errorf("blob %#x at %d overruns the signature", kind, at)
		}
		length := be.Uint32(sig[at+4:])
		if length < 8 || uint64(at)+uint64(length) > uint64(len(sig)) {
			return fmt.Errorf("blob %#x of %d bytes at %d overruns the signature", kind, length, at)
		}
		blobs[kind] = sig[at : at+length]
	}
	directories := 0
	for kind, blob := range blobs {
		if kind != slotCodeDirectory && (kind < slotAlternateFirst || kind > slotAlternateLast) {
			continue
		}
		directories++
		if err := checkCodeDirectory(slice[:offset], blob, blobs); err != nil {
			return fmt.Errorf("code directory %#x: %v", kind, err)
		}
	}
	if directories == 0 {
		return fmt.Errorf("no code directory")
	}
	return nil
}

func checkCodeDirectory(code, cd []byte, blobs map[uint32][]byte) error {
	be := binary.BigEndian
	if len(cd) < 44 || be.Uint32(cd) != magicCodeDirectory {
		return fmt.Errorf("not a code directory")
	}
	flags := be.Uint32(cd[12:])
	hashOffset, special, slots := be.Uint32(cd[16:]), be.Uint32(cd[24:]), be.Uint32(cd[28:])
	limit := uint64(be.Uint32(cd[32:]))
	hashSize, hashType, pageLog := uint32(cd[36]), cd[37], cd[39]
	if version := be.Uint32(cd[8:]); limit == 0 && version >= 0x20300 && len(cd) >= 64 {
		limit = be.Uint64(cd[56:])
	}
	if flags&flagAdhoc == 0 {
		return fmt.Errorf("not signed ad hoc (flags %#x)", flags)
	}
	if hashType != hashSHA256 || hashSize != sha256.Size {
		return fmt.Errorf("hash type %d of %d bytes, want SHA-256", hashType, hashSize)
	}
	if limit != uint64(len(code)) {
		return fmt.Errorf("covers %d bytes, but the signature starts at %d", limit, len(code))
	}
	page := uint64(len(code))
	if pageLog != 0 {
		page = 1 << pageLog
	}
	if want := (limit + page - 1) / page; uint64(slots) != want {
		return fmt.Errorf("%d page hashes for %d bytes in pages of %d, want %d", slots, limit, page, want)
	}
	if uint64(hashOffset) < uint64(special)*32 || uint64(hashOffset)+uint64(slots)*32 > uint64(len(cd)) {
		return fmt.Errorf("hash slots lie outside the code directory")
	}
	for i := uint64(0); i < uint64(slots); i++ {
		end := (i + 1) * page
		if end > limit {
			end = limit
		}
		sum := sha256.Sum256(code[i*page : end])
		stored := cd[uint64(hashOffset)+i*32 : uint64(hashOffset)+(i+1)*32]
		if !bytes.Equal(sum[:], stored) {
			return fmt.Errorf("page %d (bytes %d-%d) has SHA-256 %x, the signature says %x", i, i*page, end, sum, stored)
		}
	}
	for slot := uint32(1); slot <= special; slot++ {
		blob, ok := blobs[slot]
		if !ok {
			continue
		}
		sum := sha256.Sum256(blob)
		stored := cd[hashOffset-slot*32 : hashOffset-(slot-1)*32]
		if !bytes.Equal(sum[:], stored) {
			return fmt.Errorf("special slot %d has SHA-256 %x, its blob %x", slot, stored, sum)
		}
	}
	return nil
}
