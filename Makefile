# Everything a new user or CI needs: make demo, make test. Each kind of build has a folder of its
# own, so that switching between them rebuilds nothing: build/ (the programs: demo, gui, programs),
# build-test/ (with the tests: build, test, package), build-asan/, build-bench/, build-fuzz/.
BUILD ?= build
TEST_BUILD ?= build-test
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps deps-build configure build programs test test-sanitize demo bench gui fuzz package clean

# Every package: the build, the tests, the benchmarks, fuzzing and the package.
deps:
	$(SUDO) bash scripts/install-deps.sh all

# Only what building and running the two programs need.
deps-build:
	$(SUDO) bash scripts/install-deps.sh build

configure:
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLCRAFT_TESTS=ON \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g -DNDEBUG" $(CMAKE_FLAGS)

build: configure
	cmake --build $(TEST_BUILD) -j $(JOBS)

# The window and the command line alone, without the tests, and without debugging information
# (a quarter of the compile time).
programs:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLCRAFT_TESTS=OFF \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target quillcraft quillcraft-cli

test: deps build
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

# The core and command-line tests again with address and undefined-behaviour sanitizers.
test-sanitize: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLCRAFT_SANITIZE=ON -DQUILLCRAFT_GUI=OFF
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ctest --output-on-failure -j $(JOBS)

# The Debian package quillcraft_<version>_<arch>.deb, copied to this folder:
# sudo apt install ./quillcraft_*.deb
package: deps build
	rm -f $(TEST_BUILD)/quillcraft_*.deb
	cmake --build $(TEST_BUILD) --target package
	cp $(TEST_BUILD)/quillcraft_*.deb .

demo: deps-build programs
	bash scripts/demo.sh $(BUILD)

gui: deps-build programs
	$(BUILD)/quillcraft

bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLCRAFT_BENCH=ON -DQUILLCRAFT_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	bash bench/run.sh $(BUILD)-bench

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLCRAFT_FUZZ=ON -DQUILLCRAFT_GUI=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-asan
