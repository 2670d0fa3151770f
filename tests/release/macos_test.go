package release

import (
	"bytes"
	"debug/macho"
	"encoding/binary"
	"os"
	"path/filepath"
	"strings"
	"testing"

	"kovotests/machocheck"
)

// The macOS binary is checked by its structure, as nothing here runs Mach-O
// code. KOVO_MACOS_STUBS is the text stub of macOS 11's libSystem that the
// binary was linked against; when it is set, the binary must be in the release.
func TestMacOSBinary(t *testing.T) {
	stubs := env(t, "KOVO_MACOS_STUBS")
	data, err := os.ReadFile(filepath.Join(env(t, "KOVO_DIST"), "kovo-darwin-universal"))
	if err != nil {
		t.Fatal(err)
	}
	if len(data) > 12<<20 {
		t.Errorf("%d bytes, more than 12 MB", len(data))
	}
	exports, err := machocheck.ReadExports(stubs)
	if err != nil {
		t.Fatal(err)
	}
	slices := map[string][2]uint32{}
	fat, err := macho.NewFatFile(bytes.NewReader(data))
	if err != nil {
		t.Fatal(err)
	}
	for _, a := range fat.Arches {
		slices[a.Cpu.String()] = [2]uint32{a.Offset, a.Size}
	}
	intel, arm := slices["CpuAmd64"], slices["CpuArm64"]
	if intel[1] == 0 || arm[1] == 0 {
		t.Fatalf("slices %v", slices)
	}
	imported, err := fat.Arches[0].ImportedSymbols()
	if err != nil || len(imported) == 0 {
		t.Fatalf("imported symbols %v: %v", imported, err)
	}
	firstArch := map[macho.Cpu]string{macho.CpuAmd64: "x86_64", macho.CpuArm64: "arm64"}[fat.Arches[0].Cpu]

	// The file as released passes; each fault made in a copy is found.
	cases := []struct {
		name   string
		change func(b []byte, libSystem machocheck.Exports)
		want   string
	}{
		{"as released", func([]byte, machocheck.Exports) {}, ""},
		{"a byte of arm64 code changed", func(b []byte, _ machocheck.Exports) {
			b[arm[0]+0x4000+17] ^= 1
		}, "arm64 slice: code signature: code directory 0x0: page 4 "},
		{"a newer minimum macOS", func(b []byte, _ machocheck.Exports) {
			at := loadCommand(t, b, intel[0], 0x32)
			binary.LittleEndian.PutUint32(b[at+12:], 12<<16)
		}, "x86_64 slice: built for platform 1, minimum 12.0.0"},
		{"another library", func(b []byte, _ machocheck.Exports) {
			at := loadCommand(t, b, intel[0], 0xc)
			name := at + binary.LittleEndian.Uint32(b[at+8:])
			copy(b[name:], "/usr/lib/libc++.1.dylib\x00")
		}, `x86_64 slice: loads "/usr/lib/libc++.1.dylib"`},
		{"a symbol macOS 11 lacks", func(_ []byte, libSystem machocheck.Exports) {
			delete(libSystem[firstArch], imported[0])
		}, "libSystem lacks: " + imported[0]},
	}
	for _, c := range cases {
		b := append([]byte(nil), data...)
		libSystem := machocheck.Exports{}
		for arch, symbols := range exports {
			libSystem[arch] = map[string]bool{}
			for s := range symbols {
				libSystem[arch][s] = true
			}
		}
		c.change(b, libSystem)
		var faults []string
		for _, f := range machocheck.Check(b, libSystem) {
			faults = append(faults, f.Error())
		}
		got := strings.Join(faults, "\n")
		if c.want == "" && got != "" || !strings.Contains(got, c.want) || len(faults) > 1 {
			t.Errorf("%s: faults\n%s\nwant one with %q", c.name, got, c.want)
		}
	}
}

// The file offset of a slice's first load command of a kind.
func loadCommand(t *testing.T, b []byte, slice, kind uint32) uint32 {
	le := binary.LittleEndian
	count := le.Uint32(b[slice+16:])
	at := slice + 32
	for i := uint32(0); i < count; i++ {
		if le.Uint32(b[at:]) == kind {
			return at
		}
		at += le.Uint32(b[at+4:])
	}
	t.Fatalf("no load command %#x in the slice at %d", kind, slice)
	return 0
}
