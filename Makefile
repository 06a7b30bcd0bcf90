# Quick start over CMake: `make run` builds and runs both programs, `make test`
# builds and runs the test suite.  Both install GSL first when it is missing;
# only `make test` needs GoogleTest, and installs that too.

BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
# apt-get needs root; other users go through sudo.
SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)

# $(call install_missing,PACKAGES)
define install_missing
@dpkg -s $(1) >/dev/null 2>&1 || { \
  $(SUDO) apt-get update && $(SUDO) apt-get install -y $(1); }
endef

# $(call cmake_build,ON|OFF): build with or without the tests.
define cmake_build
cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DBUILD_TESTING=$(1)
cmake --build $(BUILD_DIR) -j $(JOBS)
endef

.PHONY: all deps build run test clean
# The targets share one build directory.
.NOTPARALLEL:

all: build

deps:
	$(call install_missing,libgsl-dev)

build: deps
	$(call cmake_build,OFF)

run: build
	$(BUILD_DIR)/decayfit/decayfit
	$(BUILD_DIR)/oscitrace/oscitrace

test:
	$(call install_missing,libgsl-dev libgtest-dev)
	$(call cmake_build,ON)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
