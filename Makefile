# Two commands set everything up on a fresh Debian 12 machine:
#   make test   install what is missing, build, run every test under Xvfb
#   make demo   install what is missing, build, start the classroom host
#   make package  build the Debian packages and the .tar.gz into $(BUILD)/
# Longer checks, none of them part of make test:
#   make soak      a page under steady load while the host and the renderer misbehave
#   make fuzz      libFuzzer on the page widget's request slots (clang)
#   make sanitize  the whole suite built with AddressSanitizer and UBSan
#   make lint      clazy, clang-tidy and clang-format over plugins/, host/, app/
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
SOAK_SECONDS ?= 120
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps configure build test demo bench package soak fuzz sanitize lint clean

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

soak: build
	@scripts/run-soak $(BUILD) $(SOAK_SECONDS)

fuzz:
	@scripts/install-deps fuzz
	CXX=clang++ CC=clang cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCLASSROOM_SANITIZE=ON -DCLASSROOM_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_pagerequests
	@scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCLASSROOM_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@scripts/run-sanitize $(SANITIZE_BUILD)

lint: build
	@scripts/install-deps lint
	@scripts/lint $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
