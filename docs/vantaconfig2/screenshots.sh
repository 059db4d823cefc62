#!/bin/bash
# Regenerates the pictures of both parameter editors (docs/vantaconfig2 and
# docs/vantaconfig): builds their picture programs and runs them under a
# virtual X display (xvfb-run), so that the fonts and style are the ones
# people see.
#   BUILD_DIR  build folder to use (default: build)
set -euo pipefail
docs=$(cd "$(dirname "$0")/.." && pwd)
root=$(cd "$docs/.." && pwd)
build=${BUILD_DIR:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja
fi
cmake --build "$build" --target vantaconfig2_screenshots vantaconfig_screenshots -j2
for program in vantaconfig2 vantaconfig; do
  mkdir -p "$docs/$program"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/tools/${program}_screenshots" "$docs/$program"
done
