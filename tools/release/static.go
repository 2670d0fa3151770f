package main

import (
	"debug/elf"
	"fmt"
	"os"
)

// checkStatic: the file is an ELF executable for the machine with no
// dynamic section and no interpreter (it runs from an empty root), of at
// most max bytes.
func checkStatic(file string, machine elf.Machine, max int64) error {
	info, err := os.Stat(file)
	if err != nil {
		return err
	}
	if max > 0 && info.Size() > max {
		return fmt.Errorf("%s is %d bytes, more than %d", file, info.Size(), max)
	}
	f, err := elf.Open(file)
	if err != nil {
		return fmt.Errorf("%s: not an ELF file: %v", file, err)
	}
	defer f.Close()
	if f.Machine != machine {
		return fmt.Errorf("%s is for %v, not %v", file, f.Machine, machine)
	}
	for _, p := range f.Progs {
		switch p.Type {
		case elf.PT_DYNAMIC:
			return fmt.Errorf("%s is not linked statically: it has a dynamic section", file)
		case elf.PT_INTERP:
			return fmt.Errorf("%s is not linked statically: it names an interpreter", file)
		}
	}
	if f.Section(".dynamic") != nil || f.Section(".interp") != nil {
		return fmt.Errorf("%s is not linked statically: it has a .dynamic or .interp section", file)
	}
	return nil
}
