"""velmora-plot export: the run's results in one .npz or HDF5 file, read back with NumPy
and h5py against the text files."""
import os
import unittest

import h5py
import numpy as np

from support import RunDirCase, run_tool, wave, write_config, write_output, write_snapshot, write_stimulus


class Export(RunDirCase):
    def setUp(self):
        super().setUp()
        # 100 steps of 1e-11 s, a receiver record every 2 steps and a snapshot every 10,
        # numbered step / 2: files 0, 5, ..., 45. pic_00047.dat is an earlier run's.
        write_config(self.dir, simulationLength=1e-9, dt=1e-11, receiverDivider=2,
                     snapshotDivider=10, snapshotPlane=2, snapshotPosition=3, snapshotMode=5,
                     pmlLayers=2, dx=0.01, dy=0.02, dz=0.03)
        self.receivers = [(1, 2, 3, 6), (4, 5, 6, 0), (7, 0, 2, 7)]
        self.times_ns = np.arange(50) * 0.02
        self.trace = np.outer(np.sin(np.arange(50) * 0.3), [1.0, -2e-3, 5e5])
        write_output(self.dir, self.receivers, self.times_ns, self.trace, cell=(0.01, 0.02, 0.03))
        write_stimulus(self.dir, np.arange(100) * 0.01, np.exp(-np.arange(100) / 9.0))
        self.frames = {n: wave(8, 12, 0.2 * n) for n in range(0, 46, 5)}
        for number, values in self.frames.items():
            write_snapshot(self.dir, number, values)
        write_snapshot(self.dir, 47, wave(8, 12, 9.0))

    def text_table(self, name):
        return np.loadtxt(self.path(name), comments="#", ndmin=2)

    def check_datasets(self, get, text):
        """get(name) -> array; text(name) -> str."""
        table = self.text_table("output.dat")
        np.testing.assert_array_equal(get("traces/time"), table[:, 0] * 1e-9)
        np.testing.assert_array_equal(get("traces/values"), table[:, 1:])
        self.assertEqual(get("traces/values").shape, (50, 3))
        np.testing.assert_array_equal(get("receivers/cell"), [r[:3] for r in self.receivers])
        np.testing.assert_allclose(get("receivers/position"),
                                   [(x * 0.01, y * 0.02, z * 0.03) for x, y, z, _ in self.receivers])
        np.testing.assert_array_equal(get("receivers/mode"), [6, 0, 7])
        self.assertEqual(text("receivers/mode_label"), ["E_z", "H_total", "E_total"])

        stimulus = self.text_table("stimulus.out")
        np.testing.assert_array_equal(get("stimulus/time"), stimulus[:, 0] * 1e-9)
        np.testing.assert_array_equal(get("stimulus/value"), stimulus[:, 1])

        values = get("snapshots/values")
        self.assertEqual(values.shape, (10, 8, 12))  # frames of this run, z rows, x columns
        for frame, number in enumerate(range(0, 46, 5)):
            np.testing.assert_array_equal(values[frame], self.text_table(f"pic_{number:05d}.dat"))
        np.testing.assert_array_equal(get("snapshots/number"), np.arange(0, 46, 5))
        np.testing.assert_array_equal(get("snapshots/step"), np.arange(0, 100, 10))
        np.testing.assert_allclose(get("snapshots/time"), np.arange(0, 100, 10) * 1e-11, rtol=1e-9)
        np.testing.assert_allclose(get("snapshots/row_coordinate"), np.arange(8) * 0.03)
        np.testing.assert_allclose(get("snapshots/column_coordinate"), np.arange(12) * 0.01)
        self.assertEqual(text("snapshots/axes"), ["time", "z", "x"])
        self.assertEqual(text("snapshots/fixed_axis"), "y")
        self.assertEqual(int(get("snapshots/position")), 3)
        self.assertEqual(text("snapshots/mode_label"), "E_y")

    def test_npz_holds_the_text_files_values_with_their_axes(self):
        _, err = self.run_ok("export", self.dir, "-q")
        self.assertIn("ignoring 1 snapshot file", err)
        with np.load(self.path("plots", "results.npz")) as data:
            self.check_datasets(lambda name: data[name], lambda name: data[name].tolist())

    def test_hdf5_holds_the_same_datasets_with_dimension_scales(self):
        target = self.path("run.h5")
        self.run_ok("export", self.dir, "-q", "-o", target)
        with h5py.File(target, "r") as data:
            def text(name):
                values = data[name].asstr()[()]
                return values.tolist() if isinstance(values, np.ndarray) else values
            self.check_datasets(lambda name: data[name][()], text)
            dims = data["snapshots/values"].dims
            self.assertEqual([dims[a][0].name for a in range(3)],
                             ["/snapshots/time", "/snapshots/row_coordinate",
                              "/snapshots/column_coordinate"])
            self.assertEqual(data["traces/values"].dims[0][0].name, "/traces/time")

    def test_run_without_snapshots_exports_its_traces_and_an_empty_folder_is_refused(self):
        for name in os.listdir(self.dir):
            if name.startswith("pic_"):
                os.remove(self.path(name))
        self.run_ok("export", self.dir, "-q", "--format", "npz", "-o", self.path("t.data"))
        with np.load(self.path("t.data")) as data:
            self.assertIn("traces/values", data.files)
            self.assertFalse(any(name.startswith("snapshots/") for name in data.files))
        empty = self.path("empty")
        os.mkdir(empty)
        code, _, err = run_tool("export", empty, "-q")
        self.assertEqual(code, 1)
        self.assertIn("holds no results", err)


if __name__ == "__main__":
    unittest.main()
