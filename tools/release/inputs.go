package main

import (
	"fmt"
	"os"
	"path"
	"path/filepath"
	"sort"
	"strings"
)

// target says where the link inputs of a release binary come from.
type target struct {
	sysroot string // the folder below build-sysroot/ of its locked packages
	macos   bool   // linked by Zig: locked sources and Zig's runtime
}

// targets: the binaries a release may hold.
var targets = map[string]target{
	"kovo-linux-amd64":       {sysroot: "linux-amd64"},
	"kovo-linux-arm64":       {sysroot: "linux-arm64"},
	"kovo-windows-amd64.exe": {sysroot: "windows"},
	"kovo-darwin-universal":  {macos: true},
}

// config: where the inputs of a release are.
type config struct {
	root     string            // the repository
	dist     string            // the release folder
	inputs   string            // BINARY.linked files
	sysroots string            // build-sysroot
	lockFile string            // release.lock
	zigRoot  string            // the unpacked locked Zig (macOS)
	sources  map[string]string // macOS source archives by lock name
	dpkgInfo string            // dpkg's info folder, for the tools
	version  string
	commit   string
	time     int64
	// commonLicences: the texts of /usr/share/common-licenses named, and
	// the locked package they come from.
	commonLicences func(names []string) (map[string]string, string, error)
	tools          []string // the tools of the release, "NAME VERSION" (the SBOM's metadata)
}

// world resolves link inputs to components, each loaded once.
type world struct {
	cfg      config
	lock     *lockFile
	sysroots map[string]*sysroot
	tools    *tools
	comps    map[string]*component
}

func newWorld(cfg config) (*world, error) {
	lock, err := readLock(cfg.lockFile)
	if err != nil {
		return nil, err
	}
	return &world{cfg: cfg, lock: lock, sysroots: map[string]*sysroot{}, comps: map[string]*component{}}, nil
}

func (w *world) sysroot(name string) (*sysroot, error) {
	if s, ok := w.sysroots[name]; ok {
		return s, nil
	}
	s, err := loadSysroot(filepath.Join(w.cfg.sysroots, name))
	if err != nil {
		return nil, fmt.Errorf("the %s sysroot: %v", name, err)
	}
	w.sysroots[name] = s
	return s, nil
}

func (w *world) toolIndex() (*tools, error) {
	if w.tools == nil {
		t, err := loadTools(w.lock, w.cfg.dpkgInfo)
		if err != nil {
			return nil, err
		}
		w.tools = t
	}
	return w.tools, nil
}

func (w *world) keep(c *component) *component {
	if have, ok := w.comps[c.Ref]; ok {
		return have
	}
	w.comps[c.Ref] = c
	return c
}

// binaries: the release binaries in the release folder, sorted.
func (w *world) binaries() ([]string, error) {
	entries, err := os.ReadDir(w.cfg.dist)
	if err != nil {
		return nil, err
	}
	var out []string
	for _, e := range entries {
		if _, ok := targets[e.Name()]; ok && e.Type().IsRegular() {
			out = append(out, e.Name())
		}
	}
	if len(out) == 0 {
		return nil, fmt.Errorf("%s holds no release binary", w.cfg.dist)
	}
	return out, nil
}

// linkedFiles reads BINARY.linked: one file per line, an archive member as
// "ARCHIVE(MEMBER)"; each once.
func linkedFiles(file string) ([]string, error) {
	data, err := os.ReadFile(file)
	if err != nil {
		return nil, err
	}
	seen := map[string]bool{}
	var out []string
	for _, line := range strings.Split(string(data), "\n") {
		line = strings.TrimSpace(line)
		if line != "" && !seen[line] {
			seen[line] = true
			out = append(out, line)
		}
	}
	return out, nil
}

// own reports whether a linked file is the plugin's own: an object or a
// library (CMake's objects.a among them) that the build in the repository
// made.
func (w *world) own(p string) bool {
	if _, in := within(w.cfg.root, p); !in {
		return false
	}
	if _, in := within(w.cfg.sysroots, p); in {
		return false
	}
	return ownFile(p)
}

