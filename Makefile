# The two commands of the README, plus a few conveniences for developers.
BUILD ?= build

.PHONY: run shots test setup bench bench-compare sanitize clean

setup:
	@scripts/setup.sh $(BUILD)

run: setup
	@scripts/run.sh $(BUILD)

# Screenshots of every game screen, from a self-driven headless game: out/shots/*.png.
shots: setup
	@scripts/shots.sh $(BUILD)

test: setup
	@cd $(BUILD) && ctest --output-on-failure --timeout 300 -j $$(nproc)

bench: setup
	@$(BUILD)/bin/honeycomb-bench --benchmark_min_time=1

# Each performance figure of the game paired with its plain SDL reference program: medians and ratios.
bench-compare: setup
	@python3 bench/compare.py --build $(BUILD)

sanitize:
	@scripts/setup.sh build-asan -DHONEYCOMB_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	@cd build-asan && ctest --output-on-failure --timeout 600 -j $$(nproc)

clean:
	rm -rf $(BUILD) build-asan
