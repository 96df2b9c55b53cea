"""Command line of velmora-plot."""
import argparse
import sys

from .errors import PlotError

DESCRIPTION = """Pictures, animations and VTK files from velmora run directories and
quillet1 volume frames. Output goes into the folder plots/ of the input folder unless
-o is given."""


def _common(parser, frames=True):
    parser.add_argument("-o", "--output", metavar="DIR",
                        help="folder for the files written (default: plots/ in the input folder)")
    parser.add_argument("-q", "--quiet", action="store_true",
                        help="no progress bar on the error stream")
    if frames:
        parser.add_argument("--per-frame", action="store_true",
                            help="scale the colours of every frame on its own "
                                 "(default: one range for the whole series)")
        parser.add_argument("--limit", type=float, metavar="V",
                            help="fixed colour range -V to +V")
        parser.add_argument("--percentile", type=float, default=99.0, metavar="P",
                            help="colour range from the P-th percentile of the field "
                                 "magnitudes, so that a few extreme cells such as source "
                                 "cells do not wash out the waves; 100 takes the largest "
                                 "(default: 99)")
        parser.add_argument("--cmap", default="RdBu_r",
                            help="diverging Matplotlib colour map (default: RdBu_r)")
        parser.add_argument("--fps", type=float, default=10.0,
                            help="frames per second of the animated GIF (default: 10)")
        parser.add_argument("--no-gif", action="store_true", help="PNG files only")
    parser.add_argument("--width", type=int, default=800, metavar="PIXELS",
                        help="width of the pictures in pixels (default: 800)")


