# Front door for a fresh machine.
#   make run      installs what is missing, builds, runs the example scene, renders its pictures
#   make install  the same build, installed under PREFIX (default /usr/local)
#   make test     installs what is missing, builds (plain, sanitized, MPI), runs every test
# run and install build without the tests, so they need neither GoogleTest nor clang nor
# valgrind (tools/install-deps.sh run); test needs the whole tool chain.
JOBS ?= $(shell nproc)
EXAMPLE ?= examples/point-source
PREFIX ?= /usr/local
BUILD := build/release
SANITIZED := build/sanitize
DISTRIBUTED := build/mpi

.PHONY: deps deps-run build build-run build-sanitize build-mpi run install test test-release test-sanitize test-mpi fuzz-smoke native-compare clean

deps:
	@tools/install-deps.sh test

deps-run:
	@tools/install-deps.sh run

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=ON -DVELMORA_BUILD_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)

build-run: deps-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize: deps
	cmake -S . -B $(SANITIZED) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON -DVELMORA_BUILD_BENCH=OFF
	cmake --build $(SANITIZED) -j $(JOBS)

# The MPI build (Open MPI): distributed runs compared with the serial program.
build-mpi: deps
	cmake -S . -B $(DISTRIBUTED) -DCMAKE_BUILD_TYPE=Release -DVELMORA_MPI=ON -DVELMORA_BUILD_TESTS=ON -DVELMORA_BUILD_BENCH=OFF
	cmake --build $(DISTRIBUTED) -j $(JOBS) --target velmora velmora_gather_test

run: build-run
	$(BUILD)/velmora/driver/velmora $(EXAMPLE)
	@if [ -x tools/velmora-plot ]; then /usr/bin/python3 tools/velmora-plot snapshots $(EXAMPLE) && /usr/bin/python3 tools/velmora-plot traces $(EXAMPLE); fi
	@echo "Results are in $(EXAMPLE): output.dat, stimulus.out, pic_*.dat and the rendered plots/"

install: build-run
	cmake --install $(BUILD) --prefix $(PREFIX)

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The long physics runs (absorption, cavity resonance) check accuracy, not memory safety:
# the sanitized build runs every other test, which drives the same kernels.
test-sanitize: build-sanitize
	cd $(SANITIZED) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS) -E '^(AbsorptionTest|CavityTest)[.]'

# The distributed runs and the gather of the MPI build (after build, whose program the
# MPI build started without a launcher is compared with). The unit tests run in the
# release and sanitized builds.
test-mpi: build-mpi build
	cd $(DISTRIBUTED) && ctest --output-on-failure -j $(JOBS) -R '^Mpi'

test: test-release test-sanitize test-mpi

# The same run files from a plain and a -march=native build, byte for byte.
native-compare: deps
	tests/native_build_compare.sh

# Coverage-guided fuzzing (clang, libFuzzer): 45 s of the configuration reader, then 45 s
# of whole runs on tiny grids.
fuzz-smoke: deps
	tests/reliability/fuzz_smoke.sh 45

clean:
	rm -rf build
