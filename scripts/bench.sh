#!/usr/bin/env bash
# Builds the native Release configuration with the benchmarks and runs each
# of them; every figure stands beside its peer from the same run.
# Usage: bash scripts/bench.sh [benchmark filter regex]
#   bash scripts/bench.sh host_job [host_job options]   runs only the host job table
set -euo pipefail
cd "$(dirname "$0")/.."
PELLORI_NATIVE_ONLY=1 PELLORI_BENCH_PEER=1 bash scripts/setup.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLORI_TESTS=OFF -DPELLORI_BENCH=ON >/dev/null
cmake --build build/bench -j"${PELLORI_JOBS:-$(nproc)}" >/dev/null
if [ "${1:-}" = host_job ]; then
  shift
  exec build/bench/bin/host_job "$@"
fi
for bench in bench/*.cpp; do
  name="$(basename "$bench" .cpp)"
  echo "== $name"
  "build/bench/bin/$name" --benchmark_filter="${1:-.}"
done
echo "== host_job"
build/bench/bin/host_job
