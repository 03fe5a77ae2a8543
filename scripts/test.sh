#!/usr/bin/env bash
# Builds both configurations and runs every test: the native build under
# AddressSanitizer and UndefinedBehaviorSanitizer, the windows build under wine.
#   --tsan          instead: the thread test under ThreadSanitizer (clang)
#   --fuzz [SECS]   instead: every fuzz target for SECS seconds each (60), the
#                   libraries instrumented as well (clang)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs="${PELLORI_JOBS:-$(nproc)}"
start=$SECONDS

case "${1:-}" in
  --tsan)
    # Every target instrumented, the runtime in the test program that loads
    # the library. The thread test alone: nothing else runs threads.
    echo "== thread sanitizer build (clang, TSan)"
    cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPELLORI_TSAN=ON >/dev/null
    cmake --build build/tsan -j"$jobs" --target test_interface_threads
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
      ctest --test-dir build/tsan -R '^test_interface_threads$' --output-on-failure
    echo "== thread sanitizer run took $((SECONDS - start)) s"
    exit 0
    ;;
  --fuzz)
    # The libraries carry the fuzzer's coverage too: built with the target's
    # flags alone, the fuzzer would see only the harness.
    seconds="${2:-60}"
    flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g"
    echo "== fuzz build (clang, libraries instrumented)"
    cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPELLORI_FUZZ=ON -DPELLORI_TESTS=OFF \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
    targets=(message_object mime_parse mime_codecs)
    cmake --build build/fuzz -j"$jobs" --target "${targets[@]}"
    for target in "${targets[@]}"; do
      # A fresh corpus each run, from the seeds (the message object's also
      # from every fixture mail), so that what the run finds is new.
      corpus="build/fuzz/corpus/$target"
      rm -rf "$corpus" && mkdir -p "$corpus" "build/fuzz/artifacts"
      seeds=("fuzz/seeds/$target")
      [ "$target" != message_object ] || seeds+=(tests/fixtures)
      echo "== fuzz $target for $seconds s"
      log="build/fuzz/$target.log"
      if ! "build/fuzz/bin/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="build/fuzz/artifacts/$target-" \
        "$corpus" "${seeds[@]}" >"$log" 2>&1; then
        tail -40 "$log"
        echo "== fuzz $target failed: the input is in build/fuzz/artifacts"
        exit 1
      fi
      grep -E "DONE|stat::number_of_executed_units" "$log" | tail -2
    done
    echo "== fuzzing took $((SECONDS - start)) s"
    exit 0
    ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--tsan | --fuzz [SECONDS]]" >&2; exit 2 ;;
esac

san="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"

echo "== native build (GCC, ASan + UBSan)"
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="$san" -DCMAKE_CXX_FLAGS="$san" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build/native -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build/native -j"$jobs" --output-on-failure

echo "== native build and tests took $((SECONDS - start)) s"
start=$SECONDS
echo "== windows build (mingw-w64, tests under wine)"
cmake -S . -B build/windows -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build build/windows -j"$jobs"
echo "== windows build took $((SECONDS - start)) s"
start=$SECONDS
(
  source scripts/wine-session.sh
  ctest --test-dir build/windows -j"$jobs" --output-on-failure
)
echo "== wine session and windows tests took $((SECONDS - start)) s"
echo "== all tests passed in both builds"
