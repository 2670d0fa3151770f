# The steps of the test command and their order: `make ci` runs them (after
# scripts/bootstrap.sh; scripts/test.sh does both), `make help` lists them,
# `make -n ci` shows what runs when. Each step is one target whose
# prerequisites are the steps it waits for; make starts every step whose
# prerequisites are done, so the steps in one line of `make help`'s graph run
# beside each other and the others one after the other. Each binary is built
# by one step; the release step puts them together.
#
# A step runs through scripts/step.sh: its output in build/test-logs/STEP.log,
# shown when it fails (and then the whole run stops); the run ends with a
# table of the steps, their seconds, processor seconds and notes.
# Settings: docs/settings.md.

SHELL := /bin/bash
MAKEFLAGS += --no-builtin-rules --no-print-directory -j
.SUFFIXES:

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 15
ZIG ?= $(shell command -v zig)
export JOBS ZIG
# The release of the test command; the user's dist/ is left alone.
export KOVO_DIST := $(CURDIR)/build/test-dist

STEPS := macos docs build ctest windows wine asan-build asan-ctest fuzz lock linux arm64 release \
  sign release-tool repro wine-install realcf release-check
STEP := bash scripts/step.sh
# The first line of every step: what it waits for, shown by make -n.
WHEN = @: '$@ starts after: $(or $(filter-out start,$^),the start of the run)'
ASAN_ENV := env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: ci help start $(STEPS)

ci: $(STEPS)
	@$(STEP) table $(STEPS)

help:
	@echo 'make ci runs the steps of the test command (scripts/test.sh: bootstrap, then make ci):'
	@echo '  macos          the macOS binary (scripts/macos-build.sh), niced, from the start beside all'
	@echo '  docs           the documents'"'"' checks (tools/docscheck)'
	@echo '  build, ctest   the Release build and its unit and end-to-end suites'
	@echo '  windows        the Windows binary (scripts/windows-build.sh)'
	@echo '  wine           its cases under Wine, beside the sanitizer build and its suites'
	@echo '  asan-build, asan-ctest, fuzz'
	@echo '                 the clang build under the sanitizers, its suites, a short fuzzing run'
	@echo '  lock           release.lock against Debian'"'"'s indexes, beside the release'
	@echo '  linux, arm64   the Linux amd64 and arm64 binaries'
	@echo '  release        the release from the binaries built above (scripts/release.sh --built)'
	@echo '  sign           a throwaway signature of it (scripts/sign.sh --selftest)'
	@echo '  release-tool   the tests of the release tool (tools/release)'
	@echo '  repro, wine-install, realcf, release-check'
	@echo '                 beside each other: the Linux amd64 binary again from another folder,'
	@echo '                 the Windows install through the repository, the real cf hosts, the'
	@echo '                 release in an empty root, through a repository, under qemu'
	@echo 'Each step alone: make STEP (its prerequisites first).'

start:
	@$(STEP) start $(STEPS)

# --- from the start
ifeq ($(ZIG),)
macos: start
	$(WHEN)
	@$(STEP) skip macos "no Zig (the release leaves the macOS binary out)"
RELEASE_OMIT := darwin-universal
else
macos: start
	$(WHEN)
	@$(STEP) run macos nice -n 10 bash scripts/macos-build.sh
RELEASE_OMIT :=
endif

# The documents' own checks (tools/docscheck), before the compiles.
docs: start
	$(WHEN)
	@$(STEP) run docs bash -c 'cd tools/docscheck && GOFLAGS=-mod=mod GOPROXY=off GOTOOLCHAIN=local CGO_ENABLED=0 go test -count=1 . && go run . -root ../..'

build: docs
	$(WHEN)
	@$(STEP) run build bash -c 'cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKOVO_WERROR=ON >/dev/null && cmake --build build -j"$$JOBS"'

ctest: build
	$(WHEN)
	@$(STEP) run ctest ctest --test-dir build --output-on-failure -j"$$JOBS"

windows: ctest
	$(WHEN)
	@$(STEP) run windows bash scripts/windows-build.sh

# The Wine cases wait on emulation: beside compiles that yield to them.
wine: windows
	$(WHEN)
	@$(STEP) run wine bash scripts/wine-test.sh cases

# One clang build under the sanitizers serves the suites (with every fuzz seed
# replayed) and the fuzzing, so the code is compiled once for both; at -O1
# with assertions on: fast enough to fuzz, still a debug build.
asan-build: windows
	$(WHEN)
	@$(STEP) run asan-build nice -n 5 bash -c 'CC=clang-16 CXX=clang++-16 cmake -S . -B build-asan -DKOVO_WERROR=ON \
	  -DKOVO_SANITIZE=ON -DKOVO_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
	  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" >/dev/null && cmake --build build-asan -j"$$JOBS"'

asan-ctest: asan-build
	$(WHEN)
	@$(STEP) run asan-ctest $(ASAN_ENV) ctest --test-dir build-asan --output-on-failure -j"$$JOBS"

fuzz: asan-ctest
	$(WHEN)
	@$(STEP) run fuzz env FUZZ_BUILD=build-asan FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz-smoke.sh

# --- the release, once the compiles, the macOS binary and the Wine cases are done
# release.lock against Debian's signed indexes: a hash that disagrees or a
# version no longer listed fails the step; an entry behind is a note.
lock: fuzz macos wine
	$(WHEN)
	@$(STEP) run lock bash scripts/lock-update.sh --check

# The Linux binaries do not wait for the macOS one (niced, the longest step):
# they are built while it still links under emulation.
linux: fuzz wine
	$(WHEN)
	@$(STEP) run linux bash scripts/linux-build.sh

arm64: linux
	$(WHEN)
	@$(STEP) run arm64 bash scripts/arm64-build.sh

release: arm64 windows macos
	$(WHEN)
	@$(STEP) run release env KOVO_RELEASE_OMIT=$(RELEASE_OMIT) bash scripts/release.sh --built

sign: release
	$(WHEN)
	@$(STEP) run sign bash scripts/sign.sh --selftest "$$KOVO_DIST"

release-tool: sign
	$(WHEN)
	@$(STEP) run release-tool bash -c 'cd tools/release && GOFLAGS=-mod=mod GOPROXY=off GOTOOLCHAIN=local CGO_ENABLED=0 go test -count=1 ./...'

# --- beside each other, after the release
# The same bits from another folder: the Linux amd64 binary built again
# without the compiler cache.
repro: release-tool
	$(WHEN)
	@$(STEP) run repro bash scripts/repro-check.sh

wine-install: release-tool
	$(WHEN)
	@$(STEP) run wine-install bash scripts/wine-test.sh install

realcf: release-tool
	$(WHEN)
	@$(STEP) run realcf bash scripts/realcf-test.sh

release-check: release-tool
	$(WHEN)
	@$(STEP) run release-check bash scripts/release-check.sh
