"""velmora --check writes the geometry as VTK files; VTK's own reader loads them back
(skipped where Python's vtk module is not installed), and velmora-plot geometry draws them."""
import os
import subprocess
import unittest

import numpy as np
from PIL import Image

from support import RunDirCase

VELMORA = os.environ.get("VELMORA_EXECUTABLE", "")

# 0.12 x 0.1 x 0.08 m of 1 cm cells: a metal block, a concrete slab, a transmitter and a
# line of three receivers.
SCENE = """[grid]
size = [0.12, 0.1, 0.08]
cell_size = 0.01
[run]
length = 1e-10
[source]
waveform = "modulated-gaussian"
frequency = 2.4e9
bandwidth = 1e9
[[boxes]]
material = "metal"
from = [0.02, 0.03, 0.01]
to = [0.04, 0.06, 0.03]
[[boxes]]
material = "concrete"
from = [0.08, 0.0, 0.0]
to = [0.09, 0.1, 0.08]
[[transmitters]]
at = [0.06, 0.05, 0.04]
[[receivers]]
from = [0.1, 0.02, 0.04]
to = [0.1, 0.06, 0.04]
step = 0.02
"""

try:
    import vtk
    from vtk.util.numpy_support import vtk_to_numpy
except ImportError:  # python3-vtk9 not installed
    vtk = None


@unittest.skipUnless(os.access(VELMORA, os.X_OK), "the velmora program is not given (VELMORA_EXECUTABLE)")
class Geometry(RunDirCase):
    def setUp(self):
        super().setUp()
        with open(self.path("scene.toml"), "w") as f:
            f.write(SCENE)
        run = subprocess.run([VELMORA, "--check", self.dir], capture_output=True, text=True,
                             encoding="latin-1")
        self.assertEqual(run.returncode, 0, run.stderr)

    def expected_materials(self):
        m = np.zeros((12, 10, 8), dtype=np.uint16)
        m[2:4, 3:6, 1:3] = 1  # metal: the perfect conductor
        m[8, :, :] = 2        # concrete, material 2
        return m

    @unittest.skipIf(vtk is None, "python3-vtk9 is not installed")
    def test_vtk_reads_back_the_material_of_every_cell_and_the_antenna_cells(self):
        def load(name):
            reader = vtk.vtkXMLImageDataReader()
            reader.SetFileName(self.path(name))
            reader.Update()
            image = reader.GetOutput()
            self.assertEqual(image.GetDimensions(), (13, 11, 9))  # points: cells + 1
            self.assertEqual(image.GetSpacing(), (0.01, 0.01, 0.01))
            return image.GetCellData()

        def cells(data, name):  # VTK order, x fastest, as [x][y][z]
            return vtk_to_numpy(data.GetArray(name)).reshape(8, 10, 12).transpose(2, 1, 0)

        np.testing.assert_array_equal(cells(load("geometry-materials.vti"), "material"), self.expected_materials())
        data = load("geometry-cells.vti")
        transmitter, receiver = cells(data, "transmitter"), cells(data, "receiver")
        self.assertEqual([tuple(c) for c in np.argwhere(transmitter)], [(6, 5, 4)])
        self.assertEqual([tuple(c) for c in np.argwhere(receiver)], [(10, 2, 4), (10, 4, 4), (10, 6, 4)])
        self.assertEqual([receiver[10, j, 4] for j in (2, 4, 6)], [1, 2, 3])  # receiver number + 1

    def test_plot_draws_the_three_planes_with_the_antennas(self):
        self.run_ok("geometry", self.dir, "--width", "900")
        image = Image.open(self.path("plots", "geometry.png")).convert("RGB")
        self.assertEqual(image.size[0], 900)
        rgb = np.asarray(image, dtype=np.int32)
        red = (rgb[..., 0] > 200) & (rgb[..., 1] < 60) & (rgb[..., 2] < 60)
        blue = (rgb[..., 2] > 200) & (rgb[..., 0] < 60) & (rgb[..., 1] < 60)
        black = (rgb.sum(axis=2) < 100)
        self.assertGreater(red.sum(), 5, "transmitter marked")
        self.assertGreater(blue.sum(), 5, "receivers marked")
        self.assertGreater(black.sum(), 200, "perfect conductor drawn")

    def test_plot_without_check_files_names_the_command(self):
        os.remove(self.path("geometry-materials.vti"))
        from support import run_tool
        code, _, err = run_tool("geometry", self.dir)
        self.assertEqual(code, 1)
        self.assertIn("run velmora --check", err)


if __name__ == "__main__":
    unittest.main()
