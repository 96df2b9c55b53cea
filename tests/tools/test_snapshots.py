"""velmora-plot snapshots: PNG frames and the animated GIF."""
import os
import unittest

import numpy as np
from PIL import Image

from support import RunDirCase, run_tool, wave, write_config, write_snapshot, write_stimulus


def strong_colour_pixels(path):
    """Pixels far from white and grey: the saturated reds and blues of the colour map."""
    rgb = np.asarray(Image.open(path).convert("RGB"), dtype=np.int32)
    return int(np.count_nonzero(rgb.max(axis=2) - rgb.min(axis=2) > 120))


class Snapshots(RunDirCase):
    def make_series(self, numbers, shape, amplitudes=None, **config):
        write_config(self.dir, **config)
        amplitudes = amplitudes or [1.0] * len(numbers)
        for index, (number, amplitude) in enumerate(zip(numbers, amplitudes)):
            write_snapshot(self.dir, number, wave(*shape, 0.6 * index, amplitude))

    def test_one_png_per_file_and_a_gif_with_every_frame(self):
        # plane 3 of a 12 x 10 interior: 10 rows of 12 values
        self.make_series([0, 5, 10, 15], (10, 12), snapshotPlane=3, dt=1e-11)
        out, _ = self.run_ok("snapshots", self.dir, "--quiet")
        plots = self.path("plots")
        pngs = sorted(f for f in os.listdir(plots) if f.endswith(".png"))
        self.assertEqual(pngs, ["pic_00000.png", "pic_00005.png", "pic_00010.png",
                                "pic_00015.png"])
        sizes = set()
        for name in pngs:
            with Image.open(os.path.join(plots, name)) as image:
                sizes.add(image.size)
                self.assertVaried(image)
        self.assertEqual(len(sizes), 1)
        width, height = sizes.pop()
        self.assertEqual(width, 800)
        with Image.open(os.path.join(plots, "snapshots.gif")) as gif:
            self.assertEqual(gif.n_frames, 4)
            self.assertEqual(gif.size, (width, height))
        self.assertIn("snapshots.gif", out)

    def test_frames_left_by_an_earlier_longer_run_are_left_out_with_a_warning(self):
        # this run: 1e-9 s at dt 1e-11 is 100 steps, a snapshot every 10 steps numbered
        # step / 5: files 0, 2, ..., 18. An earlier run wrote every number up to 45.
        write_config(self.dir, simulationLength=1e-9, dt=1e-11, receiverDivider=5,
                     snapshotDivider=10, snapshotPlane=3)
        for number in range(46):
            write_snapshot(self.dir, number, wave(10, 12, 0.1 * number))
        out, err = self.run_ok("snapshots", self.dir, "--quiet", "--no-gif")
        pngs = sorted(f for f in os.listdir(self.path("plots")) if f.endswith(".png"))
        self.assertEqual(pngs, [f"pic_{n:05d}.png" for n in range(0, 19, 2)])
        self.assertIn("wrote 10 PNG files", out)
        self.assertIn("warning: ignoring 36 snapshot files", err)
        self.assertIn("pic_00001.dat ... pic_00045.dat", err)
        self.assertIn("100 steps", err)

    def test_only_frames_of_another_run_is_an_error(self):
        write_config(self.dir, simulationLength=1e-9, dt=1e-11, receiverDivider=5,
                     snapshotDivider=10, snapshotPlane=3)
        write_snapshot(self.dir, 21, wave(10, 12, 0.0))
        code, _, err = run_tool("snapshots", self.dir, "--quiet")
        self.assertEqual(code, 1)
        self.assertIn("warning: ignoring 1 snapshot file ", err)
        self.assertIn("none of the snapshot files", err)

    def test_plane_of_constant_x_includes_the_layers(self):
        # ny 10, nz 8, 3 layers: 14 rows of 16 values
        self.make_series([0, 1, 2], (14, 16), snapshotPlane=1, snapshotPosition=3,
                         pmlLayers=3, receiverDivider=5, snapshotDivider=5)
        self.run_ok("snapshots", self.dir, "-q", "--width", "500", "--no-gif")
        with Image.open(self.path("plots", "pic_00002.png")) as image:
            self.assertEqual(image.size[0], 500)
            self.assertVaried(image)
        self.assertFalse(os.path.exists(self.path("plots", "snapshots.gif")))

    def test_one_colour_range_for_the_series_unless_per_frame(self):
        # the second frame is a hundred times weaker than the first: pale on the series
        # range, saturated on its own
        self.make_series([0, 5], (10, 12), amplitudes=[1.0, 0.01], snapshotPlane=3)
        self.run_ok("snapshots", self.dir, "-q", "--width", "400", "-o", self.path("series"))
        self.run_ok("snapshots", self.dir, "-q", "--width", "400", "--per-frame", "-o", self.path("own"))
        series = strong_colour_pixels(self.path("series", "pic_00005.png"))
        own = strong_colour_pixels(self.path("own", "pic_00005.png"))
        first = strong_colour_pixels(self.path("series", "pic_00000.png"))
        self.assertGreater(own, series + 1000)
        self.assertGreater(first, series + 1000)

    def test_an_all_zero_first_frame_does_not_set_the_series_range(self):
        # every run starts with the all-zero fields of step 0; weak later fields must
        # still fill the colour range
        write_config(self.dir, snapshotPlane=3)
        write_snapshot(self.dir, 0, np.zeros((10, 12)))
        write_snapshot(self.dir, 5, wave(10, 12, 0.0, amplitude=1e-4))
        self.run_ok("snapshots", self.dir, "-q", "--width", "400", "-o", self.path("a"))
        self.run_ok("snapshots", self.dir, "-q", "--width", "400", "--per-frame", "-o", self.path("b"))
        series = strong_colour_pixels(self.path("a", "pic_00005.png"))
        own = strong_colour_pixels(self.path("b", "pic_00005.png"))
        self.assertGreater(series, own * 0.9)
        self.assertGreater(series, strong_colour_pixels(self.path("a", "pic_00000.png")) + 1000)

    def test_a_few_extreme_cells_do_not_wash_out_the_waves(self):
        # a source cell a thousand times stronger than the field around it
        write_config(self.dir, snapshotPlane=3, nx=48, ny=40)
        values = wave(40, 48, 0.0)
        values[20, 24] = 1000.0
        write_snapshot(self.dir, 0, values)
        self.run_ok("snapshots", self.dir, "-q", "--width", "400", "-o", self.path("default"))
        self.run_ok("snapshots", self.dir, "-q", "--width", "400", "--percentile", "100",
                    "-o", self.path("largest"))
        default = strong_colour_pixels(self.path("default", "pic_00000.png"))
        largest = strong_colour_pixels(self.path("largest", "pic_00000.png"))
        self.assertGreater(default, largest + 1000)

    def test_progress_bar_on_the_error_stream(self):
        self.make_series([0, 5, 10], (10, 12), snapshotPlane=3)
        out, err = self.run_ok("snapshots", self.dir, "--no-gif", "--width", "300")
        self.assertIn("rendering snapshots", err)
        self.assertIn("3/3", err)
        self.assertNotIn("rendering", out)

    def test_negative_dt_with_stimulus_times(self):
        self.make_series([0, 5], (10, 12), snapshotPlane=3, dt=-0.9)
        write_stimulus(self.dir, [n * 0.015 for n in range(10)], np.zeros(10))
        self.run_ok("snapshots", self.dir, "-q")
        self.assertTrue(os.path.isfile(self.path("plots", "snapshots.gif")))


if __name__ == "__main__":
    unittest.main()
