"""velmora's volume snapshots read back with Python's vtk module: the built velmora runs a
small scene with --volume, and every frame of volume.pvd loads with the chosen cell arrays
on the scene's grid, E_z of the snapshot plane equal to the plane snapshot of the step."""
import os
import subprocess
import unittest

import numpy as np

from support import RunDirCase, write_config

VELMORA = os.environ.get("VELMORA_EXECUTABLE", "")


def vtk_module():
    try:
        import vtk
        from vtk.util.numpy_support import vtk_to_numpy
    except ImportError:
        return None
    return vtk, vtk_to_numpy


@unittest.skipUnless(os.access(VELMORA, os.X_OK), "VELMORA_EXECUTABLE names no built velmora")
@unittest.skipUnless(vtk_module(), "Python's vtk module is not installed")
class VolumeSnapshots(RunDirCase):
    def test_frames_load_in_vtk_with_the_chosen_arrays(self):
        import xml.etree.ElementTree as ET

        vtk, vtk_to_numpy = vtk_module()
        # 12 x 10 x 8 cells, snapshot of E_z in the plane z = 4 every 5 steps, numbered
        # by step (receiverDivider 1)
        write_config(self.dir, simulationLength=2e-10, dt=-0.9, snapshotPlane=3, snapshotPosition=4,
                     snapshotMode=6, snapshotDivider=5, receiverDivider=1)
        subprocess.run([VELMORA, "--progress=1000", "--volume=5:E_z,H_x", self.dir], check=True,
                       stdout=subprocess.DEVNULL, env=dict(os.environ, OMP_NUM_THREADS="2"))
        sets = ET.parse(self.path("volume.pvd")).getroot().findall("Collection/DataSet")
        self.assertGreater(len(sets), 2)
        for entry in sets:
            name = entry.get("file")
            step = int(name[len("volume_"):-len(".vti")])
            self.assertEqual(step % 5, 0)
            reader = vtk.vtkXMLImageDataReader()
            reader.SetFileName(self.path(name))
            reader.Update()
            image = reader.GetOutput()
            self.assertEqual(image.GetExtent(), (0, 12, 0, 10, 0, 8))
            np.testing.assert_allclose(image.GetSpacing(), (0.01, 0.01, 0.01))
            cells = image.GetCellData()
            self.assertEqual([cells.GetArrayName(a) for a in range(cells.GetNumberOfArrays())], ["E_z", "H_x"])
            ez = vtk_to_numpy(cells.GetArray("E_z")).reshape(8, 10, 12)   # [z][y][x]
            plane = np.loadtxt(self.path(f"pic_{step:05d}.dat"), ndmin=2)
            np.testing.assert_allclose(ez[4], plane, rtol=1e-6, atol=1e-30)
        self.assertGreater(np.max(np.abs(ez)), 0.0)


if __name__ == "__main__":
    unittest.main()
