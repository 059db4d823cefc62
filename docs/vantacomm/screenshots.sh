#!/bin/bash
# Regenerates the pictures of Vantacomm in this folder: builds the picture
# program and runs it under a virtual X display (xvfb-run).
#   BUILD_DIR  build folder to use (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja
fi
cmake --build "$build" --target vantacomm_screenshots -j2
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/tools/vantacomm_screenshots" "$here"
