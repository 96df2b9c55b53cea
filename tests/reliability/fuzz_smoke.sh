#!/usr/bin/env bash
# Short fuzzing run of the configuration reader: builds the libFuzzer target in its own
# build folder (clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer),
# seeds it from the example scenes and the test configurations, and fuzzes for
# SECONDS (default 60). Exits non-zero on any crash, hang, leak or sanitizer report;
# the input that caused it is kept in the build folder's fuzz-artifacts/.
# Installs nothing: it needs cmake, clang++ and libFuzzer's runtime (Debian: clang,
# libclang-rt-dev).
#
#   tests/reliability/fuzz_smoke.sh [SECONDS]
# Environment: VELMORA_FUZZ_BUILD (build folder, default build/fuzz), JOBS.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-60}"
build="${VELMORA_FUZZ_BUILD:-$root/build/fuzz}"
jobs="${JOBS:-$(nproc)}"

if ! command -v clang++ >/dev/null; then
  echo "fuzz_smoke: clang++ is not installed (Debian: apt-get install clang libclang-rt-dev)" >&2
  exit 1
fi
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_FUZZ=ON -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target velmora_config_fuzzer -j "$jobs"

fuzzer="$build/tests/reliability/fuzz/velmora_config_fuzzer"
"$root/tests/reliability/fuzz/make_seed_corpus.sh" "$build/fuzz-seeds"
corpus="$(mktemp -d "${TMPDIR:-/tmp}/velmora-fuzz-corpus-XXXXXX")"
trap 'rm -rf "$corpus"' EXIT
mkdir -p "$build/fuzz-artifacts"

# -timeout: an input that takes longer is a hang; -rss_limit_mb: memory beyond the
# harness's cap is a finding. libFuzzer exits non-zero on the first finding.
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -dict="$root/tests/reliability/fuzz/config.dict" -artifact_prefix="$build/fuzz-artifacts/" \
  "$corpus" "$build/fuzz-seeds" || status=$?
if [ "$status" -ne 0 ]; then
  echo "fuzz_smoke: the fuzzer found a fault (exit status $status); see $build/fuzz-artifacts/" >&2
  exit "$status"
fi
echo "fuzz_smoke: no finding in ${seconds}s"
