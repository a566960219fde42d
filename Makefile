# The two set-up commands: `make run` and `make test`.  Both install the
# missing Debian packages first.
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test sanitize tsan fuzz diffcheck bench gbench compare reference clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: deps build
	./$(BUILD)/vyr

test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DVYR_SANITIZE=ON -DVYR_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# LeakSanitizer included: a leak fails its test.  tests/lsan.supp names the
# objects made to last as long as the process.
LSAN_SUPPRESSIONS = suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0
sanitize: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=$(LSAN_SUPPRESSIONS) \
		ctest --output-on-failure -j $(JOBS)

$(TSAN_BUILD)/build.ninja:
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DVYR_TSAN=ON -DVYR_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug

# The threads under ThreadSanitizer: the lock's unit tests and the stream
# scripts, where the loop and playing streams share the interpreter.
tsan: deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -R 'Gil|Stream|vyr/stream'

# A fuzzing campaign: N generated inputs from the seed SEED, through the
# sanitizer build when there is one (brought up to date), else build/vyr.
# Reproducers of the findings go to $(BUILD)/fuzz-findings.
N ?= 100000
SEED ?= 1
fuzz: deps build
	@if [ -f $(ASAN_BUILD)/build.ninja ]; then cmake --build $(ASAN_BUILD) -j $(JOBS); fi
	python3 tests/fuzz/fuzz.py --inputs $(N) --seed $(SEED) --jobs $(JOBS) --out $(BUILD)/fuzz-findings

# The differential check of a rewrite: DIFF_N generated programs, and every
# script test and example, through the binary OLD and the current build;
# standard output, standard error and exit status compared.
DIFF_N ?= 2000
diffcheck: build
	@test -n "$(OLD)" || { echo "usage: make diffcheck OLD=path/to/old/vyr" >&2; exit 2; }
	python3 tests/fuzz/differential.py --old $(OLD) --new $(BUILD)/vyr --inputs $(DIFF_N) --seed $(SEED) --jobs $(JOBS) --scripts

# Every benchmark of bench/ beside its peers (Lua, CPython, C++, dreadnaut),
# as one table; RUNS rounds, alternating.
RUNS ?= 5
bench: deps build
	python3 bench/run_all.py --build $(BUILD) --runs $(RUNS)

# The Google Benchmark programs, every micro-benchmark.
gbench: deps build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# VYR against Lua 5.4 and CPython on the programs of bench/programs/.
compare: build
	python3 bench/compare.py --vyr $(BUILD)/vyr

# The generated parts of docs/reference.md rewritten from the system's own
# tables (make test checks them); a new name gets an entry to describe.
reference: build
	python3 tests/reference/reference.py --write --tables $(BUILD)/tests/reference_tables --binary $(BUILD)/vyr

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