def build_parser():
    parser = argparse.ArgumentParser(prog="velmora-plot", description=DESCRIPTION)
    commands = parser.add_subparsers(dest="command", metavar="COMMAND", required=True)

    snap = commands.add_parser(
        "snapshots", help="PNG per snapshot file pic_*.dat and an animated GIF",
        description="Renders every pic_*.dat of RUNDIR as a PNG (axes in metres, a "
                    "diverging colour map symmetric about 0, step and time in the title) "
                    "and joins them into plots/snapshots.gif. Plane, cell sizes, layers, "
                    "dividers and dt come from RUNDIR/sim.cfg; a negative dt is taken from "
                    "the time column of stimulus.out or output.dat.")
    snap.add_argument("rundir", metavar="RUNDIR", help="velmora run directory")
    snap.add_argument("--config", default="sim.cfg",
                      help="name of the configuration file in RUNDIR (default: sim.cfg)")
    snap.add_argument("--no-outlines", action="store_true",
                      help="do not draw the material boundaries in the plane (next to "
                           "a perfect conductor solid, others dotted)")
    _common(snap)

    traces = commands.add_parser(
        "traces", help="receiver traces of output.dat and their spectra; stimulus.out",
        description="Plots the receiver traces of RUNDIR/output.dat against time in ns "
                    "(plots/traces.png, labelled with cell and mode from its header), their "
                    "spectra in dB against GHz (plots/spectra.png) and the injected stimulus "
                    "of stimulus.out with its spectrum (plots/stimulus.png).")
    traces.add_argument("rundir", metavar="RUNDIR", help="velmora run directory")
    traces.add_argument("--receivers", metavar="LIST",
                        help="receivers to plot, by number: e.g. 0,2,5-7 (default: all)")
    traces.add_argument("--fmax", type=float, metavar="GHZ",
                        help="highest frequency of the spectra (default: where the spectra "
                             "have fallen 60 dB below their peak)")
    _common(traces, frames=False)

    bob = commands.add_parser(
        "bob", help="slices of quillet1's volume frames and an animated GIF",
        description="Reads DIR/Quillet1c.viz and the brick-of-bytes frames it lists, and "
                    "renders one plane of each frame as a PNG (plots/c_NNNNNN.png) and "
                    "plots/bob.gif. The bytes are turned back into field values with each "
                    "frame's range from the index file.")
    bob.add_argument("dir", metavar="DIR", help="folder with Quillet1c.viz and the .bob files")
    bob.add_argument("--plane", choices=["x", "y", "z"], default="z",
                     help="axis held constant in the slice (default: z)")
    bob.add_argument("--position", type=int, metavar="INDEX",
                     help="sample index of the slice along that axis (default: the middle)")
    _common(bob)

    vtk = commands.add_parser(
        "vtk", help="snapshot series as VTK image files and a ParaView .pvd",
        description="Writes every pic_*.dat of the run in RUNDIR as a VTK XML image file "
                    "(.vti, binary float32 values in an appended section, points at cell "
                    "index x cell size in metres) and plots/snapshots.pvd, the time series "
                    "(times in seconds) for ParaView.")
    vtk.add_argument("rundir", metavar="RUNDIR", help="velmora run directory")
    vtk.add_argument("--config", default="sim.cfg",
                     help="name of the configuration file in RUNDIR (default: sim.cfg)")
    vtk.add_argument("-o", "--output", metavar="DIR",
                     help="folder for the files written (default: plots/ in RUNDIR)")
    vtk.add_argument("--ascii", action="store_true",
                     help="write the values as ASCII text (larger, readable by any XML parser)")
    vtk.add_argument("-q", "--quiet", action="store_true", help="no progress bar")

    geometry = commands.add_parser(
        "geometry", help="slices of the geometry written by velmora --check",
        description="Draws the planes z, y and x = const through the first transmitter cell "
                    "(or --cell) from RUNDIR/geometry-materials.vti and geometry-cells.vti, "
                    "which velmora --check RUNDIR writes: the material of every cell, the "
                    "transmitter cells as red triangles and the receiver cells as blue dots, "
                    "into plots/geometry.png.")
    geometry.add_argument("rundir", metavar="RUNDIR", help="velmora run directory")
    geometry.add_argument("--cell", metavar="I,J,K",
                          help="cell the three planes pass through (default: the first transmitter cell)")
    geometry.add_argument("-o", "--output", metavar="DIR",
                          help="folder for the picture (default: plots/ in RUNDIR)")
    geometry.add_argument("--width", type=int, default=1200, metavar="PIXELS",
                          help="width of the picture in pixels (default: 1200)")

    export = commands.add_parser(
        "export", help="traces, stimulus and snapshot series as one NumPy .npz or HDF5 file",
        description="Collects the results of the run in RUNDIR into one file: receiver "
                    "traces with their time axis, receiver cells, positions and modes "
                    "(output.dat), the stimulus (stimulus.out) and the snapshot series as one "
                    "array [time][row][column] with its axes (pic_*.dat). Times are in "
                    "seconds, positions in metres. Datasets are named group/name, the same "
                    "in both formats (e.g. traces/values).")
    export.add_argument("rundir", metavar="RUNDIR", help="velmora run directory")
    export.add_argument("--config", default="sim.cfg",
                        help="name of the configuration file in RUNDIR (default: sim.cfg)")
    export.add_argument("--format", choices=["npz", "hdf5"],
                        help="file format (default: from the extension of -o, .h5 or .hdf5 "
                             "for HDF5; else npz)")
    export.add_argument("-o", "--output", metavar="FILE",
                        help="file to write (default: plots/results.npz or plots/results.h5 "
                             "in RUNDIR)")
    export.add_argument("-q", "--quiet", action="store_true", help="no progress bar")
    return parser


def main(argv=None):
    args = build_parser().parse_args(argv)
    if getattr(args, "width", 800) < 100:
        print("velmora-plot: error: --width must be at least 100 pixels", file=sys.stderr)
        return 2
    if getattr(args, "limit", None) is not None and not args.limit > 0:
        print("velmora-plot: error: --limit must be positive", file=sys.stderr)
        return 2
    if not 0 < getattr(args, "percentile", 50.0) <= 100:
        print("velmora-plot: error: --percentile must lie above 0 and at most 100", file=sys.stderr)
        return 2
    if getattr(args, "fps", 1.0) <= 0:
        print("velmora-plot: error: --fps must be positive", file=sys.stderr)
        return 2
    try:
        if args.command == "snapshots":
            from .snapshots import render
        elif args.command == "traces":
            from .traces import render
        elif args.command == "bob":
            from .bob import render
        elif args.command == "export":
            from .export import render
        elif args.command == "geometry":
            from .geometry import render
        else:
            from .vtk import render
        return render(args)
    except PlotError as error:
        print(f"velmora-plot {args.command}: error: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("\nvelmora-plot: interrupted", file=sys.stderr)
        return 130