// components: what the binary holds, sorted by reference; every linked
// file must map to a locked input.
func (w *world) components(bin string) ([]*component, error) {
	t := targets[bin]
	files, err := linkedFiles(filepath.Join(w.cfg.inputs, bin+".linked"))
	if err != nil {
		return nil, fmt.Errorf("%s: no record of its link inputs: %v", bin, err)
	}
	found := map[string]*component{}
	var unmapped, own []string
	mapped := map[string]bool{}
	for _, member := range files {
		if w.own(member) {
			own = append(own, archiveOf(member))
			continue
		}
		f := archiveOf(member)
		if mapped[f] {
			continue
		}
		mapped[f] = true
		if t.macos && macosSystemLibrary(f) {
			continue
		}
		var c *component
		if t.macos {
			c, err = w.macosInput(f)
		} else {
			if !filepath.IsAbs(f) {
				return nil, fmt.Errorf("%s.linked: %q is not an absolute path", bin, f)
			}
			c, err = w.gnuInput(t.sysroot, f)
		}
		if err != nil {
			return nil, err
		}
		if c == nil {
			unmapped = append(unmapped, f)
			continue
		}
		found[c.Ref] = c
	}
	if len(unmapped) > 0 {
		return nil, fmt.Errorf("%s links files that no input of release.lock brought:\n  %s", bin, strings.Join(unmapped, "\n  "))
	}
	headers, err := w.headers(t.sysroot, own)
	if err != nil {
		return nil, err
	}
	for _, c := range headers {
		found[c.Ref] = c
	}
	var out []*component
	for _, c := range found {
		out = append(out, c)
	}
	sort.Slice(out, func(i, j int) bool { return out[i].Ref < out[j].Ref })
	return out, nil
}

// gnuInput maps a file a GNU ld link read: a package of the target's
// sysroot, else a locked tool package installed on the machine.
func (w *world) gnuInput(sysrootName, p string) (*component, error) {
	s, err := w.sysroot(sysrootName)
	if err != nil {
		return nil, err
	}
	if name, ok := s.lookup(p); ok {
		if c, ok := w.comps[debComponentRef(s.packages[name])]; ok {
			return c, nil
		}
		c, err := debComponent(s, s.packages[name])
		if err != nil {
			return nil, err
		}
		return w.keep(c), nil
	}
	if _, in := within(w.cfg.root, p); in {
		return nil, nil
	}
	t, err := w.toolIndex()
	if err != nil {
		return nil, err
	}
	name, ok := t.lookup(p)
	if !ok {
		return nil, nil
	}
	suite := ""
	for _, e := range w.lock.sel("toolchain", "tool") {
		if e.Name == name {
			suite = e.Suite
		}
	}
	library, folder := toolLibrary(p)
	pkg := t.packages[name]
	if c, ok := w.comps[debPurl(pkg.Name, pkg.Version, pkg.Arch, suite, pkg.Source)+"#"+library]; ok {
		return c, nil
	}
	c, err := toolComponent(pkg, suite, library, folder)
	if err != nil {
		return nil, err
	}
	return w.keep(c), nil
}

// debComponentRef: the package URL of a sysroot's package, its reference.
func debComponentRef(p debPackage) string {
	arch := p.Arch
	if strings.HasSuffix(p.Path, "_all.deb") {
		arch = "all"
	}
	return debPurl(p.Name, p.Version, arch, p.Suite, path.Base(path.Dir(p.Path)))
}

// macosSystemLibrary: macOS's own libSystem, which the binary loads from
// the system and does not hold.
func macosSystemLibrary(p string) bool {
	switch p {
	case "lib:System", "lib:c", "lib:m", "lib:pthread", "lib:dl":
		return true
	}
	base := path.Base(p)
	return strings.HasPrefix(base, "libSystem") || strings.HasSuffix(base, ".tbd") || strings.HasSuffix(base, ".dylib")
}

// macosInput maps an archive of the macOS link by its name: the locked
// sources built for it, or Zig's runtime ("zig:libc++", "zig:compiler-rt").
func (w *world) macosInput(p string) (*component, error) {
	name := strings.TrimSuffix(path.Base(strings.TrimPrefix(p, "zig:")), ".a")
	var source, zig string
	switch name {
	case "libssl", "libcrypto":
		source = "openssl"
	case "libz":
		source = "zlib"
	case "libc++", "libc++abi", "libunwind":
		zig = name
	case "compiler-rt", "compiler_rt", "libcompiler_rt":
		zig = "compiler-rt"
	default:
		return nil, nil
	}
	if source != "" {
		// The Debian source package (.dsc) when the lock names one, else
		// the upstream archive.
		var entry *lockEntry
		for _, e := range w.lock.sel("macos", "src") {
			if e.Name == source && (entry == nil || fileKind(e.Path) == "dsc") {
				e := e
				entry = &e
			}
		}
		archive := w.cfg.sources[source]
		if entry == nil || archive == "" {
			return nil, fmt.Errorf("%s: no locked source archive of %s given", p, source)
		}
		c, err := sourceComponent(*entry, archive)
		if err != nil {
			return nil, err
		}
		return w.keep(c), nil
	}
	var entry *lockEntry
	for _, e := range w.lock.sel("toolchain", "file") {
		if e.Name == "zig" {
			e := e
			entry = &e
		}
	}
	if entry == nil {
		return nil, fmt.Errorf("release.lock names no zig")
	}
	c, err := zigComponent(zig, *entry, w.cfg.zigRoot)
	if err != nil {
		return nil, err
	}
	return w.keep(c), nil
}

