"""Reading sim.cfg, the time step of a run and the step of a snapshot number."""
import math
import os
import unittest

import numpy as np

from support import RunDirCase, write_config, write_output, write_stimulus, config_text
from velmora_plot.common import PlotError
from velmora_plot.runconfig import read_config, scan_fields, time_step
from velmora_plot.snapshots import Plane, snapshot_step


class ConfigFile(RunDirCase):
    def test_value_lines_in_order_past_comments_blank_lines_and_trailing_text(self):
        write_config(self.dir, nx=21, ny=22, nz=23, dx=0.004, dy=0.005, dz=0.006,
                     receiverDivider=3, snapshotDivider=6, snapshotPlane=1,
                     snapshotPosition=7, snapshotMode=4, pmlLayers=5)
        c = read_config(self.path("sim.cfg"))
        self.assertEqual((c.nx, c.ny, c.nz), (21, 22, 23))
        self.assertEqual((c.dx, c.dy, c.dz), (0.004, 0.005, 0.006))
        self.assertEqual((c.receiverDivider, c.snapshotDivider), (3, 6))
        self.assertEqual((c.snapshotPlane, c.snapshotPosition, c.snapshotMode), (1, 7, 4))
        self.assertEqual(c.pmlLayers, 5)
        self.assertEqual(c.materials, [(4.0, 0.01)])
        self.assertEqual(c.materialBoxes, [(0, 0, 0, 3, 3, 3, 2)])
        self.assertEqual(c.stimulus, (2, 1.0, 0.0, 1e-10, 0.0, 2))
        self.assertEqual(c.receiverBoxes, [(8, 5, 4, 10, 5, 4, 6, 1)])

    def test_fields_are_read_as_scanf_reads_them(self):
        cases = [("10 20 30", "ddd", [10, 20, 30]),
                 ("  -7 apples", "d", [-7]),
                 ("1e-9", "f", [1e-9]),
                 (".5 2. -3E2", "fff", [0.5, 2.0, -300.0]),
                 ("10abc 20", "dd", None),       # the second field does not parse
                 ("4", "dd", None),              # a field is missing
                 ("x 4", "d", None)]
        for text, kinds, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(scan_fields(text, kinds), expected)

    def test_malformed_files_name_the_line_or_the_missing_value(self):
        good = config_text().split("\n")
        cases = {
            "format 2": (["2" if line == "3" else line for line in good], "format 2"),
            "short cell line": ([("12 10" if line == "12 10 8" else line) for line in good],
                                "nx ny nz"),
            "file ends early": (good[:12], "ends before"),
        }
        for name, (lines, words) in cases.items():
            with self.subTest(name):
                with open(self.path("sim.cfg"), "w") as out:
                    out.write("\n".join(lines))
                with self.assertRaises(PlotError) as caught:
                    read_config(self.path("sim.cfg"))
                self.assertIn(words, str(caught.exception))
                self.assertIn("sim.cfg", str(caught.exception))


class TimeStep(RunDirCase):
    def test_positive_dt_is_taken_as_written(self):
        write_config(self.dir, dt=2e-12)
        self.assertEqual(time_step(read_config(self.path("sim.cfg")), self.dir), 2e-12)

    def test_negative_dt_comes_from_the_stimulus_times(self):
        write_config(self.dir, dt=-0.5)
        dt = np.float32(1.5e-11)
        times = [float(np.float32(n * dt)) * 1e9 for n in range(40)]
        write_stimulus(self.dir, times, np.zeros(40))
        self.assertAlmostEqual(time_step(read_config(self.path("sim.cfg")), self.dir) / dt,
                               1.0, places=6)

    def test_negative_dt_from_output_dat_counts_receiver_divider_steps_per_record(self):
        write_config(self.dir, dt=-0.5, receiverDivider=4)
        dt = 1.5e-11
        write_output(self.dir, [(1, 1, 1, 6)], [n * 4 * dt * 1e9 for n in range(10)],
                     np.zeros((10, 1)))
        self.assertAlmostEqual(time_step(read_config(self.path("sim.cfg")), self.dir) / dt,
                               1.0, places=6)

    def test_without_time_files_negative_dt_is_a_fraction_of_the_courant_limit(self):
        write_config(self.dir, dt=-0.5, dx=0.01, dy=0.02, dz=0.005)
        limit = 1 / (299792458 * math.sqrt(1 / 0.01 ** 2 + 1 / 0.02 ** 2 + 1 / 0.005 ** 2))
        self.assertAlmostEqual(time_step(read_config(self.path("sim.cfg")), self.dir)
                               / (0.5 * limit), 1.0, places=6)


