#!/usr/bin/env bash
# Builds both configurations and runs every test: the native build under
# AddressSanitizer and UndefinedBehaviorSanitizer, the windows build under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs="${PELLORI_JOBS:-$(nproc)}"
start=$SECONDS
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
