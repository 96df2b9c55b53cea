#!/usr/bin/python3
"""Reflection of velmora's absorbing layers, measured against a reference box.

The scene: a hard Gaussian E_z pulse exp(-t^2/(2 s^2)), s = 15 ps (the Gaussian
exp(-(t/tau)^2) with tau = 3/(2 pi fc) for fc = 22.5 GHz; the field at the receivers has
its largest spectral amplitude at 15.5 GHz and is 40 dB down at 43 GHz, 7 cells per
wavelength) at the centre cell of a cube of N^3 free-space cells of 1 mm, dt 0.99 of the
Courant limit, 300 steps. E_z is recorded every step at three receivers: 2 cells from
the +x face (face), its mirror 2 cells from the -x face (mirror), and 2 cells from the
+x, +y and +z faces (corner).

The reference is the same scene in a box of 260^3 cells, whose walls are too far for any
reflection to come back to the receivers within the 300 steps. The reflected part of a
receiver is  max |trace - reference| / max |reference|  over the run.

Prints one line per setting (layers, grading, maxConductivity, maxStretching, exponent)
with the face, mirror and corner figures, and, with --table, a markdown table. A benchmark
of absorption, not a timed test: the figures depend only on the settings.

  bench/layer_reflection.py --velmora build/release/velmora/driver/velmora --table
  bench/layer_reflection.py --velmora ... --layers 8 --grading staggered --conductivity 2,4,8 \\
      --stretching 0,1 --exponent 2
"""
import argparse
import itertools
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

BOX = 60          # cells per axis of the measured scene
REFERENCE = 260   # cells per axis of the reference box
STEPS = 300
CELL = 0.001      # m
COURANT_FRACTION = 0.99
PULSE_WIDTH = 1.5e-11   # s, standard deviation of the Gaussian (centred at 5 widths)
FACE_OFFSET = 2         # receivers lie this many cells inside the faces
# The best (maxConductivity, maxStretching) of the cell grading found by a search with
# exponent 2 (conductivity 0.25 to 2.6 S/m, stretching 1 to 3), by the larger of the
# face and the corner figure.
CELL_BEST = {4: (0.5, 3.0), 8: (0.5, 2.0), 16: (0.5, 2.0)}

# The table of docs/practical-advice.md: both gradings at 4, 8 and 16 layers, the cell
# grading with the best settings of a search, the staggered one with the recommended
# settings (maxConductivity None: recommended_conductivity).
TABLE = [
    # layers, grading, maxConductivity (S/m), maxStretching, exponent
    (4, "cell", CELL_BEST[4][0], CELL_BEST[4][1], 2), (8, "cell", CELL_BEST[8][0], CELL_BEST[8][1], 2),
    (16, "cell", CELL_BEST[16][0], CELL_BEST[16][1], 2),
    (4, "staggered", None, 1.0, 6), (8, "staggered", None, 1.0, 6), (16, "staggered", None, 1.0, 6),
]


def recommended_conductivity(layers):
    """maxConductivity for the staggered grading: maxConductivity * L * dx = 0.025 S
    (maxConductivity * L * dx * eta0 = 9.4, eta0 the impedance of free space)."""
    return 0.025 / (layers * CELL)


def dt_of():
    return COURANT_FRACTION * CELL / (299792458.0 * math.sqrt(3.0))


def receivers(n):
    """Cell indices of the face, mirror and corner receivers in a box of n cells, for a
    source at the centre cell n // 2."""
    c = n // 2
    d = BOX // 2 - FACE_OFFSET  # distance from the source in the measured box
    return [(c + d, c, c), (c - d, c, c), (c + d, c + d, c + d)]


def config_text(n, layers, conductivity, stretching, exponent, width=PULSE_WIDTH):
    c = n // 2
    length = (STEPS - 0.5) * dt_of()
    lines = ["3", "16000000000", repr(conductivity), repr(stretching), str(exponent), "%.9e" % length,
             "%d %d %d" % (n, n, n), "%g %g %g" % (CELL, CELL, CELL), "-%g" % COURANT_FRACTION, "1",
             "100000000 3 %d 6" % c, str(layers), "0", "0", "1", "%d %d %d %d %d %d 1" % (c, c, c, c, c, c),
             "2 1.0 %g %g 0 2" % (5.0 * width, width)]
    rx = receivers(n)
    lines.append(str(len(rx)))
    lines += ["%d %d %d %d %d %d 6 1" % (x, y, z, x, y, z) for (x, y, z) in rx]
    return "\n".join(lines) + "\n"


