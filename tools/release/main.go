// Command kovo-release makes and checks what a release is made of: the
// lock of its outside inputs (fetched, checked, compared with Debian's
// signed indexes, moved), the records of what each link took and their
// symbol audit, the static-binary check, each binary's third-party notices,
// the CycloneDX SBOM and its check, and the plugin repository's list.
package main

import (
	"debug/elf"
	"errors"
	"flag"
	"fmt"
	"io"
	"net/http"
	"os"
	"os/exec"
	"path/filepath"
	"sort"
	"strconv"
	"strings"
	"time"
)

const usage = `usage: kovo-release [-root DIR] COMMAND ...
  lock entries [TARGET [KIND]]     the lock's lines (comments left out)
  lock version TARGET NAME         the version the lock names
  lock fetch TARGET NAME           the path of the checked file (cache or Debian's archive)
  lock deb-file TARGET NAME FILE   the path of one file of a locked package
  lock sysroot TARGET DIR          the target's packages checked and unpacked into DIR
  lock tools                       every tool installed at its locked version, as dpkg installed it
  lock file NAME FILE              FILE is the locked toolchain file NAME
  lock source TARGET NAME DIR      every checked file of the source package NAME linked into DIR
                                   under the name its .dsc gives it; prints the .dsc's path
  lock check                       the lock against Debian's signed indexes
  lock update                      every entry moved to the newest version the indexes list
  record -build DIR -binary NAME -nm NM -sysroot DIR
                                   after a GNU ld link in DIR (DIR/kovo.map, run in DIR/cli):
                                   its link record, then its symbol audit
  linked (-map MAP | -zig LOG -output NAME) -dir DIR -o FILE
                                   a link record from ld's map or Zig's link line
  audit -linked FILE -nm NM -sysroot DIR
  static [-machine x86-64|aarch64] [-max BYTES] FILE
  notices [-dist DIR]              BINARY.notices.txt of every binary in DIR
  sbom [-dist DIR]                 DIR/sbom.cdx.json
  sbom-check [-dist DIR]           the SBOM against CycloneDX's schema, and against the links
  cache files-key PATH... | fetch KIND KEY DEST | store KIND KEY SRC | prepare | seal
                                   the caches outside the clone, each checked before use
  cares -host TRIPLE [-prefix DIR] [-objcopy OBJCOPY]
                                   the static c-ares of the test builds, from the lock
  repo-list -dist DIR -url URL -version V
                                   DIR/list and DIR/checksums.txt (covering list)
`

func main() {
	if err := run(os.Args[1:], os.Stdout); err != nil {
		var exit exitError
		if errors.As(err, &exit) {
			os.Exit(int(exit)) // said already, or a plain "no" (a cache miss)
		}
		fmt.Fprintln(os.Stderr, "kovo-release:", err)
		os.Exit(1)
	}
}

type exitError int

func (e exitError) Error() string { return "usage" }

// findRoot: the repository, the first folder up from here with a release.lock.
func findRoot() string {
	dir, _ := os.Getwd()
	for d := dir; ; d = filepath.Dir(d) {
		if exists(filepath.Join(d, "release.lock")) {
			return d
		}
		if d == filepath.Dir(d) {
			return dir
		}
	}
}

func cacheDir() string {
	if d := os.Getenv("KOVO_CACHE"); d != "" {
		return d
	}
	if d := os.Getenv("XDG_CACHE_HOME"); d != "" {
		return filepath.Join(d, "kovo")
	}
	home, _ := os.UserHomeDir()
	return filepath.Join(home, ".cache", "kovo")
}

