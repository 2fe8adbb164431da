# The two commands of the README, and a few more for developers.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
# Checks for the Debian packages of the groups named after it (listed in
# scripts/packages.txt) and installs the missing ones when run as root.
DEPS = sh scripts/test-deps.sh

.PHONY: all build demo test asan tsan clang fuzz bench clean install uninstall package package-test format format-check windows windows-test

all: build

build:
	$(CONFIGURE) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# Builds attxfer alone (a C++20 compiler and CMake are all it needs) and runs
# it on a scratch copy of examples/, showing what it did. The build's output
# goes to $(BUILD)/demo.log and is shown only when a step fails. KEEP=1 keeps
# the scratch folder.
demo:
	@echo "demo: configuring $(BUILD)/"
	@mkdir -p $(BUILD) && $(CONFIGURE) > $(BUILD)/demo.log 2>&1 || { cat $(BUILD)/demo.log; exit 1; }
	@echo "demo: building attxfer"
	@cmake --build $(BUILD) -j $(JOBS) --target attxfer > $(BUILD)/demo.log 2>&1 || { cat $(BUILD)/demo.log; exit 1; }
	@KEEP="$(KEEP)" sh scripts/demo.sh $(BUILD)/attxfer

# Installs what the tests need when it is missing, then builds and runs every
# test.
test:
	@$(DEPS) test
	$(CONFIGURE) -DATTXFER_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# Every test again under AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DATTXFER_SANITIZE=ON $(CMAKE_FLAGS)"

# Every test again under ThreadSanitizer, then one whole run of that binary
# over a large generated spool (large messages get threads of their own).
# strict_memcmp=0: a test comparing megabytes with find() would otherwise
# have every memcmp checked over its whole length, not over what it read.
TSAN_ENV = TSAN_OPTIONS="strict_memcmp=0 second_deadlock_stack=1 $(TSAN_OPTIONS)"
tsan:
	$(TSAN_ENV) $(MAKE) test BUILD=build-tsan CMAKE_FLAGS="-DATTXFER_TSAN=ON $(CMAKE_FLAGS)"
	$(TSAN_ENV) sh scripts/tsan_whole_run.sh build-tsan/attxfer

# Every test again, built by clang with every warning an error (CI runs it;
# clang warns of things GCC does not).
clang:
	@$(DEPS) clang
	$(MAKE) test BUILD=build-clang CMAKE_FLAGS="-DCMAKE_CXX_COMPILER=clang++ -DATTXFER_WERROR=ON $(CMAKE_FLAGS)"

clean:
	rm -rf build build-asan build-tsan build-clang build-fuzz build-bench build-windows

# The Windows build, cross-compiled by mingw-w64 (cmake/mingw-w64.cmake):
# $(WINDOWS_BUILD)/attxfer.exe, linked statically. Its tests build their
# own GoogleTest from Debian's sources and run under wine.
WINDOWS_BUILD ?= build-windows
WINDOWS_CONFIGURE = cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo -DATTXFER_GTEST_SOURCE=/usr/src/googletest $(CMAKE_FLAGS)

windows:
	@$(DEPS) windows
	$(WINDOWS_CONFIGURE) >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target attxfer

# Every test of the Windows build under wine, in a wine prefix of its own
# ($(WINDOWS_BUILD)/wine unless WINEPREFIX is set), with one wine server
# kept up while they run (scripts/wine_run.sh). Under a heavy load wine now
# and then fails to start a test's process at all (it fails at once, with
# no output): a test that fails is run once more, so only one that fails
# twice fails the target.
windows-test:
	@$(DEPS) windows
	$(WINDOWS_CONFIGURE) >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	sh scripts/wine_run.sh $(WINDOWS_BUILD) ctest --test-dir $(WINDOWS_BUILD) --output-on-failure --no-tests=error --repeat until-pass:2 -j $(JOBS)

# The Windows zip, $(WINDOWS_BUILD)/package/attxfer-VERSION-win64.zip, and
# the example run from it under wine as the README's Windows section says.
windows-package: windows
	sh scripts/windows_package.sh $(WINDOWS_BUILD)
	sh scripts/wine_run.sh $(WINDOWS_BUILD) sh tests/install/windows_zip_test.sh $$(ls $(WINDOWS_BUILD)/package/attxfer-*-win64.zip) README.md

# The binary, the man page, the documents and the example spool under PREFIX
# (DESTDIR is honoured for staging). What it installed is listed in
# $(BUILD)/installed_files.txt, for `make uninstall`.
PREFIX ?= /usr/local
install: build
	@sh scripts/install.sh $(BUILD) $(PREFIX) $(BUILD)/installed_files.txt

# Removes what `make install` installed from this build folder.
uninstall:
	@sh scripts/uninstall.sh $(BUILD)/installed_files.txt

# The Debian package, $(BUILD)/package/attxfer_VERSION_ARCH.deb.
package:
	@$(DEPS) package
	@$(MAKE) --no-print-directory build
	cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/package/*.deb

# Installs the package on this machine, runs it, and removes it (root).
package-test: package
	@$(DEPS) package-test
	sh tests/install/package_test.sh $$(ls $(BUILD)/package/attxfer_*.deb)

# Each fuzz target for FUZZ_SECONDS seconds (clang's libFuzzer).
FUZZ_SECONDS ?= 60
fuzz:
	@$(DEPS) fuzz
	sh fuzz/run_fuzz.sh $(FUZZ_SECONDS)

# The benchmark (not a test): whole runs against the I/O floors and a Python
# script doing the same job, system calls per attachment, and the
# micro-benchmarks. BASELINE=DIR (a build folder holding another attxfer)
# runs that one by turns with ours on the same spools and gives new/old per
# workload.
BASELINE ?=
bench:
	@$(DEPS) bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DATTXFER_BENCH=ON >/dev/null
	cmake --build build-bench -j $(JOBS)
	python3 bench/run_bench.py --build build-bench $(if $(BASELINE),--baseline $(BASELINE))

# The layout of every C++ file is clang-format's, with .clang-format, by one
# pinned version (another version lays out a few constructs differently, so
# a check against it would fail on code nobody changed).
CLANG_FORMAT ?= clang-format-14
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')

# Lays out every C++ file of the repository.
format:
	@$(DEPS) format
	$(CLANG_FORMAT) -i $(FORMAT_FILES)

# Fails, naming the files, when a C++ file is not laid out as `make format`
# would lay it out (CI runs it).
format-check:
	@$(DEPS) format
	@$(CLANG_FORMAT) --dry-run -Werror $(FORMAT_FILES) 2>&1 | grep -o '^[^:]*:' | sort -u | sed 's/:$$/: not formatted (make format)/' | { ! grep .; }
