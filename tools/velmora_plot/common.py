"""Shared pieces: the error type, text tables, output folders, figures, progress bar."""
import os
import sys
import warnings

import matplotlib

matplotlib.use("Agg")

import numpy as np  # noqa: E402
from matplotlib.figure import Figure  # noqa: E402

from .errors import PlotError  # noqa: E402,F401  (raised by every module through here)

C0 = 299792458.0

# Field modes of receivers and snapshots.
MODE_LABELS = ["H_total", "H_x", "H_y", "H_z", "E_x", "E_y", "E_z", "E_total"]


def mode_label(mode):
    if 0 <= mode < len(MODE_LABELS):
        return MODE_LABELS[mode]
    return MODE_LABELS[-1] if mode > 6 else f"mode {mode}"


def require_file(path, what):
    if not os.path.isfile(path):
        raise PlotError(f"{what} {path} does not exist")
    return path


def whole_lines(path, what):
    """The lines of a text file that end with a line end. A run killed while it wrote
    (SIGKILL, a power cut) can leave the last line torn; that line is left out with a
    warning, since only the last line of a file can be torn."""
    try:
        with open(path, encoding="latin-1", newline="") as handle:
            text = handle.read()
    except OSError as error:
        raise PlotError(f"cannot read {what} {path}: {error.strerror or error}") from None
    lines = text.split("\n")
    if lines[-1]:
        print(f"velmora-plot: warning: the last line of {what} {path} is incomplete (the run "
              f"ended while writing it); it is left out", file=sys.stderr)
    return lines[:-1]


def load_table(path, what, columns=None):
    """Reads a whitespace-separated numeric text table ('#' lines are comments) as a
    two-dimensional float array, one row per line; a torn last line is left out."""
    require_file(path, what)
    lines = whole_lines(path, what)
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")  # an empty file is reported below, not as a warning
            table = np.loadtxt(lines, comments="#", ndmin=2, dtype=np.float64)
    except ValueError as error:
        raise PlotError(f"{what} {path} is malformed: {error}") from None
    if table.size == 0:
        raise PlotError(f"{what} {path} holds no values")
    if columns is not None and table.shape[1] != columns:
        raise PlotError(f"{what} {path} is malformed: {table.shape[1]} columns, expected {columns}")
    return table


def output_dir(base, override):
    path = override if override else os.path.join(base, "plots")
    try:
        os.makedirs(path, exist_ok=True)
    except OSError as error:
        raise PlotError(f"cannot create the output folder {path}: {error.strerror or error}") from None
    return path


def image_figure(width_px, aspect, dpi=100):
    """A figure for one field image of height/width ratio `aspect` with a colour bar on
    the right; its pixel size depends only on the width and the aspect."""
    plot_width = 0.72 * width_px
    height_px = int(round(min(max(plot_width * aspect + 110, 240), 2.5 * width_px)))
    fig = Figure(figsize=(width_px / dpi, height_px / dpi), dpi=dpi)
    fig.subplots_adjust(left=0.11, right=0.88, bottom=70 / height_px, top=1 - 45 / height_px)
    return fig


def colour_bar(fig, ax, image, label):
    """A colour bar beside `ax`, as tall as the image."""
    from mpl_toolkits.axes_grid1 import make_axes_locatable

    cax = make_axes_locatable(ax).append_axes("right", size="4%", pad=0.12)
    bar = fig.colorbar(image, cax=cax)
    bar.set_label(label)
    return bar


def symmetric_limit(*frames):
    """Half-width of a colour range symmetric about 0 that holds every value of the
    frames; 1 when they are all zero (the first frame of a run), so that the colour map
    stays defined."""
    peak = max((float(np.max(np.abs(f))) for f in frames if np.size(f)), default=0.0)
    if not np.isfinite(peak):
        raise PlotError("the field holds values that are not finite")
    return peak if peak > 0 else 1.0


def colour_limit(frames, percentile):
    """Half-width of the symmetric colour range for `frames`: the given percentile of the
    magnitudes of their non-zero values, so that a few extreme cells (a source cell, the
    static field left at the ends of a source) do not wash out the waves; 100 takes the
    largest magnitude. Values beyond the range show in the end colours."""
    if percentile >= 100:
        return symmetric_limit(*frames)
    magnitudes = np.concatenate([np.abs(f[f != 0]).ravel() for f in frames])
    if not np.all(np.isfinite(magnitudes)):
        raise PlotError("the field holds values that are not finite")
    if magnitudes.size == 0:
        return 1.0
    limit = float(np.percentile(magnitudes, percentile))
    return limit if limit > 0 else symmetric_limit(*frames)


def save_gif(png_paths, gif_path, fps):
    """Joins equally sized PNG frames into a looping animated GIF."""
    from PIL import Image

    frames = []
    for path in png_paths:
        with Image.open(path) as image:
            frames.append(image.convert("RGB"))
    if not frames:
        return None
    frames[0].save(gif_path, save_all=True, append_images=frames[1:],
                   duration=max(1, int(round(1000.0 / fps))), loop=0, optimize=False)
    return gif_path


class Progress:
    """A progress bar on the error stream: label, bar, count. Quiet for a single item."""

    def __init__(self, label, total, enabled=True, stream=None):
        self.label = label
        self.total = total
        self.done = 0
        self.stream = stream if stream is not None else sys.stderr
        self.enabled = enabled and total > 1
        # On a terminal the bar redraws itself; in a log only the finished bar is written.
        self.live = self.enabled and hasattr(self.stream, "isatty") and self.stream.isatty()
        self._shown = -1
        self._draw()

    def _draw(self, final=False):
        if not (self.live or (self.enabled and final)):
            return
        permille = self.done * 1000 // self.total if self.total else 1000
        if permille == self._shown:
            return
        self._shown = permille
        width = 30
        filled = width * self.done // self.total if self.total else width
        self.stream.write(f"\r{self.label} [{'#' * filled}{'.' * (width - filled)}] "
                          f"{self.done}/{self.total}")
        self.stream.flush()

    def step(self):
        self.done += 1
        self._draw()

    def close(self):
        if self.enabled:
            if not self.live:
                self._draw(final=True)
            self.stream.write("\n")
            self.stream.flush()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
