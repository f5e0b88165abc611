# Two commands set everything up on a fresh Debian 12 machine:
#   make test   install what is missing, build, run every test under Xvfb
#   make demo   install what is missing, build, start the classroom host
# make lint runs clazy and clang-tidy over plugins/, host/ and app/ (not part
# of make test).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps configure build test demo bench lint clean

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

lint: build
	@scripts/lint $(BUILD)

clean:
	rm -rf $(BUILD)
