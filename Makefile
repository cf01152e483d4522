# The two commands of the README, plus a few conveniences for developers.
BUILD ?= build

.PHONY: run web web-test bench-web shots rank-shots test setup bench bench-compare bench-server sanitize fuzz clean

setup:
	@scripts/setup.sh $(BUILD)

run: setup
	@scripts/run.sh $(BUILD)

# The web edition, built for WebAssembly and served with the reference server at one address (scripts/web.sh).
web: setup
	@scripts/web.sh $(BUILD)

# The web edition's page tests in headless Chromium (scripts/web-test.sh).
web-test: setup
	@scripts/web-test.sh $(BUILD)

# The web edition's figures in headless Chromium (first frame, bytes, frame costs): bench/web_bench.js.
bench-web: setup
	@scripts/web-setup.sh && scripts/web-build.sh $(BUILD) && node bench/web_bench.js $(BUILD)

# Screenshots of every game screen, from a self-driven headless game, and of the cash edition's withdraw
# screens with sample values: out/shots/*.png.
shots: setup
	@scripts/shots.sh $(BUILD)
	@scripts/cash-shots.sh $(BUILD) out

# Screenshots of the leaderboard screens against a server full of demo players: out/rank_shots/*.png.
rank-shots: setup
	@scripts/rank_shots.sh $(BUILD)

# Tests run as many at once as the cores and the free memory allow (scripts/jobs.sh; JOBS=N to choose).
test: setup
	@cd $(BUILD) && ctest --output-on-failure --timeout 300 -j $$($(CURDIR)/scripts/jobs.sh 400)

# libbenchmark itself is Debian's build and says "Library was built as DEBUG"; that line is about the
# library, not about this project's code, which is built with optimisation (RelWithDebInfo).
bench: setup
	@echo "bench: the project is built RelWithDebInfo; libbenchmark's own DEBUG warning below is about the library"
	@$(BUILD)/bin/honeycomb-bench --benchmark_min_time=1
	@$(BUILD)/bin/honeycomb_boards_bench --benchmark_min_time=1
	@$(BUILD)/bin/honeycomb_store_bench --benchmark_min_time=1

# Each performance figure of the game paired with its plain SDL reference program: medians and ratios.
bench-compare: setup
	@python3 bench/compare.py --build $(BUILD)

# The game server in its deployments (SQLite; PostgreSQL and Redis, one instance and three behind nginx)
# beside nginx serving a static answer: requests per second and p99, medians of several rounds.
bench-server: setup
	@python3 bench/server_bench.py --build $(BUILD)

sanitize:
	@scripts/setup.sh build-asan -DHONEYCOMB_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	@cd build-asan && ctest --output-on-failure --timeout 600 -j $$($(CURDIR)/scripts/jobs.sh 800)

# The libFuzzer targets (clang, ASan, UBSan), 20 s each on the seed corpus in fuzz/corpus/.
fuzz:
	@scripts/fuzz.sh 20

clean:
	rm -rf $(BUILD) build-asan build-fuzz
