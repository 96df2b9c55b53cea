"""velmora-plot vtk: VTK image files and the ParaView time series."""
import os
import unittest
import xml.etree.ElementTree as ET

import numpy as np

from support import RunDirCase, wave, write_config, write_snapshot


def load_vti(path):
    """(whole extent, spacing, values shaped [z][y][x], array name, format) of a .vti file
    with ASCII values or raw appended ones (a 64-bit byte count, then float32 values),
    read with NumPy and the XML parser alone."""
    with open(path, "rb") as handle:
        raw = handle.read()
    marker = b'<AppendedData encoding="raw">'
    appended = raw.find(marker)
    xml = raw if appended < 0 else raw[:appended] + b"</VTKFile>"
    root = ET.fromstring(xml)
    image = root.find("ImageData")
    extent = [int(v) for v in image.get("WholeExtent").split()]
    spacing = [float(v) for v in image.get("Spacing").split()]
    array = image.find("Piece/PointData/DataArray")
    counts = [extent[2 * a + 1] - extent[2 * a] + 1 for a in range(3)]
    if array.get("format") == "appended":
        assert root.get("header_type") == "UInt64" and root.get("byte_order") == "LittleEndian"
        start = raw.index(b"_", appended + len(marker)) + 1 + int(array.get("offset"))
        size = int(np.frombuffer(raw[start:start + 8], dtype="<u8")[0])
        values = np.frombuffer(raw[start + 8:start + 8 + size], dtype="<f4").astype(np.float64)
    else:
        values = np.array(array.text.split(), dtype=np.float64)
    return (extent, spacing, values.reshape(counts[2], counts[1], counts[0]), array.get("Name"),
            array.get("format"))


def vtk_module():
    try:
        import vtk
        from vtk.util.numpy_support import vtk_to_numpy
    except ImportError:
        return None
    return vtk, vtk_to_numpy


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
                for option, form in (([], "appended"), (["--ascii"], "ascii")):
                    out = self.path(f"vtk{plane}{form}")
                    self.run_ok("vtk", self.dir, "-q", "-o", out, *option)
                    for number, values in zip(("00000", "00005"), written):
                        got_extent, spacing, volume, name, got_form = load_vti(
                            os.path.join(out, f"pic_{number}.vti"))
                        self.assertEqual(got_form, form)
                        self.assertEqual(got_extent, extent)
                        self.assertEqual(spacing, [0.01, 0.02, 0.03])
                        self.assertEqual(name, "E_y")
                        # the text holds 7 significant digits, the image float32
                        np.testing.assert_allclose(as_plane(volume), values, rtol=1e-6, atol=1e-12)

    def test_binary_images_are_smaller_than_ascii_ones(self):
        write_config(self.dir, snapshotPlane=3, dt=1e-11)
        write_snapshot(self.dir, 0, wave(10, 12, 0.3))
        self.run_ok("vtk", self.dir, "-q", "-o", self.path("binary"))
        self.run_ok("vtk", self.dir, "-q", "-o", self.path("ascii"), "--ascii")
        binary = os.path.getsize(self.path("binary", "pic_00000.vti"))
        ascii_size = os.path.getsize(self.path("ascii", "pic_00000.vti"))
        self.assertLess(binary - 120 * 4, ascii_size - 120 * 10)  # 4 bytes a value against 10 or more

    @unittest.skipUnless(vtk_module(), "Python's vtk module is not installed")
    def test_vtk_reads_the_binary_images_and_the_series(self):
        vtk, vtk_to_numpy = vtk_module()
        write_config(self.dir, snapshotPlane=2, snapshotPosition=6, snapshotMode=4, dt=1e-11,
                     dx=0.01, dy=0.02, dz=0.03)
        written = {n: wave(8, 12, 0.4 * n) for n in (0, 5, 10)}
        for number, values in written.items():
            write_snapshot(self.dir, number, values)
        self.run_ok("vtk", self.dir, "-q")
        for number, values in written.items():
            reader = vtk.vtkXMLImageDataReader()
            reader.SetFileName(self.path("plots", f"pic_{number:05d}.vti"))
            reader.Update()
            image = reader.GetOutput()
            self.assertEqual(image.GetExtent(), (0, 11, 6, 6, 0, 7))
            np.testing.assert_allclose(image.GetSpacing(), (0.01, 0.02, 0.03))
            array = image.GetPointData().GetArray("E_x")
            self.assertIsNotNone(array)
            self.assertEqual(array.GetDataType(), vtk.VTK_FLOAT)
            np.testing.assert_allclose(vtk_to_numpy(array).reshape(8, 12), values, rtol=1e-6,
                                       atol=1e-12)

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
