#!/usr/bin/env bash
# Installs what the builds need on a Debian machine, when it is missing.
# Run as root it installs with apt; otherwise it names what is missing.
set -euo pipefail

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
command -v clang++ >/dev/null || need+=(clang)  # the MSVC-layout check of the host header
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
# The benchmarks' peer and what finds it; never needed by the builds or tests.
if [ "${PELLORI_BENCH_PEER:-0}" = 1 ]; then
  command -v pkg-config >/dev/null || need+=(pkg-config)
  [ -f /usr/include/gmime-3.0/gmime/gmime.h ] || need+=(libgmime-3.0-dev)
fi
if [ "${PELLORI_NATIVE_ONLY:-0}" != 1 ]; then
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
  command -v wine >/dev/null || need+=(wine)
  command -v wineserver >/dev/null || need+=(wine64)
fi

if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" != 0 ]; then
  echo "pellori: missing packages: ${need[*]}" >&2
  echo "pellori: install them with: sudo apt-get install --no-install-recommends ${need[*]}" >&2
  exit 1
fi
echo "pellori: installing ${need[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -q >/dev/null
apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null
