"""The snapshot series pic_NNNNN.dat of a run directory: plane geometry, step numbers,
loading, and the PNG frames with their animated GIF."""
import os
import re
import sys

import numpy as np
from matplotlib.collections import LineCollection
from matplotlib.patches import Rectangle

from .common import (PlotError, Progress, colour_bar, colour_limit, image_figure, load_table, mode_label, output_dir,
                     save_gif)
from .runconfig import run_config, snapshot_step, time_step

_PIC = re.compile(r"^pic_(\d{5,})\.dat$")


def list_snapshots(rundir):
    """(number, path) of every pic_NNNNN.dat in the folder, by number."""
    try:
        names = os.listdir(rundir)
    except OSError as error:
        raise PlotError(f"cannot read the run directory {rundir}: {error.strerror or error}") from None
    found = sorted((int(m.group(1)), os.path.join(rundir, name))
                   for name in names for m in [_PIC.match(name)] if m)
    if not found:
        raise PlotError(f"no snapshot files pic_*.dat in {rundir}")
    return found


def current_run_snapshots(rundir, config, found, warn=None):
    """The files of `found` that the run of `config` writes. A file whose number the run
    never writes is left from an earlier run in the same folder (velmora replaces the
    files it writes and leaves the others); those are named in one warning and left out."""
    current = [(number, path) for number, path in found if config.writes_snapshot(number)]
    stale = [path for number, path in found if not config.writes_snapshot(number)]
    if stale:
        names = [os.path.basename(p) for p in stale]
        shown = ", ".join(names) if len(names) <= 3 else f"{names[0]} ... {names[-1]}"
        message = (f"velmora-plot: warning: ignoring {len(stale)} snapshot file"
                   f"{'s' if len(stale) != 1 else ''} in {rundir} that the run of "
                   f"{os.path.basename(config.path)} ({config.stepCount} steps, snapshot every "
                   f"{config.snapshotDivider}, numbered by step / {config.receiverDivider}) does "
                   f"not write, left by an earlier run: {shown}")
        (warn or _warn)(message)
    if not current:
        raise PlotError(f"none of the snapshot files pic_*.dat in {rundir} belongs to the run "
                        f"of {config.path}")
    return current


def _warn(message):
    print(message, file=sys.stderr)


class Plane:
    """Where the values of a snapshot file lie: the axes of its rows and columns, the
    index of the first row and column (-pmlLayers for a plane of constant x, which
    covers the absorbing layers), their counts and cell sizes, and the fixed axis."""

    def __init__(self, config):
        c, L = config, config.pmlLayers
        axes = {"x": (c.nx, c.dx), "y": (c.ny, c.dy), "z": (c.nz, c.dz)}
        if c.snapshotPlane == 1:
            self.fixed, self.col_axis, self.row_axis, first = "x", "y", "z", -L
        elif c.snapshotPlane == 2:
            self.fixed, self.col_axis, self.row_axis, first = "y", "x", "z", 0
        else:
            self.fixed, self.col_axis, self.row_axis, first = "z", "x", "y", 0
        self.col_first = self.row_first = first
        self.cols = axes[self.col_axis][0] - 2 * first
        self.rows = axes[self.row_axis][0] - 2 * first
        self.col_size = axes[self.col_axis][1]
        self.row_size = axes[self.row_axis][1]
        self.position = c.snapshotPosition
        self.position_m = c.snapshotPosition * axes[self.fixed][1]
        self.sim_cols = axes[self.col_axis][0]
        self.sim_rows = axes[self.row_axis][0]
        self.covers_layers = first < 0

    @property
    def shape(self):
        return (self.rows, self.cols)

    def extent(self):
        """Image extent in metres: cell j spans [j*d, (j+1)*d]."""
        return [self.col_first * self.col_size, (self.col_first + self.cols) * self.col_size,
                self.row_first * self.row_size, (self.row_first + self.rows) * self.row_size]

    def material_map(self, config):
        """The material index of every value of the plane [row][column], painted from the
        material boxes in file order (a later box wins); cells of the absorbing layers
        carry the material of the nearest cell of the simulation space."""
        extent = {"x": config.nx, "y": config.ny, "z": config.nz}
        cols = np.clip(np.arange(self.cols) + self.col_first, 0, extent[self.col_axis] - 1)
        rows = np.clip(np.arange(self.rows) + self.row_first, 0, extent[self.row_axis] - 1)
        fixed = min(max(self.position, 0), extent[self.fixed] - 1)
        index = np.zeros(self.shape, dtype=np.int64)
        for box in config.materialBoxes:
            low = dict(zip("xyz", box[0:3]))
            high = dict(zip("xyz", box[3:6]))
            if not low[self.fixed] <= fixed <= high[self.fixed]:
                continue
            in_rows = (rows >= low[self.row_axis]) & (rows <= high[self.row_axis])
            in_cols = (cols >= low[self.col_axis]) & (cols <= high[self.col_axis])
            index[np.ix_(in_rows, in_cols)] = box[6]
        return index

    def material_edges(self, index):
        """Line segments (metres) along the cell edges where the material changes:
        (segments next to a perfect conductor, other segments)."""
        conductor, other = [], []
        x0, y0 = self.col_first * self.col_size, self.row_first * self.row_size
        dc, dr = self.col_size, self.row_size
        rows, cols = np.nonzero(index[:, 1:] != index[:, :-1])
        for r, c in zip(rows, cols):
            x = x0 + (c + 1) * dc
            seg = ((x, y0 + r * dr), (x, y0 + (r + 1) * dr))
            (conductor if 1 in (index[r, c], index[r, c + 1]) else other).append(seg)
        rows, cols = np.nonzero(index[1:, :] != index[:-1, :])
        for r, c in zip(rows, cols):
            y = y0 + (r + 1) * dr
            seg = ((x0 + c * dc, y), (x0 + (c + 1) * dc, y))
            (conductor if 1 in (index[r, c], index[r + 1, c]) else other).append(seg)
        return conductor, other

    def aspect(self):
        return (self.rows * self.row_size) / (self.cols * self.col_size)


