# The two commands: `make test` (install what is missing, build with sanitizers, run every test)
# and, once the application exists, `make run`.
JOBS ?= $(shell nproc)

.PHONY: deps configure build test bench tsan clean

deps:
	@scripts/install-deps

configure: deps
	cmake --preset dev

build: configure
	cmake --build --preset dev -j $(JOBS)

test: build
	ctest --preset dev -j $(JOBS)

tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	@echo "Benchmarks are in build/release/Benchmarks/"

clean:
	rm -rf build
