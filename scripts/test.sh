#!/usr/bin/env bash
# Builds and runs every test: a release tree (g++, assertions on, -Werror) and an
# AddressSanitizer + UndefinedBehaviorSanitizer tree (clang, -Werror), a
# ThreadSanitizer tree over the threading tests, and the fuzz targets.
# Exits non-zero on any build failure, test failure or sanitizer report.
#   QZ_TEST_TREES="release asan"   trees to build and run (default: all)
#   QZ_JOBS=N                      build and test parallelism (default: nproc)
#   QZ_FUZZ_SECONDS=N              run time of each libFuzzer target in the fuzz tree (default 30)
# The release tree also builds the benchmark programs (it does not run them).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

# Every file of scripts/packages.d lists packages some part of the build or tests needs.
bash scripts/deps.sh $(cat scripts/packages.d/*.txt | sed -e 's/#.*//' | tr -s ' \n' ' ')

JOBS="${QZ_JOBS:-$(nproc)}"
TREES="${QZ_TEST_TREES:-release asan tsan fuzz}"
FUZZ_SECONDS="${QZ_FUZZ_SECONDS:-30}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

configure_and_test() {
	local name="$1"; shift
	local dir="build/$name"
	echo "=== [$name] configure"
	cmake -S . -B "$dir" -G Ninja -DQZ_WERROR=ON "$@"
	echo "=== [$name] build"
	cmake --build "$dir" -j "$JOBS"
	echo "=== [$name] test"
	ctest --test-dir "$dir" -j "$JOBS" --output-on-failure --timeout 900
}

# Builds every libFuzzer target (clang, ASan + UBSan) and runs each for FUZZ_SECONDS
# from its committed seeds; any crash, leak, timeout or allocation above the cap fails.
run_fuzzers() {
	local dir="build/fuzz"
	echo "=== [fuzz] configure"
	cmake -S . -B "$dir" -G Ninja -DQZ_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQZ_ENABLE_ASAN_UBSAN=ON \
		-DQZ_BUILD_FUZZERS=ON -DQZ_BUILD_TESTS=OFF
	echo "=== [fuzz] build"
	cmake --build "$dir" -j "$JOBS"
	local fuzzers
	fuzzers="$(find "$dir" -type f -perm -u+x -name '*_fuzz' | sort)"
	for fuzzer in $fuzzers; do
		local name seeds corpus
		name="$(basename "$fuzzer")"
		corpus="$(mktemp -d)"
		seeds="$(find . -path ./build -prune -o -type d -path "*/fuzz/corpus/$name" -print | head -1)"
		if [ -n "$seeds" ]; then cp -r "$seeds"/. "$corpus"/; fi
		echo "=== [fuzz] $name for ${FUZZ_SECONDS}s"
		"$fuzzer" "$corpus" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -malloc_limit_mb=1024 \
			-timeout=10 -print_final_stats=1 -artifact_prefix="$dir/" 2>&1 | tail -n 15
		local status=${PIPESTATUS[0]}
		rm -rf "$corpus"
		if [ "$status" != "0" ]; then echo "fuzzer $name failed ($status)" >&2; exit 1; fi
	done
}

# A test binary under valgrind: any "definitely lost" byte fails the run.
valgrind_tests() {
	local name="$1"
	local binary="build/release/Runtime/$name/${name}_tests"
	local log="build/release/valgrind_${name}_tests.log"
	echo "=== [release] valgrind $binary"
	# Memcheck's other reports (a stack walker reading uninitialised frames...) are left to the
	# sanitizer tree; here the tests must pass and no block may be definitely lost.
	if ! valgrind --leak-check=full "$binary" >"$log" 2>&1; then
		tail -n 60 "$log"; echo "valgrind run failed (see $log)" >&2; exit 1
	fi
	if grep -E "definitely lost: [1-9][0-9,]* bytes" "$log"; then
		echo "valgrind found definitely lost bytes (see $log)" >&2; exit 1
	fi
}

for tree in $TREES; do
	case "$tree" in
		release)
			configure_and_test release -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_BENCHMARKS=ON \
				-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
			valgrind_tests qz_kernel
			valgrind_tests qz_base_object ;;
		tsan)
			# ThreadSanitizer over the threading tests (locks, threads, pool, jobs, scheduler,
			# profiler, reference counts) and the string-id concurrency test.
			echo "=== [tsan] configure"
			cmake -S . -B build/tsan -G Ninja -DQZ_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
				-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQZ_ENABLE_TSAN=ON
			echo "=== [tsan] build"
			cmake --build build/tsan -j "$JOBS" --target qz_kernel_tests
			echo "=== [tsan] test"
			TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
				ctest --test-dir build/tsan -j "$JOBS" --output-on-failure --timeout 900 \
				-R '^(LocksTest|AffinityMask|ThreadPoolTest|Threads|Scheduler|Profiler|CapsCpu|RefPtr|TCallbackChain|StringId[A-Za-z]*)\.' ;;
		asan)
			configure_and_test asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
				-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQZ_ENABLE_ASAN_UBSAN=ON ;;
		fuzz)
			run_fuzzers ;;
		*)
			echo "unknown tree: $tree" >&2; exit 2 ;;
	esac
done
echo "All test trees passed: $TREES"
