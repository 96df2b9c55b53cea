"""The receiver traces of output.dat and the injected stimulus of stimulus.out, against
time and as spectra."""
import os
import re

import numpy as np

from .common import PlotError, load_table, output_dir
from matplotlib.figure import Figure

_RECEIVER = re.compile(r"^# Receiver (\d+) at (\S+)m \((-?\d+)\) (\S+)m \((-?\d+)\) "
                       r"(\S+)m \((-?\d+)\) Mode: (\S+)\s*$")
DB_FLOOR = -120.0


def parse_receivers(path):
    """The receivers of the header of output.dat: dicts with number, cell, position (m)
    and mode label, in column order."""
    receivers = []
    try:
        with open(path, encoding="latin-1") as handle:
            for line in handle:
                if not line.startswith("#"):
                    break
                match = _RECEIVER.match(line.rstrip("\n"))
                if match:
                    g = match.groups()
                    receivers.append({"number": int(g[0]),
                                      "cell": (int(g[2]), int(g[4]), int(g[6])),
                                      "position": (float(g[1]), float(g[3]), float(g[5])),
                                      "mode": g[7]})
                elif line.startswith("# Receiver"):
                    raise PlotError(f"receiver file {path} is malformed: header line "
                                    f"{line.strip()!r}")
    except OSError as error:
        raise PlotError(f"cannot read the receiver file {path}: {error.strerror or error}") from None
    return receivers


def read_traces(path):
    """(receivers, times in s, values with one column per receiver)."""
    # load_table first: a file whose last line is torn in the header holds header lines
    # only, and load_table refuses it, so the header parsed below is whole.
    table = load_table(path, "receiver file")
    receivers = parse_receivers(path)
    if table.shape[1] != len(receivers) + 1:
        raise PlotError(f"receiver file {path} is malformed: the header lists "
                        f"{len(receivers)} receivers but the records have "
                        f"{table.shape[1] - 1} value columns")
    return receivers, table[:, 0] * 1e-9, table[:, 1:]


def read_stimulus(path):
    table = load_table(path, "stimulus file", columns=2)
    return table[:, 0] * 1e-9, table[:, 1]


def spectra(times, values):
    """(frequencies in Hz, magnitudes) of the columns of `values` sampled at `times`."""
    if times.size < 2:
        raise PlotError("a spectrum needs at least two samples")
    spacing = (times[-1] - times[0]) / (times.size - 1)
    return np.fft.rfftfreq(times.size, spacing), np.abs(np.fft.rfft(values, axis=0))


def to_db(magnitudes):
    """Magnitudes in dB relative to the largest one, floored at DB_FLOOR."""
    peak = np.max(magnitudes) if magnitudes.size else 0.0
    if peak <= 0:
        return np.full(magnitudes.shape, DB_FLOOR)
    with np.errstate(divide="ignore"):
        return np.maximum(20 * np.log10(magnitudes / peak), DB_FLOOR)


def auto_fmax(freqs, db, floor=-60.0):
    """Highest frequency worth showing: a little beyond the last one within `floor` dB
    of the peak."""
    above = np.nonzero(np.any(db > floor, axis=1))[0]
    if above.size == 0:
        return freqs[-1]
    return min(freqs[-1], max(freqs[above[-1]] * 1.2, freqs[min(1, freqs.size - 1)]))


def parse_selection(text, count):
    """'0,2,5-7' -> [0, 2, 5, 6, 7]."""
    chosen = []
    for part in text.split(","):
        try:
            if "-" in part:
                low, high = (int(p) for p in part.split("-", 1))
                chosen.extend(range(low, high + 1))
            else:
                chosen.append(int(part))
        except ValueError:
            raise PlotError(f"receiver selection {text!r}: write numbers and ranges such as "
                            f"0,2,5-7") from None
    bad = [r for r in chosen if not 0 <= r < count]
    if bad:
        raise PlotError(f"receiver selection {text!r}: there are receivers 0 to {count - 1} only")
    return chosen


def _legend(ax, count):
    if 0 < count <= 24:
        ax.legend(fontsize="small" if count <= 8 else "x-small", ncol=1 if count <= 8 else 2)


def render(args):
    out = output_dir(args.rundir, args.output)
    path = os.path.join(args.rundir, "output.dat")
    receivers, times, values = read_traces(path)
    chosen = (parse_selection(args.receivers, len(receivers)) if args.receivers
              else list(range(len(receivers))))
    written = []
    size = (args.width / 100, args.width / 100 * 0.6)

    if chosen:
        labels = [f"#{receivers[r]['number']} ({','.join(map(str, receivers[r]['cell']))}) "
                  f"{receivers[r]['mode']}" for r in chosen]
        fig = Figure(figsize=size, dpi=100)
        ax = fig.add_subplot()
        for r, label in zip(chosen, labels):
            ax.plot(times * 1e9, values[:, r], linewidth=1, label=label)
        ax.set_xlabel("time (ns)")
        ax.set_ylabel("field")
        ax.set_title(f"Receiver traces ({len(chosen)} of {len(receivers)})")
        ax.grid(True, alpha=0.3)
        _legend(ax, len(chosen))
        fig.tight_layout()
        written.append(os.path.join(out, "traces.png"))
        fig.savefig(written[-1])

        if times.size >= 2:
            freqs, mags = spectra(times, values[:, chosen])
            db = to_db(mags)
            fmax = args.fmax * 1e9 if args.fmax else auto_fmax(freqs, db)
            fig = Figure(figsize=size, dpi=100)
            ax = fig.add_subplot()
            for column, label in enumerate(labels):
                ax.plot(freqs * 1e-9, db[:, column], linewidth=1, label=label)
            ax.set_xlim(0, fmax * 1e-9)
            ax.set_xlabel("frequency (GHz)")
            ax.set_ylabel("magnitude (dB, relative to the largest)")
            ax.set_title("Receiver spectra")
            ax.grid(True, alpha=0.3)
            _legend(ax, len(chosen))
            fig.tight_layout()
            written.append(os.path.join(out, "spectra.png"))
            fig.savefig(written[-1])
    else:
        print(f"{path} lists no receivers; no trace plots")

    stimulus_path = os.path.join(args.rundir, "stimulus.out")
    if os.path.isfile(stimulus_path):
        s_times, s_values = read_stimulus(stimulus_path)
        fig = Figure(figsize=(size[0], size[1] * 1.5), dpi=100)
        top, bottom = fig.subplots(2, 1)
        top.plot(s_times * 1e9, s_values, linewidth=1)
        top.set_xlabel("time (ns)")
        top.set_ylabel("stimulus")
        top.set_title("Injected stimulus")
        top.grid(True, alpha=0.3)
        if s_times.size >= 2:
            freqs, mags = spectra(s_times, s_values[:, None])
            db = to_db(mags)
            fmax = args.fmax * 1e9 if args.fmax else auto_fmax(freqs, db)
            bottom.plot(freqs * 1e-9, db[:, 0], linewidth=1)
            bottom.set_xlim(0, fmax * 1e-9)
        bottom.set_xlabel("frequency (GHz)")
        bottom.set_ylabel("magnitude (dB)")
        bottom.grid(True, alpha=0.3)
        fig.tight_layout()
        written.append(os.path.join(out, "stimulus.png"))
        fig.savefig(written[-1])
    else:
        print(f"no {stimulus_path}; no stimulus plot")
    for name in written:
        print(f"wrote {name}")
    return 0