def load_snapshot(path, plane):
    values = load_table(path, "snapshot file")
    if values.shape != plane.shape:
        raise PlotError(f"snapshot file {path} is malformed: {values.shape[0]} rows of "
                        f"{values.shape[1]} values, but the plane of constant {plane.fixed} "
                        f"has {plane.rows} rows of {plane.cols} values")
    return values


class Series:
    """A run directory's snapshots with their steps and times."""

    def __init__(self, rundir, config_name="sim.cfg"):
        self.rundir = rundir
        self.config = run_config(rundir, config_name)
        self.plane = Plane(self.config)
        self.dt = time_step(self.config, rundir)
        self.files = current_run_snapshots(rundir, self.config, list_snapshots(rundir))

    def step(self, number):
        c = self.config
        return snapshot_step(number, c.receiverDivider, c.snapshotDivider)

    def time(self, number):
        return self.step(number) * self.dt

    def load_all(self, quiet=False):
        frames = []
        with Progress("reading snapshots", len(self.files), not quiet) as progress:
            for _, path in self.files:
                frames.append(load_snapshot(path, self.plane))
                progress.step()
        return frames


def render(args):
    series = Series(args.rundir, args.config)
    out = output_dir(args.rundir, args.output)
    plane, config = series.plane, series.config
    frames = series.load_all(args.quiet)
    label = mode_label(config.snapshotMode)
    if args.limit is not None:
        global_limit = args.limit
    else:
        global_limit = colour_limit(frames, args.percentile)

    fig = image_figure(args.width, plane.aspect())
    ax = fig.add_subplot()
    image = ax.imshow(frames[0], origin="lower", extent=plane.extent(), cmap=args.cmap,
                      vmin=-global_limit, vmax=global_limit, interpolation="nearest")
    ax.set_aspect("equal")
    ax.set_xlabel(f"{plane.col_axis} (m)")
    ax.set_ylabel(f"{plane.row_axis} (m)")
    if not args.no_outlines:
        # material boundaries in the plane: next to a perfect conductor solid, else dotted
        conductor, other = plane.material_edges(plane.material_map(config))
        for segments, style in ((conductor, "-"), (other, ":")):
            if segments:
                ax.add_collection(LineCollection(segments, colors="0.15", linewidths=0.9,
                                                 linestyles=style))
    if plane.covers_layers and config.pmlLayers > 0:
        ax.add_patch(Rectangle((0, 0), plane.sim_cols * plane.col_size,
                               plane.sim_rows * plane.row_size, fill=False,
                               linestyle="--", linewidth=0.8, edgecolor="0.3"))
    colour_bar(fig, ax, image, label)
    title = ax.set_title("")

    pngs = []
    with Progress("rendering snapshots", len(frames), not args.quiet) as progress:
        for (number, path), values in zip(series.files, frames):
            image.set_data(values)
            if args.per_frame:
                limit = args.limit if args.limit is not None else colour_limit([values], args.percentile)
                image.set_clim(-limit, limit)
            title.set_text(f"{label}, {plane.fixed} = {plane.position_m:.4g} m — "
                           f"step {series.step(number)}, t = {series.time(number) * 1e9:.4g} ns")
            png = os.path.join(out, os.path.basename(path)[:-4] + ".png")
            fig.savefig(png)
            pngs.append(png)
            progress.step()
    written = len(pngs)
    if not args.no_gif:
        gif = save_gif(pngs, os.path.join(out, "snapshots.gif"), args.fps)
        print(f"wrote {written} PNG files and {gif}")
    else:
        print(f"wrote {written} PNG files to {out}")
    return 0