func run(args []string, out io.Writer) error {
	top := flag.NewFlagSet("kovo-release", flag.ContinueOnError)
	root := top.String("root", "", "the repository (default: the folder with release.lock)")
	if err := top.Parse(args); err != nil {
		return exitError(2)
	}
	args = top.Args()
	if len(args) == 0 {
		fmt.Fprint(os.Stderr, usage)
		return exitError(2)
	}
	if *root == "" {
		*root = findRoot()
	}
	*root, _ = filepath.Abs(*root)
	switch args[0] {
	case "lock":
		return lockCommand(*root, args[1:], out)
	case "record":
		return recordCommand(*root, args[1:], out)
	case "linked":
		return linkedCommand(args[1:])
	case "audit":
		f := flag.NewFlagSet("audit", flag.ContinueOnError)
		linked := f.String("linked", "", "the link record")
		nm := f.String("nm", "nm", "the target's nm")
		sysroot := f.String("sysroot", "", "the sysroot")
		if err := f.Parse(args[1:]); err != nil {
			return exitError(2)
		}
		files, err := linkedFiles(*linked)
		if err != nil {
			return err
		}
		return audit(files, *nm, *sysroot)
	case "static":
		f := flag.NewFlagSet("static", flag.ContinueOnError)
		machine := f.String("machine", "x86-64", "x86-64 or aarch64")
		max := f.Int64("max", 12<<20, "the largest size allowed, in bytes")
		if err := f.Parse(args[1:]); err != nil || f.NArg() != 1 {
			return exitError(2)
		}
		m := map[string]elf.Machine{"x86-64": elf.EM_X86_64, "aarch64": elf.EM_AARCH64}[*machine]
		if m == 0 {
			return fmt.Errorf("unknown machine %q", *machine)
		}
		return checkStatic(f.Arg(0), m, *max)
	case "notices", "sbom", "sbom-check":
		return releaseCommand(*root, args[0], args[1:], out)
	case "cache":
		return cacheCommand(args[1:], out)
	case "cares":
		f := flag.NewFlagSet("cares", flag.ContinueOnError)
		host := f.String("host", "", "the target's triple (x86_64-linux-gnu, aarch64-linux-gnu)")
		prefix := f.String("prefix", "", "where to put it (default build-cares/VERSION/HOST)")
		objcopy := f.String("objcopy", "", "the target's objcopy (default HOST-objcopy, else objcopy)")
		if err := f.Parse(args[1:]); err != nil || *host == "" {
			return exitError(2)
		}
		env, err := newLockEnv(*root)
		if err != nil {
			return err
		}
		return cares(env, *root, *host, *prefix, *objcopy, out)
	case "repo-list":
		f := flag.NewFlagSet("repo-list", flag.ContinueOnError)
		dist := f.String("dist", "dist", "the release folder")
		url := f.String("url", "", "where the files will be downloaded from (default: a file:// URL of the folder)")
		version := f.String("version", "", "the release's version")
		omit := f.String("omit", "", "the binaries left out on purpose, separated by spaces")
		if err := f.Parse(args[1:]); err != nil || *version == "" {
			return exitError(2)
		}
		d, _ := filepath.Abs(*dist)
		if *url == "" {
			*url = "file://" + d
		}
		return repoList(d, *url, *version, strings.Fields(*omit))
	}
	fmt.Fprint(os.Stderr, usage)
	return exitError(2)
}

func newLockEnv(root string) (*lockEnv, error) {
	l, err := readLock(filepath.Join(root, "release.lock"))
	if err != nil {
		return nil, err
	}
	// A generous limit, so that a connection that stalls cannot hang a build.
	client := &http.Client{Timeout: 30 * time.Minute}
	return &lockEnv{cache: cacheDir(), get: client.Get, lock: l}, nil
}

