#!/usr/bin/env python3
"""velmora's benchmark at several fixed thread counts beside busy processes.

usage: busy_compare.py [--bench PATH] [--sizes 64,128,200] [--threads 4,5,8,10,15]
                       [--rounds 16] [--busy 10] [--layers 8] [--together 64]
                       [--work 2e8] [--reps 3] [--seed 1] [--results FILE]
       busy_compare.py --table FILE

Starts --busy processes that keep a core busy each (`yes > /dev/null`) and, beside them,
runs velmora_bench once per size and thread count in every round, the thread counts in a
new random order each round, so that a slow spell of the machine falls on no count more
than on another. Each run records the benchmark's Mcells/s and the cores the process got:
its user and system time over its wall time (set-up included). The busy processes are
ended by their process ids when the rounds are over, also when the script is stopped.

The table gives, per size and count, the median Mcells/s with its range and the median
cores, then the largest count against the best of the smaller ones: the ratio of their
medians, with a bootstrap 90% interval (the runs of every count drawn again with
replacement). Medians of many rounds, not one round's runs side by side: of four equally
fast counts, the best of three runs in a round is on average 0.85 standard deviations of
the runs above the fourth, so a round-by-round comparison with the best smaller count
finds the largest count behind even where it is as fast. --results appends the runs as JSON lines;
--table prints the table of such a file.
"""
import argparse
import json
import os
import random
import resource
import signal
import statistics
import subprocess
import sys
import time
from collections import defaultdict


def parse_list(text, kind):
    return [kind(v) for v in text.split(",") if v]


def start_busy(count):
    return [subprocess.Popen(["yes"], stdout=subprocess.DEVNULL) for _ in range(count)]


def end_busy(processes):
    for p in processes:
        if p.poll() is None:
            p.kill()
    for p in processes:
        p.wait()


def run_bench(args, size, threads):
    """One benchmark process: its Mcells/s and the cores it got."""
    command = [args.bench, "--sizes", str(size), "--layers", str(args.layers), "--threads", str(threads),
               "--reps", str(args.reps), "--work", str(args.work), "--together", str(args.together)]
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    done = subprocess.run(command, capture_output=True, text=True)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    lines = done.stdout.strip().splitlines()
    if done.returncode != 0 or len(lines) < 2:
        raise RuntimeError(f"{' '.join(command)} failed ({done.returncode}): {done.stderr.strip()}")
    # The benchmark prints a header and one row: padded, layers, interior, threads,
    # steps, Mcells/s, interior/s.
    mcells = float(lines[-1].split()[5])
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return mcells, cpu / wall


def measure(args):
    rng = random.Random(args.seed)
    records = []
    busy = start_busy(args.busy)
    # A stop by a signal ends the busy processes too (an interrupt as well when the
    # script was started in the background, where it would be ignored).
    for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(s, lambda *_: sys.exit(1))
    try:
        time.sleep(0.5)
        for r in range(1, args.rounds + 1):
            for size in args.sizes:
                order = list(args.threads)
                rng.shuffle(order)
                for threads in order:
                    mcells, cores = run_bench(args, size, threads)
                    record = {"round": r, "size": size, "threads": threads, "mcells": mcells,
                              "cores": round(cores, 3), "busy": args.busy}
                    records.append(record)
                    if args.results:
                        with open(args.results, "a") as out:
                            out.write(json.dumps(record) + "\n")
            print(f"round {r} of {args.rounds} done", file=sys.stderr)
    finally:
        end_busy(busy)
    return records


def bootstrap_interval(largest, smaller, rng, draws=2000):
    """5% and 95% points of median(largest) / max over counts of median(count)."""
    ratios = []
    for _ in range(draws):
        top = statistics.median(rng.choices(largest, k=len(largest)))
        best = max(statistics.median(rng.choices(v, k=len(v))) for v in smaller)
        ratios.append(top / best)
    ratios.sort()
    return ratios[int(0.05 * (draws - 1))], ratios[int(0.95 * (draws - 1))]


def print_table(records):
    rng = random.Random(1)
    by_size = defaultdict(lambda: defaultdict(list))
    cores = defaultdict(lambda: defaultdict(list))
    for rec in records:
        by_size[rec["size"]][rec["threads"]].append(rec["mcells"])
        cores[rec["size"]][rec["threads"]].append(rec["cores"])
    print("| padded N | threads | runs | Mcells/s median (range) | cores median |")
    print("|---|---|---|---|---|")
    for size in sorted(by_size):
        for threads in sorted(by_size[size]):
            v = by_size[size][threads]
            print(f"| {size} | {threads} | {len(v)} | {statistics.median(v):.1f} ({min(v):.1f}-{max(v):.1f}) "
                  f"| {statistics.median(cores[size][threads]):.2f} |")
    print()
    for size in sorted(by_size):
        counts = sorted(by_size[size])
        if len(counts) < 2:
            continue
        largest, smaller = counts[-1], counts[:-1]
        medians = {t: statistics.median(by_size[size][t]) for t in counts}
        best = max(smaller, key=lambda t: medians[t])
        low, high = bootstrap_interval(by_size[size][largest], [by_size[size][t] for t in smaller], rng)
        print(f"{size}^3: {largest} threads against the best smaller count ({best}): "
              f"{medians[largest] / medians[best]:.3f} (90% interval {low:.3f}-{high:.3f})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--bench", default=os.path.join(here, "..", "build", "bench", "velmora_bench"))
    parser.add_argument("--sizes", default="64,128,200", type=lambda t: parse_list(t, int))
    parser.add_argument("--threads", default="4,5,8,10,15", type=lambda t: parse_list(t, int))
    parser.add_argument("--rounds", default=16, type=int)
    parser.add_argument("--busy", default=10, type=int)
    parser.add_argument("--layers", default=8, type=int)
    parser.add_argument("--together", default=64, type=int)
    parser.add_argument("--work", default=2e8, type=float)
    parser.add_argument("--reps", default=3, type=int)
    parser.add_argument("--seed", default=1, type=int)
    parser.add_argument("--results", help="append every run to this file as a JSON line")
    parser.add_argument("--table", help="print the table of a results file and stop")
    args = parser.parse_args()
    if args.table:
        with open(args.table) as f:
            print_table([json.loads(line) for line in f if line.strip()])
        return
    if args.rounds < 1 or args.busy < 0 or not args.sizes or not args.threads:
        parser.error("need at least one round, size and thread count, and no negative busy count")
    print_table(measure(args))


if __name__ == "__main__":
    main()
