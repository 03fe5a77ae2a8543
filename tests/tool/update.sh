#!/usr/bin/env bash
# Writes the goldens of the tool tests again (tests/tool/golden), from the
# native build, under the settings the tests use. Look at
# `git diff tests/tool/golden` before committing what it wrote.
# Usage: bash tests/tool/update.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="$(realpath -m "${1:-build/native}")"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build "$build" --target pellori_tool pellori Travic
rm -rf tests/tool/golden
mkdir -p tests/tool/golden
for case in inspect extract hostile edit errors; do
  PELLORI_ACP=1252 LC_ALL=C.UTF-8 TZ=UTC PELLORI_REGISTRY="$build/tests/tool/no-registry.reg" \
    cmake -DUPDATE=1 -DTOOL="$build/bin/pellori" -DSAMPLES="$PWD/samples" -DHERE="$PWD/tests/tool" \
          -DWORK="$build/tests/tool/work-$case" -DCASE="$case" -P tests/tool/ToolTest.cmake
done
echo "wrote $(find tests/tool/golden -type f | wc -l) goldens in tests/tool/golden"
