#!/usr/bin/env bash
# Assembles the seed corpus of the configuration-reader fuzzer in DIR (created or
# emptied): every sim.cfg of examples/ and every configuration file of the tests,
# each under a name that says where it came from. The tests' files include
# tests/reliability/fuzz/findings/, the inputs of faults the fuzzer has found: every
# fuzzing run replays them first.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/../../.." && pwd)"
dir="$1"
mkdir -p "$dir"
find "$dir" -mindepth 1 -maxdepth 1 -type f -delete
count=0
while IFS= read -r -d '' file; do
  relative="${file#"$root"/}"
  cp "$file" "$dir/${relative//\//_}"
  count=$((count + 1))
done < <(find "$root/examples" "$root/tests" -type f \( -name sim.cfg -o -name '*.cfg' \) -not -path '*/build/*' -print0 | sort -z)
if [ "$count" -eq 0 ]; then
  echo "no configuration files found under $root" >&2
  exit 1
fi
echo "$count seed configurations in $dir"