class SnapshotNumbers(RunDirCase):
    def test_step_of_a_file_number(self):
        # (number, receiverDivider, snapshotDivider, step)
        cases = [(0, 1, 10, 0), (30, 1, 10, 30), (3, 10, 10, 30), (2, 10, 20, 20), (4, 10, 20, 40),
                 (7, 5, 5, 35), (1, 10, 15, 15), (3, 10, 15, 30), (4, 10, 15, 45),
                 (100000, 1, 1, 100000)]
        for number, rd, sd, step in cases:
            with self.subTest(number=number, rd=rd, sd=sd):
                self.assertEqual(snapshot_step(number, rd, sd), step)
                self.assertEqual(step // rd, number)  # the number velmora gives that step


    def test_step_count_and_the_numbers_a_run_writes(self):
        # dt 1e-11 over 1e-9 s: the single-precision quotient is just below 100, so 100 steps
        config = read_config_text(self, simulationLength=1e-9, dt=1e-11, receiverDivider=10,
                                  snapshotDivider=20)
        self.assertEqual(config.stepCount, 100)
        written = [n for n in range(40) if config.writes_snapshot(n)]
        self.assertEqual(written, [0, 2, 4, 6, 8])  # steps 0, 20, ..., 80 numbered step / 10
        # a negative dt is a fraction of the single-precision Courant limit
        config = read_config_text(self, simulationLength=1e-9, dt=-0.5, dx=0.01, dy=0.01, dz=0.01)
        dt = float(np.float32(0.5 * config.courantLimit))
        self.assertEqual(config.finalDt, dt)
        self.assertEqual(config.stepCount, int(float(np.float32(1e-9)) / dt + 1.0))
        # snapshotDivider below receiverDivider: several steps share a number
        config = read_config_text(self, simulationLength=1e-9, dt=1e-11, receiverDivider=10,
                                  snapshotDivider=5)
        self.assertEqual([n for n in range(12) if config.writes_snapshot(n)], list(range(10)))


def read_config_text(case, **values):
    write_config(case.dir, **values)
    return read_config(case.path("sim.cfg"))


class PlaneGeometry(RunDirCase):
    def test_rows_columns_and_extent_of_each_plane(self):
        # plane: (rows, cols, extent in metres); nx 12, ny 10, nz 8, cells 0.01, 0.02, 0.03
        cases = {1: ((8 + 8, 10 + 8), [-0.08, 0.28, -0.12, 0.36]),
                 2: ((8, 12), [0.0, 0.12, 0.0, 0.24]),
                 3: ((10, 12), [0.0, 0.12, 0.0, 0.20])}
        for plane, (shape, extent) in cases.items():
            with self.subTest(plane=plane):
                write_config(self.dir, snapshotPlane=plane, snapshotPosition=2, pmlLayers=4,
                             dx=0.01, dy=0.02, dz=0.03)
                geometry = Plane(read_config(self.path("sim.cfg")))
                self.assertEqual(geometry.shape, shape)
                np.testing.assert_allclose(geometry.extent(), extent, atol=1e-12)

    def test_material_map_paints_boxes_in_order_and_carries_them_into_the_layers(self):
        # the sim.cfg of the tests: box 0 0 0 3 3 3 of material 2; add a wall of
        # material 2 at x = 6..7 with a doorway (material 0) at y = 4..5 painted after it
        write_config(self.dir, snapshotPlane=1, snapshotPosition=6, pmlLayers=2)
        config = read_config(self.path("sim.cfg"))
        config.materialBoxes += [(6, 0, 0, 7, 9, 7, 2), (6, 4, 2, 7, 5, 7, 0),
                                 (0, 0, 0, 11, 9, 0, 1)]
        plane = Plane(config)
        index = plane.material_map(config)  # rows z = -2 .. 9, columns y = -2 .. 11
        self.assertEqual(index.shape, (12, 14))
        self.assertEqual(index[2 + 3, 2 + 0], 2)      # the wall
        self.assertEqual(index[2 + 3, 2 + 4], 0)      # the doorway cut into it
        self.assertEqual(index[2 + 1, 2 + 4], 2)      # below the doorway
        self.assertEqual(index[2 + 0, 2 + 4], 1)      # the conducting floor, last box
        self.assertTrue(np.all(index[0:2, :] == 1))   # floor continued into the layers
        self.assertEqual(index[5, 0], 2)              # wall continued into the layers at y < 0
        conductor, other = plane.material_edges(index)
        # a side of the doorway is a vertical edge of 8 cells (z = 2..7 and the two
        # layer rows above, which carry the top cells on); the floor's top edge runs
        # 14 cells
        self.assertEqual(sum(1 for s in other if s[0][0] == s[1][0] and
                             np.isclose(s[0][0], 0.04)), 8)
        self.assertEqual(sum(1 for s in conductor if s[0][1] == s[1][1]), 14)


if __name__ == "__main__":
    unittest.main()
