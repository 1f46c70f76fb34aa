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

# libFuzzer for a bounded time each (FUZZ_SECONDS, default 60): the form-file
# reader, real windows read from form files (seeded with the package's window
# descriptions) and the path helpers. Each keeps its corpus under build/fuzz.
FUZZ_SECONDS ?= 60
FUZZERS = formfile:corpus windows:corpus-windows pathhelpers:corpus-paths
fuzz: bootstrap
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS) --target fuzz_formfile fuzz_windows fuzz_pathhelpers
	@set -e; for f in $(FUZZERS); do \
	  name=$${f%%:*}; corpus=$${f#*:}; \
	  mkdir -p build/fuzz/$$corpus; \
	  cp -n fuzz/$$corpus/* build/fuzz/$$corpus/ 2>/dev/null || true; \
	  echo "== fuzz_$$name for $(FUZZ_SECONDS) s"; \
	  QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	    build/fuzz/fuzz/fuzz_$$name -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
	    -dict=fuzz/formfile.dict $(FUZZ_ARGS) build/fuzz/$$corpus; \
	done

clean:
	rm -rf build
