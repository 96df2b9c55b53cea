#!/usr/bin/env python3
"""The side-by-side table of docs/performance.md from the records of the peer harness.

usage: peer_table.py RESULTS.jsonl [--last K]

The harness (../shared/peers/bench.py) appends one JSON record per run: config
("velmora:T", "openems:mt:T", "meep:1", "meep-mpi:T"), n, round, mcells_total. For every
padded size and thread (or process) count this prints velmora, openEMS threads and MEEP
processes as the median Mcells/s of the rounds with their range, the better peer by its
median, and velmora over the better peer as the median of the round-by-round ratios (in
each round velmora against the better of the two peers of that round). --last K keeps
only the last K records (a file that a stopped run also wrote to).
"""
import argparse
import json
import statistics
from collections import defaultdict


def engine_and_count(config):
    parts = config.split(":")
    if parts[0] == "velmora":
        return "velmora", int(parts[1])
    if parts[0] == "openems":
        return "openEMS", int(parts[-1])
    if parts[0] in ("meep", "meep-mpi"):
        return "MEEP", int(parts[-1])
    return None, None


def read(path, last):
    with open(path) as f:
        records = [json.loads(line) for line in f if line.strip()]
    if last:
        records = records[-last:]
    # figures[(n, count)][engine][round] = Mcells/s
    figures = defaultdict(lambda: defaultdict(dict))
    for r in records:
        engine, count = engine_and_count(r["config"])
        if engine is None or r.get("rc", 1) != 0 or r.get("mcells_total") is None:
            continue
        figures[(r["n"], count)][engine][r["round"]] = r["mcells_total"]
    return figures


def summary(values):
    if not values:
        return "-"
    return f"{statistics.median(values):.0f} ({min(values):.0f}-{max(values):.0f})"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("results")
    parser.add_argument("--last", type=int, default=0)
    args = parser.parse_args()
    figures = read(args.results, args.last)
    print("| padded N | threads / processes | velmora | openEMS threads | MEEP processes "
          "| best peer | velmora / best peer |")
    print("|---|---|---|---|---|---|---|")
    for (n, count) in sorted(figures):
        by = figures[(n, count)]
        v, o, m = (list(by[e].values()) for e in ("velmora", "openEMS", "MEEP"))
        peers = {e: statistics.median(values) for e, values in (("openEMS", o), ("MEEP", m)) if values}
        best = max(peers, key=peers.get) if peers else None
        ratios = []
        for rnd, value in by["velmora"].items():
            rivals = [by[e][rnd] for e in ("openEMS", "MEEP") if rnd in by[e]]
            if rivals:
                ratios.append(value / max(rivals))
        best_text = f"{peers[best]:.0f} ({best})" if best else "-"
        ratio_text = f"{statistics.median(ratios):.2f}x" if ratios else "-"
        print(f"| {n} | {count} | {summary(v)} | {summary(o)} | {summary(m)} | {best_text} | {ratio_text} |")


if __name__ == "__main__":
    main()
