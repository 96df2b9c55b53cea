#!/usr/bin/env bash
# Strong scaling of distributed runs on this machine: one scene (padded N^3 with 8
# layers, default N = 200), run by the MPI build with every ranks x threads split of
# up to MAX cores (default 15), each with OMP_NUM_THREADS fixed. Prints per split the
# stepping rate of the whole run (Mcells/s of padded cells: the time-loop figure of
# --stats), process 0's share of the loop in the halo exchange, and the memory of the
# largest rank with the sum over the ranks (from the line after the memory report).
#
#   bench/mpi_scaling.sh [VELMORA] [N] [MAX] [STEPS]     (SPLITS="2x4 4x2" to choose the splits)
# VELMORA defaults to build/mpi/velmora/driver/velmora (make build-mpi).
set -euo pipefail
velmora=${1:-build/mpi/velmora/driver/velmora}
padded=${2:-200}
max=${3:-15}
steps=${4:-60}
layers=8
n=$((padded - 2 * layers))
velmora=$(readlink -f "$velmora")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
# dx = 5 mm, dt = 0.99 of the Courant limit (9.53 ps): the simulated length that gives
# about STEPS steps; no snapshot during the run, one receiver.
length=$(python3 -c "print($steps * 9.53e-12)")
cat > "$root/sim.cfg" <<CFG
3
100000000000
0.5
1.0
2
$length
$n $n $n
0.005 0.005 0.005
-0.99
1000000
1000000 3 $((n / 2)) 6
$layers
0
0
1
$((n / 2)) $((n / 2)) $((n / 2)) $((n / 2)) $((n / 2)) $((n / 2)) 1
2 1.0 1.5e-10 4e-11 0 2
1
$((n / 2 + 10)) $((n / 2)) $((n / 2)) $((n / 2 + 10)) $((n / 2)) $((n / 2)) 6 1
CFG
as_root=()
[ "$(id -u)" -eq 0 ] && as_root=(--allow-run-as-root)
echo "padded ${padded}^3 with $layers layers, $steps steps, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%6s %8s %10s %12s %16s %16s\n" ranks threads Mcells/s exchange% "largest rank" "sum over ranks"
# ranks x threads for 1, 2, 4, 8 and 15 cores: all threads, all ranks, and between.
splits=${SPLITS:-"1x1 1x2 2x1 1x4 2x2 4x1 1x8 2x4 4x2 8x1 1x15 3x5 5x3 15x1"}
for split in $splits; do
    ranks=${split%x*} threads=${split#*x}
    [ $((ranks * threads)) -le "$max" ] || continue
    run="$root/run-$ranks-$threads"
    mkdir -p "$run" && cp "$root/sim.cfg" "$run/"
    out=$(mpirun "${as_root[@]}" --oversubscribe --map-by "slot:PE=$threads" --bind-to core -np "$ranks" \
            -x OMP_NUM_THREADS="$threads" "$velmora" --stats --progress=60 "$run" 2>&1) || { echo "run $ranks x $threads failed"; echo "$out" | tail -5; continue; }
    rate=$(echo "$out" | sed -n 's/.*steps, \([0-9.]*\) Mcells\/s.*/\1/p')
    share=$(echo "$out" | sed -n 's/.*halo exchange .* (\([0-9.]*\)%).*/\1/p')
    largest=$(echo "$out" | sed -n 's/.*largest share \(.*\)Bytes, sum.*/\1/p')
    sum=$(echo "$out" | sed -n 's/.*sum over the processes \(.*\)Bytes.*/\1/p')
    [ -n "$largest" ] || largest=$(echo "$out" | sed -n 's/^Allocated \([0-9]*\) bytes.*/\1 /p')
    printf "%6d %8d %10s %12s %16s %16s\n" "$ranks" "$threads" "$rate" "${share:--}" "${largest}B" "${sum:-$largest}B"
done