// headers: the header-only libraries of the lock that the plugin's own
// objects were compiled with (by the compiler's dependency files beside
// them; all of them when there are none), from the target's sysroot or
// another one. A header of such a library from outside the sysroots fails.
func (w *world) headers(sysrootName string, own []string) ([]*component, error) {
	used, err := w.headersUsed(own)
	if err != nil {
		return nil, err
	}
	var names []string
	if sysrootName != "" {
		names = []string{sysrootName}
	}
	dirs, _ := os.ReadDir(w.cfg.sysroots)
	for _, d := range dirs {
		if d.IsDir() && d.Name() != sysrootName {
			names = append(names, d.Name())
		}
	}
	var out []*component
	for _, e := range w.lock.sel("headers", "deb") {
		if used != nil && !used[e.Name] {
			continue
		}
		var c *component
		for _, n := range names {
			s, err := w.sysroot(n)
			if err != nil {
				if n == sysrootName {
					return nil, err
				}
				continue
			}
			p, ok := s.packages[e.Name]
			if !ok || p.Sum != e.Sum {
				continue
			}
			if have, ok := w.comps[debComponentRef(p)]; ok {
				c = have
				break
			}
			if c, err = debComponent(s, p); err != nil {
				return nil, err
			}
			c = w.keep(c)
			break
		}
		if c == nil {
			return nil, fmt.Errorf("the header-only library %s %s is unpacked in no sysroot of %s", e.Name, e.Version, w.cfg.sysroots)
		}
		out = append(out, c)
	}
	return out, nil
}

// headersUsed: the header-only packages whose files the dependency files
// (OBJECT.d) of the own objects name; nil when there are none.
func (w *world) headersUsed(own []string) (map[string]bool, error) {
	var depfiles []string
	for _, f := range own {
		if strings.HasSuffix(f, ".a") {
			base := path.Base(f)
			dir := filepath.Join(filepath.Dir(f), "CMakeFiles", strings.TrimSuffix(strings.TrimPrefix(base, "lib"), ".a")+".dir")
			if base == "objects.a" { // CMake's archive of a target's own objects, beside them
				dir = filepath.Dir(f)
			}
			_ = filepath.WalkDir(dir, func(p string, d os.DirEntry, err error) error {
				if err == nil && !d.IsDir() && (strings.HasSuffix(p, ".o.d") || strings.HasSuffix(p, ".obj.d")) {
					depfiles = append(depfiles, p)
				}
				return nil
			})
		} else if _, err := os.Stat(f + ".d"); err == nil {
			depfiles = append(depfiles, f+".d")
		}
	}
	if len(depfiles) == 0 {
		return nil, nil
	}
	// Which header package brought each file below /usr/include.
	owner := map[string]string{}
	for _, e := range w.lock.sel("headers", "deb") {
		dirs, _ := os.ReadDir(w.cfg.sysroots)
		for _, d := range dirs {
			s, err := w.sysroot(d.Name())
			if err != nil {
				continue
			}
			for file, name := range s.owner {
				if name == e.Name && strings.HasPrefix(file, "/usr/include/") {
					owner[file] = name
				}
			}
		}
	}
	used := map[string]bool{}
	for _, depfile := range depfiles {
		data, err := os.ReadFile(depfile)
		if err != nil {
			return nil, err
		}
		// Relative paths are the compiler's, run from the folder that holds
		// the object's CMakeFiles folder.
		cwd := depfile
		if i := strings.LastIndex(depfile, "/CMakeFiles/"); i >= 0 {
			cwd = depfile[:i]
		}
		for _, field := range strings.Fields(string(data)) {
			if field == "\\" || strings.HasSuffix(field, ":") {
				continue
			}
			i := strings.Index(field, "/usr/include/")
			if i < 0 {
				continue
			}
			name, ok := owner[path.Clean(field[i:])]
			if !ok {
				continue
			}
			file := field
			if !filepath.IsAbs(file) {
				file = filepath.Join(cwd, file)
			}
			if _, in := within(w.cfg.sysroots, filepath.Clean(file)); !in {
				return nil, fmt.Errorf("%s: %s compiled %s, a header of %s from outside the locked sysroots", depfile, path.Base(strings.TrimSuffix(depfile, ".d")), file, name)
			}
			used[name] = true
		}
	}
	return used, nil
}