func lockCommand(root string, args []string, out io.Writer) error {
	if len(args) == 0 {
		return exitError(2)
	}
	env, err := newLockEnv(root)
	if err != nil {
		return err
	}
	need := func(n int) error {
		if len(args)-1 != n {
			fmt.Fprint(os.Stderr, usage)
			return exitError(2)
		}
		return nil
	}
	switch args[0] {
	case "entries":
		target, kind := "", ""
		if len(args) > 1 {
			target = args[1]
		}
		if len(args) > 2 {
			kind = args[2]
		}
		for _, e := range env.lock.sel(target, kind) {
			fmt.Fprintln(out, e.Text)
		}
		return nil
	case "version":
		if err := need(2); err != nil {
			return err
		}
		e, err := env.lock.find(args[1], "", args[2])
		if err != nil {
			return err
		}
		fmt.Fprintln(out, e.Version)
		return nil
	case "fetch":
		if err := need(2); err != nil {
			return err
		}
		e, err := env.lock.find(args[1], "", args[2])
		if err != nil {
			return err
		}
		file, err := env.fetch(e)
		if err != nil {
			return err
		}
		fmt.Fprintln(out, file)
		return nil
	case "source":
		if err := need(3); err != nil {
			return err
		}
		dsc, err := env.sourcePackage(args[1], args[2], args[3])
		if err != nil {
			return err
		}
		fmt.Fprintln(out, dsc)
		return nil
	case "deb-file":
		if err := need(3); err != nil {
			return err
		}
		e, err := env.lock.find(args[1], "deb", args[2])
		if err != nil {
			return err
		}
		file, err := env.debFile(e, args[3])
		if err != nil {
			return err
		}
		fmt.Fprintln(out, file)
		return nil
	case "sysroot":
		if err := need(2); err != nil {
			return err
		}
		dir, _ := filepath.Abs(args[2])
		return env.sysroot(args[1], dir)
	case "tools":
		return env.checkTools(dpkgVersion, dpkgVerify)
	case "file":
		if err := need(2); err != nil {
			return err
		}
		return env.checkFile(args[1], args[2])
	case "check", "update":
		f := flag.NewFlagSet("lock "+args[0], flag.ContinueOnError)
		lists := f.String("lists", "", "read these verified index lists instead of having apt fetch them")
		if err := f.Parse(args[1:]); err != nil {
			return exitError(2)
		}
		names, releases := lockNames(env.lock)
		dir := *lists
		if dir == "" {
			if dir, err = aptIndexes(env.cache, releases); err != nil {
				return err
			}
		}
		index, err := readIndexes(dir, names)
		if err != nil {
			return err
		}
		if args[0] == "update" {
			text, changes, err := updated(env.lock, index)
			if err != nil {
				return err
			}
			if len(changes) == 0 {
				fmt.Fprintln(out, "lock: every entry is at the newest version listed")
				return nil
			}
			for _, c := range changes {
				fmt.Fprintln(out, c)
			}
			if err := os.WriteFile(env.lock.file, []byte(text), 0o644); err != nil {
				return err
			}
			fmt.Fprintf(out, "lock: %d entries moved; build and check the release (scripts/release.sh, scripts/release-check.sh)\n", len(changes))
			return nil
		}
		rep := checkAgainst(env.lock, index)
		// Each entry behind is a note of the test command's table, once (the
		// files of one source package are behind together).
		seen := map[string]bool{}
		for _, n := range rep.notes {
			if !seen[n] {
				seen[n] = true
				fmt.Fprintln(out, "step note: "+n)
			}
		}
		if len(rep.faults) > 0 {
			return fmt.Errorf("release.lock does not match Debian's signed indexes:\n  %s", strings.Join(rep.faults, "\n  "))
		}
		fmt.Fprintf(out, "lock: every entry as Debian's signed indexes list it (%d behind)\n", len(rep.notes))
		return nil
	}
	fmt.Fprint(os.Stderr, usage)
	return exitError(2)
}

func writeRecord(file string, lines []string) error {
	if err := os.MkdirAll(filepath.Dir(file), 0o755); err != nil {
		return err
	}
	return os.WriteFile(file, []byte(strings.Join(lines, "\n")+"\n"), 0o644)
}

func linkedCommand(args []string) error {
	f := flag.NewFlagSet("linked", flag.ContinueOnError)
	mapFile := f.String("map", "", "a GNU ld map (-Map)")
	zigLog := f.String("zig", "", "what Zig printed of the link with ZIG_VERBOSE_LINK=1")
	output := f.String("output", "", "the file the Zig link wrote")
	dir := f.String("dir", ".", "the folder the link ran in")
	outFile := f.String("o", "", "the link record to write")
	if err := f.Parse(args); err != nil || *outFile == "" || (*mapFile == "") == (*zigLog == "") {
		return exitError(2)
	}
	d, _ := filepath.Abs(*dir)
	var lines []string
	var err error
	if *mapFile != "" {
		lines, err = readWith(*mapFile, func(r io.Reader) ([]string, error) { return parseLinkMap(r, d) })
	} else {
		lines, err = readWith(*zigLog, func(r io.Reader) ([]string, error) { return parseZigLink(r, d, *output) })
		// The plugin's own files are left out: the record is kept with the
		// slice in the cache and read from other folders.
		var kept []string
		for _, l := range lines {
			if !ownFile(l) {
				kept = append(kept, l)
			}
		}
		lines = kept
	}
	if err != nil {
		return err
	}
	return writeRecord(*outFile, lines)
}

func readWith(file string, parse func(io.Reader) ([]string, error)) ([]string, error) {
	f, err := os.Open(file)
	if err != nil {
		return nil, err
	}
	defer f.Close()
	lines, err := parse(f)
	if err != nil {
		return nil, fmt.Errorf("%s: %v", file, err)
	}
	return lines, nil
}

func inputsDir(root string) string {
	if d := os.Getenv("KOVO_RELEASE_INPUTS"); d != "" {
		return d
	}
	return filepath.Join(root, "build-release-inputs")
}

