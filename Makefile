# Two commands set everything up on a fresh Debian 12 machine:
#   make test   install what is missing, build, run every test under Xvfb
#   make demo   install what is missing, build, start the classroom host
#   make package  build the Debian packages and the .tar.gz into $(BUILD)/
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps configure build test demo bench package clean

all: build

deps:
	@scripts/install-deps

# CMake looks for the packages, so they come first, even under make -j.
$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	@scripts/run-tests $(BUILD)

demo: build
	@scripts/demo $(BUILD)

bench: build
	@scripts/run-bench $(BUILD)

package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD)
