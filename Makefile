# Two commands set everything up on a fresh Debian 12 machine:
#   make test   install what is missing, build, run every test under Xvfb
#   make demo   install what is missing, build the host alone, start it
#   make package  build the Debian packages and the .tar.gz into $(BUILD)/
#                 (QT=6: the -qt6 packages, into build-qt6/)
# QT=6 does the same against Qt 6, in build folders of its own (build-qt6/):
#   make test-qt6   (the same as make test QT=6)
#   make demo QT=6
# Longer checks, none of them part of make test:
#   make soak      a page under steady load while the host and the renderer misbehave
#   make fuzz      libFuzzer on the page widget's request slots (clang)
#   make sanitize  the whole suite built with AddressSanitizer and UBSan
#   make lint      clazy, clang-tidy and clang-format over plugins/, host/, app/
#   make debian-package  dpkg-buildpackage -us -uc -b of debian/ (both Qts),
#                  compared with CPack's packages of build/ and build-qt6/;
#                  the packages go into build-debian/
# Say what is done and what was found, not which directory make is in
# (the builds below are makes of their own).
MAKEFLAGS += --no-print-directory

QT ?= 5
ifeq ($(QT),5)
FLAVOUR :=
else
FLAVOUR := -qt$(QT)
endif
BUILD ?= build$(FLAVOUR)
SANITIZE_BUILD ?= build-sanitize$(FLAVOUR)
FUZZ_BUILD ?= build-fuzz$(FLAVOUR)
SOAK_SECONDS ?= 120
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps configure build test test-qt6 demo bench package debian-package soak fuzz sanitize lint clean

all: build

deps:
	@scripts/install-deps $(QT)

# CMake looks for the packages, so they come first, even under make -j.
$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCLASSROOM_QT=$(QT)

# A build folder keeps the Qt it was made for; CMake refuses to switch it.
configure: deps $(BUILD)/CMakeCache.txt
	@grep -qx 'CLASSROOM_QT:STRING=$(QT)' $(BUILD)/CMakeCache.txt || \
		cmake -S . -B $(BUILD) -DCLASSROOM_QT=$(QT)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	@JOBS=$(JOBS) scripts/run-tests $(BUILD)

test-qt6:
	@$(MAKE) --no-print-directory test QT=6

# Only what the demo runs (the host, the plugin, the translations and the
# log keeper); make test builds the rest.
demo: deps
	@JOBS=$(JOBS) scripts/demo $(BUILD) $(QT)

bench: build
	@scripts/run-bench $(BUILD)

package: build
	cmake --build $(BUILD) --target package

# Both build trees first, for CPack's packages to compare with.
debian-package:
	@$(MAKE) build QT=5
	@$(MAKE) build QT=6
	@scripts/install-deps debian
	@JOBS=$(JOBS) scripts/debian-package . build build-qt6 build-debian

soak: build
	@scripts/run-soak $(BUILD) $(SOAK_SECONDS)

fuzz:
	@scripts/install-deps $(QT) fuzz
	CXX=clang++ CC=clang cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCLASSROOM_QT=$(QT) -DCLASSROOM_SANITIZE=ON -DCLASSROOM_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_pagerequests
	@scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCLASSROOM_QT=$(QT) \
		-DCLASSROOM_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@scripts/run-sanitize $(SANITIZE_BUILD)

lint: build
	@scripts/install-deps $(QT) lint
	@scripts/lint $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) build-debian
