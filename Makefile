# The two commands that matter: `make run` and `make test`. Both do all set-up first.
PRESET ?= default
BUILD := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: setup configure build run run-server test bench asan format clean

setup:
	@scripts/setup

# Build output goes to stderr: the runner's stdout is the host channel.
configure: setup
	@cmake --preset $(PRESET) >&2

build: configure
	@cmake --build $(BUILD) -j $(JOBS) >&2

run: build
	$(BUILD)/apps/sprout/sprout $(ARGS)

run-server: build
	$(BUILD)/server/sprout-server $(ARGS)

# One test more than cores: the end-to-end runs spend most of their time waiting on real time
# (digits spoken at their pace, a child's pauses), and a waiting test should not hold a core.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $$(( $(JOBS) + 1 )) --timeout 300

bench: build
	@cmake --build $(BUILD) --target benchmarks -j $(JOBS) >&2
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done
	node bench/pose-side-by-side.mjs $(BUILD)
	bench/ws/run $(BUILD)

asan:
	$(MAKE) test PRESET=asan

format:
	@git ls-files '*.h' '*.cpp' '*.c' | xargs clang-format -i

clean:
	rm -rf build
