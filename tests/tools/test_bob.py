"""velmora-plot bob: quillet1's index file and volume frames."""
import os
import unittest

import numpy as np
from PIL import Image

from support import RunDirCase, write_bob_frames
from velmora_plot.bob import load_frame, read_index, slice_plane


def guide_fields(count, shape=(25, 9, 5)):
    """ez[i][j][k] of a wave travelling along x; frame 0 is all zero, as in a real run."""
    i, j, k = np.meshgrid(*(np.arange(n) for n in shape), indexing="ij")
    return [np.sin(0.4 * i - 0.8 * f) * np.sin(np.pi * (j + 0.5) / shape[1]) * (f / count)
            * (1 + 0.1 * k) for f in range(count)]


class Bob(RunDirCase):
    def test_index_file_and_bytes_give_back_the_field(self):
        fields = guide_fields(3)
        write_bob_frames(self.dir, fields, dt=2.19002e-12)
        start, dt, colormap, frames = read_index(self.path("Quillet1c.viz"))
        self.assertEqual((start, dt, colormap), (0.0, 2.19002e-12, "vorelGbry.cmap"))
        self.assertEqual([f.name for f in frames], ["c_000000.bob", "c_000005.bob", "c_000010.bob"])
        self.assertEqual((frames[1].nx, frames[1].ny, frames[1].nz), (25, 9, 5))
        self.assertEqual(frames[2].iteration, 10)
        for frame, ez in zip(frames, fields):
            volume = load_frame(self.dir, frame)  # [z][y][x]
            self.assertEqual(volume.shape, (5, 9, 25))
            # each byte is one step of norm/127 below the value (truncation)
            np.testing.assert_allclose(volume, ez.transpose(2, 1, 0), atol=frame.scale * 1.0001)
        self.assertTrue(np.all(load_frame(self.dir, frames[0]) == 0))

    def test_slices_of_each_plane(self):
        volume = np.arange(5 * 9 * 25, dtype=float).reshape(5, 9, 25)  # [z][y][x]
        cases = {("z", 2): ((9, 25), ("x", "y"), volume[2, :, :]),
                 ("y", 4): ((5, 25), ("x", "z"), volume[:, 4, :]),
                 ("x", 7): ((5, 9), ("y", "z"), volume[:, :, 7])}
        for (plane, position), (shape, axes, expected) in cases.items():
            with self.subTest(plane=plane):
                values, columns, rows = slice_plane(volume, plane, position)
                self.assertEqual(values.shape, shape)
                self.assertEqual((columns, rows), axes)
                np.testing.assert_array_equal(values, expected)

    def test_weak_frames_after_an_all_zero_first_frame_fill_the_colour_range(self):
        from test_snapshots import strong_colour_pixels
        write_bob_frames(self.dir, [f * 1e-3 for f in guide_fields(3)], dt=2.19002e-12)
        self.run_ok("bob", self.dir, "-q", "--no-gif", "--width", "400")
        self.assertGreater(strong_colour_pixels(self.path("plots", "c_000010.png")),
                           strong_colour_pixels(self.path("plots", "c_000000.png")) + 500)

    def test_png_per_frame_and_gif(self):
        write_bob_frames(self.dir, guide_fields(4), dt=2.19002e-12)
        self.run_ok("bob", self.dir, "-q", "--plane", "y", "--width", "640")
        names = sorted(os.listdir(self.path("plots")))
        self.assertEqual(names, ["bob.gif", "c_000000.png", "c_000005.png", "c_000010.png",
                                 "c_000015.png"])
        with Image.open(self.path("plots", "c_000010.png")) as image:
            self.assertEqual(image.size[0], 640)
            self.assertVaried(image)
            size = image.size
        with Image.open(self.path("plots", "bob.gif")) as gif:
            self.assertEqual((gif.n_frames, gif.size), (4, size))


if __name__ == "__main__":
    unittest.main()
