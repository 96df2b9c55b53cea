#!/usr/bin/env bash
# Short fuzzing runs: builds the libFuzzer targets in their own build folder (clang with
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer), seeds them from the
# example scenes and the test configurations, and fuzzes for SECONDS each (default 45):
# first the configuration reader, then whole runs on tiny grids (reader, set-up, every
# step with its records, snapshots and stimulus lines, on one thread). Exits non-zero on
# any crash, hang, leak, sanitizer report or broken promise; the input that caused it is
# kept in the build folder's fuzz-artifacts/.
# Installs nothing: it needs cmake, clang++ and libFuzzer's runtime (Debian: clang,
# libclang-rt-dev).
#
#   tests/reliability/fuzz_smoke.sh [SECONDS]
# Environment: VELMORA_FUZZ_BUILD (build folder, default build/fuzz), JOBS.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-45}"
build="${VELMORA_FUZZ_BUILD:-$root/build/fuzz}"
jobs="${JOBS:-$(nproc)}"

if ! command -v clang++ >/dev/null; then
  echo "fuzz_smoke: clang++ is not installed (Debian: apt-get install clang libclang-rt-dev)" >&2
  exit 1
fi
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_FUZZ=ON -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target velmora_config_fuzzer velmora_run_fuzzer -j "$jobs"

"$root/tests/reliability/fuzz/make_seed_corpus.sh" "$build/fuzz-seeds"
corpus="$(mktemp -d "${TMPDIR:-/tmp}/velmora-fuzz-corpus-XXXXXX")"
trap 'rm -rf "$corpus"' EXIT
mkdir -p "$build/fuzz-artifacts"

# -timeout: an input that takes longer is a hang; -rss_limit_mb: memory beyond the
# harness's cap is a finding. libFuzzer exits non-zero on the first finding.
for target in velmora_config_fuzzer velmora_run_fuzzer; do
  mkdir -p "$corpus/$target"
  status=0
  OMP_NUM_THREADS=1 "$build/tests/reliability/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -dict="$root/tests/reliability/fuzz/config.dict" \
    -artifact_prefix="$build/fuzz-artifacts/" "$corpus/$target" "$build/fuzz-seeds" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "fuzz_smoke: $target found a fault (exit status $status); see $build/fuzz-artifacts/" >&2
    exit "$status"
  fi
done
echo "fuzz_smoke: no finding in ${seconds}s of each fuzzer"