func recordCommand(root string, args []string, out io.Writer) error {
	f := flag.NewFlagSet("record", flag.ContinueOnError)
	build := f.String("build", "", "the build folder (its map in kovo.map, the link run in cli/)")
	binary := f.String("binary", "", "the release binary's name")
	nm := f.String("nm", "nm", "the target's nm")
	sysroot := f.String("sysroot", "", "the sysroot the link took its libraries from")
	if err := f.Parse(args); err != nil || *build == "" || *binary == "" || *sysroot == "" {
		return exitError(2)
	}
	b, _ := filepath.Abs(*build)
	lines, err := readWith(filepath.Join(b, "kovo.map"), func(r io.Reader) ([]string, error) {
		return parseLinkMap(r, filepath.Join(b, "cli"))
	})
	if err != nil {
		return err
	}
	record := filepath.Join(inputsDir(root), *binary+".linked")
	if err := writeRecord(record, lines); err != nil {
		return err
	}
	fmt.Fprintf(out, "record: %s: %d files and archive members\n", record, len(lines))
	s, _ := filepath.Abs(*sysroot)
	return audit(lines, *nm, s)
}

// releaseConfig: the settings of a release's notices and SBOM, from the
// flags and the repository.
func releaseConfig(root string, name string, args []string) (config, *lockEnv, error) {
	f := flag.NewFlagSet(name, flag.ContinueOnError)
	cfg := config{root: root, sources: map[string]string{}}
	dist := f.String("dist", os.Getenv("KOVO_DIST"), "the release folder (default dist)")
	f.StringVar(&cfg.inputs, "inputs", inputsDir(root), "the folder of BINARY.linked files")
	f.StringVar(&cfg.zigRoot, "zig", os.Getenv("KOVO_ZIG_ROOT"), "the unpacked locked Zig (default: the one of ZIG or zig on PATH, else the locked tarball)")
	f.StringVar(&cfg.version, "version", "", "the release's version (default: the file VERSION)")
	f.StringVar(&cfg.commit, "commit", "", "the release's commit (default: git's HEAD)")
	when := f.String("time", os.Getenv("SOURCE_DATE_EPOCH"), "the SBOM's time, seconds since 1970 (default: the commit's)")
	if err := f.Parse(args); err != nil {
		return cfg, nil, exitError(2)
	}
	if *dist == "" {
		*dist = filepath.Join(root, "dist")
	}
	cfg.dist, _ = filepath.Abs(*dist)
	cfg.sysroots = filepath.Join(root, "build-sysroot")
	cfg.lockFile = filepath.Join(root, "release.lock")
	cfg.dpkgInfo = "/var/lib/dpkg/info"
	env, err := newLockEnv(root)
	if err != nil {
		return cfg, nil, err
	}
	if cfg.version == "" {
		cfg.version = os.Getenv("KOVO_VERSION")
	}
	if cfg.version == "" {
		data, err := os.ReadFile(filepath.Join(root, "VERSION"))
		if err != nil {
			return cfg, nil, err
		}
		cfg.version = strings.TrimSpace(strings.SplitN(string(data), "\n", 2)[0])
	}
	git := func(a ...string) string {
		cmd := exec.Command("git", a...)
		cmd.Dir = root
		o, _ := cmd.Output()
		return strings.TrimSpace(string(o))
	}
	if cfg.commit == "" {
		cfg.commit = git("rev-parse", "HEAD")
	}
	if *when == "" {
		*when = git("log", "-1", "--format=%ct")
	}
	if cfg.time, err = strconv.ParseInt(*when, 10, 64); err != nil {
		return cfg, nil, fmt.Errorf("no SOURCE_DATE_EPOCH and no git commit to take the time from")
	}
	cfg.commonLicences = func(names []string) (map[string]string, string, error) {
		return lockedCommonLicences(env, names)
	}
	return cfg, env, nil
}

