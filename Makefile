# Two commands set everything up on a fresh Debian 12 machine:
#   make test   install what is missing, build, run every test under Xvfb
#   make demo   install what is missing, build, start the classroom host
# QT=6 does the same against Qt 6, in its own build folder (build-qt6/):
#   make test-qt6   (the same as make test QT=6)
#   make demo QT=6
QT ?= 5
ifeq ($(QT),5)
BUILD ?= build
else
BUILD ?= build-qt$(QT)
endif
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps configure build test test-qt6 demo bench clean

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
	@scripts/run-tests $(BUILD)

test-qt6:
	@$(MAKE) --no-print-directory test QT=6

demo: build
	@scripts/demo $(BUILD)

bench: build
	@scripts/run-bench $(BUILD)

clean:
	rm -rf $(BUILD)
