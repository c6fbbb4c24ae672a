# Uvo Studio — the two commands of the README, plus benchmarks and the pieces they are made of.
#   make run    set up, build, start uvo-backend and open the desktop program
#   make test   set up, build, run every test
#   make bench  set up, build, run the benchmarks
#   make lint   formatting and static checks (clang-format, clang-tidy, Prettier, ESLint); make test runs it
#   make format rewrite the C++ and TypeScript as the formatters want them
#   make install  install the desktop program (PREFIX, default /usr/local; DESTDIR honoured)
SHELL := /bin/bash
BUILD_DIR ?= build
PREFIX ?= /usr/local
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DUVO_WERROR=ON
endif

.PHONY: all setup ui native build run test lint format bench clean install

all: build

setup:
	@scripts/setup.sh

# The static export of the web UI (out/); the desktop shell embeds it at its build time.
ui: setup
	npm run build

native: ui
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR)

build: native

run: build
	@scripts/run.sh

test: build
	@scripts/test.sh

lint: build
	@scripts/lint.sh

format: setup
	@scripts/format.sh

bench: build
	@UVO_EXTRA_PACKAGES="wrk hyperfine" scripts/setup.sh
	@scripts/bench.sh

clean:
	rm -rf $(BUILD_DIR) out .next

# The desktop program, its icons and its .desktop file (the redovivid:// handler), registered.
install:
	@PREFIX="$(PREFIX)" DESTDIR="$(DESTDIR)" BUILD_DIR="$(BUILD_DIR)" scripts/install.sh