// lockedCommonLicences: the licence texts of /usr/share/common-licenses
// from the locked base-files package (the notices entry), never the build
// machine's, so every machine writes the same notices.
func lockedCommonLicences(env *lockEnv, names []string) (map[string]string, string, error) {
	e, err := env.lock.find("notices", "deb", "base-files")
	if err != nil {
		return nil, "", err
	}
	deb, err := env.fetch(e)
	if err != nil {
		return nil, "", err
	}
	tarball, err := exec.Command("dpkg-deb", "--fsys-tarfile", deb).Output()
	if err != nil {
		return nil, "", fmt.Errorf("dpkg-deb --fsys-tarfile %s: %v", deb, err)
	}
	texts := map[string]string{}
	for _, n := range names {
		data, _, err := tarMember(tarball, "/usr/share/common-licenses/"+n)
		if err != nil {
			return nil, "", fmt.Errorf("%s: the notices refer to /usr/share/common-licenses/%s: %v", e, n, err)
		}
		texts[n] = string(data)
	}
	return texts, fmt.Sprintf("Debian's base-files %s, SHA-256 %s", e.Version, e.Sum), nil
}

// macosInputs: the locked sources of the macOS build and the licence files
// of the locked Zig, when the release has a macOS binary.
func macosInputs(cfg *config, env *lockEnv) error {
	if !exists(filepath.Join(cfg.dist, "kovo-darwin-universal")) {
		return nil
	}
	for _, e := range env.lock.sel("macos", "src") {
		file, err := env.fetch(e)
		if err != nil {
			return err
		}
		if k := fileKind(e.Path); k != "dsc" && k != "debian" {
			cfg.sources[e.Name] = file // the archive with the licence file
		}
	}
	if cfg.zigRoot == "" {
		zig := os.Getenv("ZIG")
		if zig == "" {
			zig, _ = exec.LookPath("zig")
		}
		if zig != "" {
			if real, err := filepath.EvalSymlinks(zig); err == nil {
				cfg.zigRoot = filepath.Dir(filepath.Dir(real))
			}
		}
	}
	if exists(filepath.Join(cfg.zigRoot, zigParts["libc++"])) {
		return nil
	}
	e, err := env.lock.find("toolchain", "file", "zig")
	if err != nil {
		return err
	}
	var dirs []string
	if d := os.Getenv("KOVO_TOOLCHAINS"); d != "" {
		dirs = append(dirs, d)
	}
	dirs = append(dirs, filepath.Join(cfg.root, "..", "shared", "toolchains"))
	for _, d := range dirs {
		tarball := filepath.Join(d, e.Path)
		if !exists(tarball) {
			continue
		}
		if err := env.checkFile("zig", tarball); err != nil {
			return err
		}
		work, err := os.MkdirTemp("", "kovo-zig")
		if err != nil {
			return err
		}
		if out, err := exec.Command("tar", "-xJf", tarball, "-C", work, "--wildcards", "*/LICENSE", "*/LICENSE.TXT").CombinedOutput(); err != nil && !exists(filepath.Join(work, "zig", zigParts["libc++"])) {
			return fmt.Errorf("licence files of %s: %v: %s", tarball, err, out)
		}
		cfg.zigRoot = filepath.Join(work, "zig")
		return nil
	}
	return fmt.Errorf("no Zig (KOVO_ZIG_ROOT, ZIG, zig on PATH) and no %s in KOVO_TOOLCHAINS or ../shared/toolchains", e.Path)
}

func releaseCommand(root, name string, args []string, out io.Writer) error {
	cfg, env, err := releaseConfig(root, name, args)
	if err != nil {
		return err
	}
	if err := macosInputs(&cfg, env); err != nil {
		return err
	}
	switch name {
	case "notices":
		return writeNotices(cfg, out)
	case "sbom":
		return writeSBOM(cfg, out)
	}
	if err := validateSBOM(root, cfg.dist); err != nil {
		return err
	}
	return checkRelease(cfg, out)
}

func sortedKeys(m map[string]string) []string {
	var keys []string
	for k := range m {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	return keys
}

func cacheCommand(args []string, out io.Writer) error {
	cache := cacheDir()
	if len(args) == 0 {
		return exitError(2)
	}
	switch {
	case args[0] == "files-key" && len(args) > 1:
		key, err := filesKey(args[1:])
		if err != nil {
			return err
		}
		fmt.Fprintln(out, key)
		return nil
	case args[0] == "fetch" && len(args) == 4:
		ok, err := cacheFetch(cache, args[1], args[2], args[3])
		if err != nil {
			return err
		}
		if !ok {
			return exitError(1)
		}
		return nil
	case args[0] == "store" && len(args) == 4:
		return cacheStore(cache, args[1], args[2], args[3])
	case args[0] == "prepare" && len(args) == 1:
		return cachePrepare(cache)
	case args[0] == "seal" && len(args) == 1:
		return cacheSeal(cache)
	}
	fmt.Fprint(os.Stderr, usage)
	return exitError(2)
}
