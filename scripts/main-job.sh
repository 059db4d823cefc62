#!/usr/bin/env bash
# Installs what is missing, builds the programs, and runs the main job on the
# bundled collector simulator: Vantacomm over TCP on loopback, without any
# window ("/ns"), collecting the collector's new punch records into a
# collection file named as the front end names them (folder "Coletas",
# ddmmyyhhnnss + collector number + "m.txt"), with the append flag "/c".
# Prints the collection file and "info.txt"; a second collection then finds
# nothing new.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
records=${RECORDS:-12}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUITE_TESTS=OFF -DSUITE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vantacomm vantasim

bin="$build/bin"
out=$(mktemp)
"$bin/vantasim" --tcp 0 --collector 5 --pc 1 --punches "$records" >"$out" 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 50); do grep -q '^tcp ' "$out" && break; sleep 0.1; done
port=$(sed -n 's/^tcp 127.0.0.1://p' "$out")
echo "Collector simulator on 127.0.0.1:$port, collector 5, $records new punch records"

cd "$bin"
mkdir -p Coletas
file="Coletas/$(date +%d%m%y%H%M%S)5m.txt"
rm -f info.txt
echo "+ vantacomm /eth 127.000.000.001 $port /rdd 1 5 $bin/$file /ns /c"
./vantacomm /eth 127.000.000.001 "$port" /rdd 1 5 "$bin/$file" /ns /c
echo "info.txt: $(tr -d '\r' < info.txt)"
echo "$file ($(wc -l < "$file") records):"
tr -d '\r' < "$file"
echo "+ the same again: nothing new is left"
./vantacomm /eth 127.000.000.001 "$port" /rdd 1 5 "$bin/$file" /ns /c
echo "info.txt: $(tr -d '\r' < info.txt)   $file still has $(wc -l < "$file") records"
echo "Collection files are in $bin/Coletas"
