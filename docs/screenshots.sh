#!/bin/bash
# Regenerates the pictures of every program in docs/<program>/: builds the
# picture programs and runs them under a virtual X display (xvfb-run), so
# that the fonts and style are the ones people see.
#   BUILD_DIR  build folder to use (default: build)
set -euo pipefail
docs=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$docs/.." && pwd)
build=${BUILD_DIR:-$root/build}
prints="$root/../shared/data/fingerprints/fvc2002-db1b/352x288"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja
fi
cmake --build "$build" -j2 --target quorix2_screenshots vantacomm_screenshots vantabiocapture_screenshots \
  vantaconfig2_screenshots vantaconfig_screenshots corvex_screenshots deskmimic_screenshots

shoot() {
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
}
for program in quorix2 vantacomm vantaconfig2 vantaconfig corvex; do
  mkdir -p "$docs/$program"
  shoot "$build/tools/${program}_screenshots" "$docs/$program"
done
shoot "$build/tools/vantabiocapture_screenshots" "$docs/vantabiocapture" "$prints/101_1.pgm"
shoot "$build/tools/deskmimic_screenshots" "$docs/deskmimic" "$prints"
