#!/usr/bin/env bash
# The main job: builds the native library and the pellori tool, then shows
# the structure of the bundled sample mail.
set -euo pipefail
cd "$(dirname "$0")/.."
PELLORI_NATIVE_ONLY=1 bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLORI_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null
mail="${1:-samples/sample.eml}"
if [ -x build/release/bin/pellori ]; then
  exec build/release/bin/pellori dump "$mail"
else
  exec build/release/bin/pellori_smoke
fi
