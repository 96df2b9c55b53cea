#!/usr/bin/env bash
# Reproducible numbers across instruction sets: builds velmora twice, plainly and with
# -march=native (VELMORA_NATIVE=ON), each in its own build folder, runs the same example
# scenes (a lossy ground reaching into the absorbing layers; conducting plates touching
# the boundary) with both builds and compares every file of the run directories byte for
# byte.
#
#   tests/native_build_compare.sh [WORK_FOLDER]    (default build/native-compare)
#
# Exit status 0 when every file is the same, 1 when a file differs, other on failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$root/build/native-compare}
scenes=(lossy-ground parallel-plate)
jobs=$(nproc)

for kind in plain native; do
    native=OFF
    [ "$kind" = native ] && native=ON
    cmake -S "$root" -B "$work/$kind" -DCMAKE_BUILD_TYPE=Release -DVELMORA_NATIVE=$native \
        -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null
    cmake --build "$work/$kind" --target velmora -j "$jobs" >/dev/null
done

status=0
for scene in "${scenes[@]}"; do
    for kind in plain native; do
        run="$work/runs/$scene-$kind"
        rm -rf "$run"
        mkdir -p "$run"
        cp "$root/examples/$scene/sim.cfg" "$run/"
        "$work/$kind/velmora/driver/velmora" "$run" >/dev/null
    done
    plain="$work/runs/$scene-plain" native="$work/runs/$scene-native"
    if ! diff -q <(cd "$plain" && ls) <(cd "$native" && ls) >/dev/null; then
        echo "$scene: the two builds wrote different files"
        status=1
        continue
    fi
    files=0 differing=0
    for file in "$plain"/*; do
        name=$(basename "$file")
        files=$((files + 1))
        if ! cmp -s "$file" "$native/$name"; then
            echo "$scene: $name differs between the plain and the native build"
            differing=$((differing + 1))
        fi
    done
    echo "$scene: $files files, $differing differ"
    [ "$differing" -eq 0 ] || status=1
done
exit $status
