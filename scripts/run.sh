#!/usr/bin/env bash
# The main job: builds the native Release library, the conversion library
# and the pellori tool, then inspects a mail (a bundled sample by default).
# Usage: bash scripts/run.sh [MAIL]   (MAIL is read from the folder you are in)
set -euo pipefail

# The mail is named from the caller's folder, before the script moves to the
# repository.
mail="${1:-}"
if [ -n "$mail" ]; then
  case "$mail" in
    /*|-) ;;
    *) mail="$PWD/$mail" ;;
  esac
  if [ "$mail" != - ] && [ ! -e "$mail" ]; then
    echo "pellori: no such mail: $1" >&2
    exit 1
  fi
fi
cd "$(dirname "$0")/.."

# Only what the Release build needs: no test, benchmark or windows tools.
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "pellori: missing packages: ${need[*]}" >&2
    echo "pellori: install them with: sudo apt-get install --no-install-recommends ${need[*]}" >&2
    exit 1
  fi
  echo "pellori: installing ${need[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null
fi

build=build/release
log="$build/build.log"
mkdir -p "$build"
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLORI_TESTS=OFF &&
       cmake --build "$build" -j"${PELLORI_JOBS:-$(nproc)}"; } >"$log" 2>&1; then
  echo "pellori: the build failed; the end of $log:" >&2
  tail -n 40 "$log" >&2
  exit 1
fi

exec "$build/bin/pellori" inspect "${mail:-samples/attachments.eml}"
