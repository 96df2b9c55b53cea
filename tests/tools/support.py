"""Small run directories written exactly in velmora's and quillet1's file formats, and a
way to run velmora-plot in this process."""
import contextlib
import io
import os
import shutil
import sys
import tempfile
import unittest

import numpy as np

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TOOL = os.path.join(ROOT, "tools", "velmora-plot")
sys.path.insert(0, os.path.join(ROOT, "tools"))

from velmora_plot import cli  # noqa: E402

CONFIG_DEFAULTS = dict(maxMemory=100000000, maxConductivity=100.0, maxStretching=1.0,
                       stretchingExponent=2, simulationLength=1e-9, nx=12, ny=10, nz=8,
                       dx=0.01, dy=0.01, dz=0.01, dt=-0.9, receiverDivider=1,
                       snapshotDivider=5, snapshotPlane=3, snapshotPosition=4, snapshotMode=6,
                       pmlLayers=4)


def config_text(**values):
    """A format-3 configuration file with comments, an indented comment and text after
    the fields, as users write them."""
    v = dict(CONFIG_DEFAULTS, **values)
    return f"""# test scene
3
{v['maxMemory']}
{v['maxConductivity']}   # S/m at the outer edge
{v['maxStretching']}
{v['stretchingExponent']}
    # indented comment line
{v['simulationLength']:g}

{v['nx']} {v['ny']} {v['nz']}
{v['dx']:g} {v['dy']:g} {v['dz']:g}
{v['dt']:g}
{v['receiverDivider']} receiver divider
{v['snapshotDivider']} {v['snapshotPlane']} {v['snapshotPosition']} {v['snapshotMode']}
{v['pmlLayers']}
1
4.0 0.01
1
0 0 0 3 3 3 2
1
6 5 4 6 5 4 1
2 1.0 0.0 1e-10 0 2
1
8 5 4 10 5 4 6 1
"""


def write_config(rundir, **values):
    with open(os.path.join(rundir, "sim.cfg"), "w") as out:
        out.write(config_text(**values))


def write_snapshot(rundir, number, values):
    """pic_NNNNN.dat: one line per row, every value as '%8.6e ', no header."""
    with open(os.path.join(rundir, f"pic_{number:05d}.dat"), "w") as out:
        for row in np.atleast_2d(values):
            out.write("".join("%8.6e " % v for v in row) + "\n")


def wave(rows, cols, phase, amplitude=1.0):
    """A field pattern with positive and negative values."""
    r, c = np.mgrid[0:rows, 0:cols]
    return amplitude * np.sin(0.7 * c + phase) * np.cos(0.5 * r)


MODE_TEXT = ["H_total", "H_x", "H_y", "H_z", "E_x", "E_y", "E_z", "E_total"]


def write_output(rundir, receivers, times_ns, values, cell=(0.01, 0.01, 0.01)):
    """output.dat: the header lines, then '%12.6e' time and ' %12.6e' per receiver."""
    with open(os.path.join(rundir, "output.dat"), "w") as out:
        out.write("# Output at the following positions\n")
        for r, (x, y, z, mode) in enumerate(receivers):
            out.write("# Receiver %d at %.4gm (%d) %.4gm (%d) %.4gm (%d) Mode: %s\n"
                      % (r, x * cell[0], x, y * cell[1], y, z * cell[2], z, MODE_TEXT[mode]))
        for n, t in enumerate(times_ns):
            out.write("%12.6e" % t + "".join(" %12.6e" % v for v in values[n]) + "\n")


def write_stimulus(rundir, times_ns, values):
    with open(os.path.join(rundir, "stimulus.out"), "w") as out:
        for t, v in zip(times_ns, values):
            out.write("%e %e\n" % (t, v))


def write_bob_frames(directory, fields, dt, cell=(0.001, 0.001, 0.001), iterations=None):
    """quillet1's output for fields[f][i][j][k] (extents nx+1, ny+1, nz): c_NNNNNN.bob with
    x fastest, each byte the truncation of 127/norm * value + 127, and Quillet1c.viz."""
    iterations = iterations if iterations is not None else [5 * f for f in range(len(fields))]
    with open(os.path.join(directory, "Quillet1c.viz"), "w") as viz:
        viz.write("#Viz V1.0\ntime: %g %g\ncolor: vorelGbry.cmap\n\n" % (0.0, dt))
        for iteration, ez in zip(iterations, fields):
            sx, sy, nz = ez.shape
            low, high = float(ez.min()), float(ez.max())
            norm = abs(high) if abs(low) < abs(high) else abs(low)
            norm = norm if norm != 0.0 else 2.0 ** -52
            data = np.trunc(127.0 / norm * ez + 127.0).astype(np.int64) & 0xFF
            name = "c_%06d.bob" % iteration
            data.transpose(2, 1, 0).astype(np.uint8).tofile(os.path.join(directory, name))
            viz.write("%dx%dx%d %s\n" % (sx, sy, nz, name))
            viz.write("bbox: 0.0 0.0 0.0 %g %g %g %g %g\n"
                      % ((sx - 1) * cell[0], (sy - 1) * cell[1], nz * cell[2], low, high))


def run_tool(*argv):
    """Runs velmora-plot in this process: (exit code, standard output, error stream)."""
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        try:
            code = cli.main([str(a) for a in argv])
        except SystemExit as stop:  # argparse
            code = stop.code
    return code, out.getvalue(), err.getvalue()


class RunDirCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="velmora-plot-test-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def run_ok(self, *argv):
        code, out, err = run_tool(*argv)
        self.assertEqual(code, 0, f"velmora-plot {argv} failed: {err}")
        return out, err

    def assertVaried(self, image):
        """The picture is not one flat colour and shows the field in colour."""
        rgb = np.asarray(image.convert("RGB"), dtype=np.int32)
        packed = (rgb[..., 0] << 16) | (rgb[..., 1] << 8) | rgb[..., 2]
        self.assertGreater(np.unique(packed).size, 20)
