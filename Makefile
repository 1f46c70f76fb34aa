# The two commands: `make demo` runs the gallery, `make test` runs every test.
.PHONY: all bootstrap test bench demo fuzz clean

JOBS ?= $(shell nproc)

all: test

bootstrap:
	@./scripts/bootstrap.sh

test: bootstrap
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

bench: bootstrap
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	./scripts/run-bench.sh build/release/bench

demo: bootstrap
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target gallery
	./scripts/run-demo.sh build/release/apps/gallery/gallery

# libFuzzer on the form-file reader for a bounded time (FUZZ_SECONDS, default 60).
FUZZ_SECONDS ?= 60
fuzz: bootstrap
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS) --target fuzz_formfile
	mkdir -p build/fuzz/corpus
	cp -n fuzz/corpus/* build/fuzz/corpus/ 2>/dev/null || true
	build/fuzz/fuzz/fuzz_formfile -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -dict=fuzz/formfile.dict \
	  $(FUZZ_ARGS) build/fuzz/corpus

clean:
	rm -rf build
