# Front door for a fresh machine.
#   make run    installs what is missing, builds, runs the example scene, renders its pictures
#   make test   installs what is missing, builds (plain and sanitized), runs every test
JOBS ?= $(shell nproc)
EXAMPLE ?= examples/point-source
BUILD := build/release
SANITIZED := build/sanitize

.PHONY: deps build build-sanitize run test test-release test-sanitize fuzz-smoke native-compare clean

deps:
	@tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize: deps
	cmake -S . -B $(SANITIZED) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON -DVELMORA_BUILD_BENCH=OFF
	cmake --build $(SANITIZED) -j $(JOBS)

run: build
	$(BUILD)/velmora/driver/velmora $(EXAMPLE)
	@if [ -x tools/velmora-plot ]; then /usr/bin/python3 tools/velmora-plot snapshots $(EXAMPLE) && /usr/bin/python3 tools/velmora-plot traces $(EXAMPLE); fi
	@echo "Results are in $(EXAMPLE): output.dat, stimulus.out, pic_*.dat and the rendered plots/"

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The long physics runs (absorption, cavity resonance) check accuracy, not memory safety:
# the sanitized build runs every other test, which drives the same kernels.
test-sanitize: build-sanitize
	cd $(SANITIZED) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS) -E '^(AbsorptionTest|CavityTest)[.]'


test: test-release test-sanitize

# The same run files from a plain and a -march=native build, byte for byte.
native-compare: deps
	tests/native_build_compare.sh

# A one-minute coverage-guided fuzzing run of the configuration reader (clang, libFuzzer).
fuzz-smoke: deps
	tests/reliability/fuzz_smoke.sh 60

clean:
	rm -rf build
