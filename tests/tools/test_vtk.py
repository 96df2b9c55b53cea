"""velmora-plot vtk: VTK image files and the ParaView time series."""
import os
import unittest
import xml.etree.ElementTree as ET

import numpy as np

from support import RunDirCase, wave, write_config, write_snapshot


def load_vti(path):
    """(whole extent, spacing, values shaped [z][y][x]) of an ASCII .vti file."""
    image = ET.parse(path).getroot().find("ImageData")
    extent = [int(v) for v in image.get("WholeExtent").split()]
    spacing = [float(v) for v in image.get("Spacing").split()]
    array = image.find("Piece/PointData/DataArray")
    values = np.array(array.text.split(), dtype=np.float64)
    counts = [extent[2 * a + 1] - extent[2 * a] + 1 for a in range(3)]
    return extent, spacing, values.reshape(counts[2], counts[1], counts[0]), array.get("Name")


class Vtk(RunDirCase):
    def test_images_load_back_with_the_plane_shape_and_values(self):
        # plane: (config, rows, cols, extent, how a [z][y][x] image holds the rows)
        cases = {
            1: (dict(snapshotPosition=3, pmlLayers=2), 12, 14, [3, 3, -2, 11, -2, 9],
                lambda v: v[:, :, 0]),
            2: (dict(snapshotPosition=6, pmlLayers=2), 8, 12, [0, 11, 6, 6, 0, 7],
                lambda v: v[:, 0, :]),
            3: (dict(snapshotPosition=5, pmlLayers=2), 10, 12, [0, 11, 0, 9, 5, 5],
                lambda v: v[0, :, :]),
        }
        for plane, (config, rows, cols, extent, as_plane) in cases.items():
            with self.subTest(plane=plane):
                for name in os.listdir(self.dir):
                    if name.startswith("pic_"):
                        os.remove(self.path(name))
                write_config(self.dir, snapshotPlane=plane, snapshotMode=5, dt=1e-11,
                             dx=0.01, dy=0.02, dz=0.03, **config)
                written = [wave(rows, cols, p) for p in (0.0, 1.0)]
                for number, values in zip((0, 5), written):
                    write_snapshot(self.dir, number, values)
                out = self.path(f"vtk{plane}")
                self.run_ok("vtk", self.dir, "-q", "-o", out)
                for number, values in zip(("00000", "00005"), written):
                    got_extent, spacing, volume, name = load_vti(
                        os.path.join(out, f"pic_{number}.vti"))
                    self.assertEqual(got_extent, extent)
                    self.assertEqual(spacing, [0.01, 0.02, 0.03])
                    self.assertEqual(name, "E_y")
                    # the snapshot text holds 7 significant digits
                    np.testing.assert_allclose(as_plane(volume), values, rtol=1e-6, atol=1e-12)

    def test_time_series_lists_every_file_with_its_time(self):
        write_config(self.dir, snapshotPlane=3, receiverDivider=2, snapshotDivider=6, dt=1e-11)
        for number in (0, 3, 6):
            write_snapshot(self.dir, number, wave(10, 12, number))
        self.run_ok("vtk", self.dir, "-q")
        root = ET.parse(self.path("plots", "snapshots.pvd")).getroot()
        sets = root.findall("Collection/DataSet")
        self.assertEqual([d.get("file") for d in sets],
                         ["pic_00000.vti", "pic_00003.vti", "pic_00006.vti"])
        # file number n is step 2n
        np.testing.assert_allclose([float(d.get("timestep")) for d in sets],
                                   [0.0, 6e-11, 12e-11], rtol=1e-9)
        for d in sets:
            self.assertTrue(os.path.isfile(self.path("plots", d.get("file"))))


if __name__ == "__main__":
    unittest.main()
