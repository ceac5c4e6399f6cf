# The two commands: `make test` (install what is missing, build with sanitizers, run every test and
# every fuzz target for a few seconds) and `make run` (install what is missing, build the program
# optimised, without sanitizers, as it ships, and start it; without a desktop, run it as
# `xvfb-run -a make run`).
# `make fuzz FUZZ_SECONDS=N` runs each fuzz target for N seconds.
# `make install PREFIX=DIR` (default ~/.local) installs an optimised build with its desktop entry,
# icon and metadata; `make uninstall` removes exactly that again; `make package` builds the .deb.
JOBS ?= $(shell nproc)
PREFIX ?= $(HOME)/.local
FUZZ_SECONDS ?= 60

.PHONY: deps configure build test run bench tsan fuzz fuzz-build clean install uninstall package

deps:
	@scripts/install-deps

configure: deps
	cmake --preset dev

build: configure
	cmake --build --preset dev -j $(JOBS)

# The short fuzz runs keep the targets building and running as the decoders change.
test: build fuzz-build
	ctest --preset dev -j $(JOBS)
	Fuzz/run-fuzzers build/fuzz 5 $(JOBS)

# The program needs a display: a desktop session, or a virtual one from xvfb-run. Asked first, so
# that nothing is installed or built for a start that cannot show anything.
run:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
		echo "make run: no display. Start it on a virtual one with: xvfb-run -a make run" >&2; exit 1; fi
	@scripts/install-deps
	cmake --preset run
	cmake --build --preset run -j $(JOBS) --target Tallywick TallywickWidget
	build/run/Sources/Tallywick

fuzz-build: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

fuzz: fuzz-build
	Fuzz/run-fuzzers build/fuzz $(FUZZ_SECONDS) $(JOBS)

tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	@for b in build/release/Benchmarks/*Benchmark; do \
		echo "== $$b"; QT_QPA_PLATFORM=offscreen "$$b" || exit 1; done

install: deps
	cmake --preset package -DCMAKE_INSTALL_PREFIX="$(PREFIX)"
	cmake --build --preset package -j $(JOBS)
	cmake --install build/package --prefix "$(PREFIX)"
	@# Kept apart: a later package build rewrites install_manifest.txt with its own staging list.
	cp build/package/install_manifest.txt build/package/installed-files.txt

uninstall:
	cmake -DMANIFEST="$(CURDIR)/build/package/installed-files.txt" -DRECORD="$(CURDIR)/build/package/install_created.txt" \
		-P packaging/Uninstall.cmake

package: deps
	cmake --preset package
	cmake --build --preset package -j $(JOBS)
	cd build/package && cpack -G DEB

clean:
	rm -rf build