def run(velmora, n, layers, conductivity, stretching, exponent, grading, threads, width=PULSE_WIDTH):
    with tempfile.TemporaryDirectory(prefix="velmora_reflection.") as run_dir:
        with open(os.path.join(run_dir, "sim.cfg"), "w") as f:
            f.write(config_text(n, layers, conductivity, stretching, exponent, width))
        command = [velmora]
        if grading != "cell":
            command.append("--layer-grading=" + grading)
        command.append(run_dir)
        env = dict(os.environ, OMP_NUM_THREADS=str(threads))
        result = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            sys.exit("velmora failed (%d): %s" % (result.returncode, result.stderr))
        data = np.loadtxt(os.path.join(run_dir, "output.dat"), comments="#", ndmin=2)
    return data[:, 1:]


def reference_traces(velmora, cache, threads, width=PULSE_WIDTH):
    if cache and os.path.exists(cache):
        return np.load(cache)
    traces = run(velmora, REFERENCE, 8, 1.0, 0.0, 2, "cell", threads, width)
    if cache:
        np.save(cache, traces)
    return traces


def reflection(traces, reference):
    steps = min(len(traces), len(reference))
    difference = np.abs(traces[:steps] - reference[:steps]).max(axis=0)
    return difference / np.abs(reference[:steps]).max(axis=0)


def numbers(text, kind):
    return [kind(v) for v in text.split(",")] if text else []


def main():
    global CELL
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--velmora", required=True, help="path of the velmora program")
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--reference-cache", default="",
                        help="keep the reference traces in this .npy file (one per pulse width and cell size)")
    parser.add_argument("--table", action="store_true", help="the table of docs/practical-advice.md")
    parser.add_argument("--pulse-width", type=float, default=PULSE_WIDTH,
                        help="standard deviation of the Gaussian in seconds (default 1.5e-11)")
    parser.add_argument("--cell", type=float, default=CELL, help="cell size in metres (default 1e-3)")
    parser.add_argument("--layers", default="8")
    parser.add_argument("--grading", default="staggered", help="cell, staggered or both: cell,staggered")
    parser.add_argument("--conductivity", default="", help="maxConductivity values (default: the recommended)")
    parser.add_argument("--stretching", default="1")
    parser.add_argument("--exponent", default="6")
    args = parser.parse_args()
    CELL = args.cell

    reference = reference_traces(args.velmora, args.reference_cache, args.threads, args.pulse_width)
    if args.table:
        settings = [(layers, grading, conductivity if conductivity is not None else recommended_conductivity(layers),
                     stretching, exponent) for (layers, grading, conductivity, stretching, exponent) in TABLE]
    else:
        conductivities = numbers(args.conductivity, float) or [None]
        settings = []
        for layers, grading, conductivity, stretching, exponent in itertools.product(
                numbers(args.layers, int), args.grading.split(","), conductivities, numbers(args.stretching, float),
                numbers(args.exponent, int)):
            if conductivity is None:
                conductivity = recommended_conductivity(layers)
            settings.append((layers, grading, conductivity, stretching, exponent))
    print("layers grading   maxConductivity maxStretching exponent      face    mirror    corner", flush=True)
    rows = []
    for layers, grading, conductivity, stretching, exponent in settings:
        traces = run(args.velmora, BOX, layers, conductivity, stretching, exponent, grading, args.threads,
                     args.pulse_width)
        r = reflection(traces, reference)
        rows.append((layers, grading, conductivity, stretching, exponent, r))
        print("%6d %-9s %15.4g %13.4g %8d %9.2e %9.2e %9.2e" % (layers, grading, conductivity, stretching, exponent,
                                                               r[0], r[1], r[2]), flush=True)
    if args.table:
        print("\n| layers | grading | maxConductivity | maxStretching | exponent | face | mirror (-x) | corner |")
        print("|---|---|---|---|---|---|---|---|")
        for layers, grading, conductivity, stretching, exponent, r in rows:
            print("| %d | %s | %.3g | %g | %d | %.2e | %.2e | %.2e |" % (layers, grading, conductivity, stretching,
                                                                       exponent, r[0], r[1], r[2]))


if __name__ == "__main__":
    main()
