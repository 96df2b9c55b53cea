#!/usr/bin/python3
"""Path loss along the receiver line of this example at the centre frequency.

For every receiver the amplitude of the E_z trace at 2.4 GHz (one DFT bin of the whole
trace of output.dat) is divided by the amplitude of the injected stimulus at the same
frequency (stimulus.out), and given in dB relative to the receiver nearest the
transmitter. Prints one line per receiver and writes plots/path_loss.png.

    ./path_loss.py [RUNDIR]      (default: this folder)
"""
import os
import re
import sys

import numpy as np

FREQUENCY = 2.4e9
TRANSMITTER_X = 0.30  # m
WALL = (1.0, 1.1)     # m, the concrete wall
CABINET = (1.5, 1.7)  # m, the metal cabinet


def amplitude_at(times, values, frequency):
    return abs(np.sum(values * np.exp(-2j * np.pi * frequency * times)))


def main(rundir):
    header = [line for line in open(os.path.join(rundir, "output.dat")) if line.startswith("# Receiver")]
    positions = [float(re.search(r"at (\S+)m", line).group(1)) for line in header]
    traces = np.loadtxt(os.path.join(rundir, "output.dat"), comments="#", ndmin=2)
    stimulus = np.loadtxt(os.path.join(rundir, "stimulus.out"), ndmin=2)
    source = amplitude_at(stimulus[:, 0] * 1e-9, stimulus[:, 1], FREQUENCY)
    gains = np.array([amplitude_at(traces[:, 0] * 1e-9, traces[:, 1 + r], FREQUENCY) / source
                      for r in range(len(positions))])
    # Receiver x is the lower corner of its cell; its centre lies half a cell further.
    centres = np.array(positions) + 0.005
    distance = np.abs(centres - TRANSMITTER_X - 0.005)
    loss = -20.0 * np.log10(gains / gains[0])
    print("x (m)  distance (m)  loss (dB, relative to the first receiver)")
    for x, d, value in zip(centres, distance, loss):
        print(f"{x:5.3f}  {d:12.3f}  {value:6.1f}")

    import matplotlib
    matplotlib.use("Agg")
    from matplotlib.figure import Figure
    fig = Figure(figsize=(8, 4), dpi=100)
    ax = fig.add_subplot()
    ax.plot(centres, loss, "o-", markersize=3, label="FDTD, 2.4 GHz")
    # Free space between the plates: the wave spreads as a cylinder, 10 dB per decade.
    reference = 10.0 * np.log10(distance / distance[0])
    ax.plot(centres, reference, "--", color="grey", label="cylindrical spreading, 10 log10(d/d0)")
    for (a, b), name, colour in ((WALL, "concrete wall", "#c8a86b"), (CABINET, "metal cabinet", "#404040")):
        ax.axvspan(a, b, color=colour, alpha=0.4, label=name)
    ax.invert_yaxis()
    ax.set_xlabel("x along the receiver line (m)")
    ax.set_ylabel("path loss (dB, relative to x = %.2f m)" % centres[0])
    ax.grid(True, alpha=0.3)
    ax.legend(fontsize=8)
    fig.tight_layout()
    os.makedirs(os.path.join(rundir, "plots"), exist_ok=True)
    path = os.path.join(rundir, "plots", "path_loss.png")
    fig.savefig(path)
    print(f"wrote {path}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
