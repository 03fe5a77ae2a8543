#!/usr/bin/env bash
# Writes the golden structure dumps again: tests/fixtures/name.expected for
# every tests/fixtures/name.eml, as `pellori dump` of the native build prints
# it, under the fixed settings the golden test uses (tests/golden). Look at
# `git diff tests/fixtures` before committing what it wrote.
#
# Usage: bash scripts/golden.sh [build folder] [fixture name]
#   build folder   a native build (default build/native; configured when missing)
#   fixture name   only this fixture, without .eml
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/native}"
only="${2:-}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build "$build" --target pellori_tool pellori

# The same environment as the test entry: ANSI code page 1252, no registry
# (so no conversion library), a fixed time zone.
PELLORI_ACP=1252 LC_ALL=C.UTF-8 TZ=UTC PELLORI_REGISTRY="$build/tests/golden/no-registry.reg" \
  cmake -DUPDATE=1 -DTOOL="$build/bin/pellori" -DFIXTURES="$PWD/tests/fixtures" -DONLY="$only" \
        -P tests/golden/Golden.cmake
