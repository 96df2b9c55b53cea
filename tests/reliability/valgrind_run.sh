#!/usr/bin/env bash
# A small whole run of velmora under valgrind's memcheck: no invalid read or write, no
# use of an uninitialised value, and no memory lost. The material grid, the SimSpace
# fields and the scene lists are kept until the process ends by design, so they show
# as "still reachable"; "definitely lost" and "indirectly lost" must be 0.
# Exits 77 (skipped) when valgrind is not installed.
#   valgrind_run.sh VELMORA
set -euo pipefail
velmora="$1"
if ! command -v valgrind >/dev/null; then
  echo "valgrind is not installed: skipped"
  exit 77
fi
dir="$(mktemp -d "${TMPDIR:-/tmp}/velmora-memcheck-XXXXXX")"
trap 'rm -rf "$dir"' EXIT

# 8^3 cells with 2 layers, about 30 steps: a lossy dielectric, a conductor, receivers
# in several modes, snapshots of a plane through the layers.
cat > "$dir/sim.cfg" <<'CONFIG'
3
100000000
2
1
2
3e-10
8 8 8
0.005 0.005 0.005
-0.99
1
10 1 4 7
2
2
4 0.05
2.5 0
3
5 1 1 6 6 6 2
0 0 0 7 0 7 1
2 5 2 3 6 3 3
1
4 4 4 4 4 4 1
0 1 5e-11 3e10 2 2
3
1 4 4 7 4 4 6 2
3 3 3 3 3 3 0 1
6 6 6 6 6 6 7 1
CONFIG

log="$dir/memcheck.log"
status=0
OMP_NUM_THREADS=1 valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
  --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
  --log-file="$log" "$velmora" "$dir" >"$dir/stdout" 2>"$dir/stderr" || status=$?
cat "$log"
if [ "$status" -ne 0 ]; then
  echo "velmora under memcheck ended with status $status" >&2
  cat "$dir/stderr" >&2
  exit 1
fi
fail=0
grep -q "ERROR SUMMARY: 0 errors" "$log" || { echo "memcheck reported errors" >&2; fail=1; }
if ! grep -q "All heap blocks were freed" "$log"; then
  grep -Eq "definitely lost: 0 bytes in 0 blocks" "$log" || { echo "memory definitely lost" >&2; fail=1; }
  grep -Eq "indirectly lost: 0 bytes in 0 blocks" "$log" || { echo "memory indirectly lost" >&2; fail=1; }
fi
grep -q "FINISHED" "$dir/stdout" || { echo "the run did not finish" >&2; fail=1; }
[ "$(wc -l <"$dir/stimulus.out")" -gt 25 ] || { echo "stimulus.out is too short" >&2; fail=1; }
ls "$dir"/pic_00000.dat >/dev/null || fail=1
exit "$fail"
