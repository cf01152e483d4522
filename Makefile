# The two commands of the README, plus a few conveniences for developers.
BUILD ?= build

.PHONY: run shots rank-shots test setup bench sanitize clean

setup:
	@scripts/setup.sh $(BUILD)

run: setup
	@scripts/run.sh $(BUILD)

# Screenshots of every game screen, from a self-driven headless game, and of the cash edition's withdraw
# screens with sample values: out/shots/*.png.
shots: setup
	@scripts/shots.sh $(BUILD)
	@scripts/cash-shots.sh $(BUILD) out

# Screenshots of the leaderboard screens against a server full of demo players: out/rank_shots/*.png.
rank-shots: setup
	@scripts/rank_shots.sh $(BUILD)

test: setup
	@cd $(BUILD) && ctest --output-on-failure --timeout 300 -j $$(nproc)

bench: setup
	@$(BUILD)/bin/honeycomb-bench --benchmark_min_time=1

sanitize:
	@scripts/setup.sh build-asan -DHONEYCOMB_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	@cd build-asan && ctest --output-on-failure --timeout 600 -j $$(nproc)

clean:
	rm -rf $(BUILD) build-asan
