#!/usr/bin/env bash
# Installs what is missing, builds the programs, and runs the main job on the
# bundled collector simulator: Vantacomm over TCP on loopback, without any
# window ("/ns"), reading the collector's firmware version and its clock.
# Prints the result files and "info.txt".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUITE_TESTS=OFF -DSUITE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vantacomm vantasim

bin="$build/bin"
out=$(mktemp)
"$bin/vantasim" --tcp 0 --collector 5 --pc 1 >"$out" 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 50); do grep -q '^tcp ' "$out" && break; sleep 0.1; done
port=$(sed -n 's/^tcp 127.0.0.1://p' "$out")
echo "Collector simulator on 127.0.0.1:$port"

cd "$bin"
rm -f info.txt verfir.txt dathor.txt
echo "+ vantacomm /eth 127.000.000.001 $port /rvf 1 5 verfir.txt /ns"
./vantacomm /eth 127.000.000.001 "$port" /rvf 1 5 verfir.txt /ns
echo "verfir.txt: $(tr -d '\r' < verfir.txt)"
echo "info.txt:   $(tr -d '\r' < info.txt)"
echo "+ vantacomm /eth 127.000.000.001 $port /rdh 1 5 dathor.txt /ns"
./vantacomm /eth 127.000.000.001 "$port" /rdh 1 5 dathor.txt /ns
echo "dathor.txt: $(tr -d '\r' < dathor.txt)"
echo "info.txt:   $(tr -d '\r' < info.txt)"
echo "Result files are in $bin"
