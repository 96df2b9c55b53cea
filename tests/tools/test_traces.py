"""velmora-plot traces: receiver traces, spectra and the stimulus."""
import contextlib
import io
import os
import unittest

import numpy as np
from PIL import Image

from support import RunDirCase, run_tool, write_output, write_stimulus
from velmora_plot.common import PlotError
from velmora_plot.traces import parse_receivers, parse_selection, read_stimulus, read_traces, spectra, to_db


class Traces(RunDirCase):
    def make_run(self, receivers=((2, 0, 5, 6), (8, 5, 4, 4), (3, 3, 3, 0))):
        dt = 1e-11
        times = np.arange(400) * dt
        values = np.zeros((times.size, len(receivers)))
        for r in range(len(receivers)):
            values[:, r] = np.sin(2 * np.pi * (1 + r) * 1e9 * times) * np.exp(-r)
        write_output(self.dir, list(receivers), times * 1e9, values)
        write_stimulus(self.dir, times * 1e9, np.exp(-((times - 1e-9) / 2e-10) ** 2))

    def test_header_gives_cell_position_and_mode_of_each_column(self):
        self.make_run()
        receivers = parse_receivers(self.path("output.dat"))
        self.assertEqual([r["cell"] for r in receivers], [(2, 0, 5), (8, 5, 4), (3, 3, 3)])
        self.assertEqual([r["mode"] for r in receivers], ["E_z", "E_x", "H_total"])
        self.assertEqual(receivers[0]["position"], (0.02, 0.0, 0.05))

    def test_writes_traces_spectra_and_stimulus_pictures(self):
        self.make_run()
        out, _ = self.run_ok("traces", self.dir, "--width", "600")
        for name in ("traces.png", "spectra.png", "stimulus.png"):
            with self.subTest(name):
                with Image.open(self.path("plots", name)) as image:
                    self.assertEqual(image.size[0], 600)
                    self.assertVaried(image)
                self.assertIn(name, out)

    def test_spectrum_peaks_at_the_trace_frequency(self):
        dt = 1e-11
        times = np.arange(1000) * dt
        values = np.column_stack([np.sin(2 * np.pi * 2e9 * times),
                                  0.1 * np.sin(2 * np.pi * 5e9 * times)])
        freqs, mags = spectra(times, values)
        self.assertAlmostEqual(freqs[np.argmax(mags[:, 0])], 2e9, delta=1e8)
        self.assertAlmostEqual(freqs[np.argmax(mags[:, 1])], 5e9, delta=1e8)
        db = to_db(mags)
        self.assertAlmostEqual(db.max(), 0.0)
        self.assertAlmostEqual(db[:, 1].max(), -20.0, delta=0.5)  # a tenth of the amplitude

    def test_receiver_selection(self):
        self.assertEqual(parse_selection("0,2,5-7", 8), [0, 2, 5, 6, 7])
        self.make_run()
        code, _, err = run_tool("traces", self.dir, "--receivers", "1,7")
        self.assertEqual(code, 1)
        self.assertIn("receivers 0 to 2", err)

    def test_run_without_receivers_still_plots_the_stimulus(self):
        self.make_run(receivers=())
        out, _ = self.run_ok("traces", self.dir)
        self.assertTrue(os.path.isfile(self.path("plots", "stimulus.png")))
        self.assertFalse(os.path.exists(self.path("plots", "traces.png")))
        self.assertIn("no receivers", out)



class TornLastLine(RunDirCase):
    """A run killed while writing leaves at most its last line torn: the readers leave
    that line out with a warning and keep every whole line."""

    def test_torn_last_line_is_left_out_with_a_warning(self):
        times = np.arange(10) * 0.01
        values = np.outer(np.arange(10), [1.0, 2.0])
        # name: (file, text appended, reader, whole records expected)
        cases = {
            "torn record": ("output.dat", "1.000000e-01 9.0000", lambda: read_traces(self.path("output.dat"))[1], 10),
            "torn stimulus line": ("stimulus.out", "1.000000e-01 3.0", lambda: read_stimulus(self.path("stimulus.out"))[0], 10),
        }
        for name, (file, torn, read, records) in cases.items():
            with self.subTest(name):
                write_output(self.dir, [(1, 2, 3, 6), (4, 5, 6, 6)], times, values)
                write_stimulus(self.dir, times, times)
                with open(self.path(file), "a") as out:
                    out.write(torn)
                err = io.StringIO()
                with contextlib.redirect_stderr(err):
                    result = read()
                self.assertEqual(len(result), records)
                self.assertIn(f"the last line of", err.getvalue())
                self.assertIn(f"{file} is incomplete", err.getvalue())

    def test_torn_header_leaves_no_records_and_is_refused(self):
        # A run killed while it wrote the receiver lines of its header.
        write_output(self.dir, [(1, 2, 3, 6), (4, 5, 6, 6)], [], np.zeros((0, 2)))
        with open(self.path("output.dat"), "a") as out:
            out.write("# Receiver 2 at 0.07")
        err = io.StringIO()
        with contextlib.redirect_stderr(err), self.assertRaises(PlotError) as refused:
            read_traces(self.path("output.dat"))
        self.assertIn("output.dat holds no values", str(refused.exception))
        self.assertIn("output.dat is incomplete", err.getvalue())

    def test_whole_files_give_no_warning(self):
        write_stimulus(self.dir, np.arange(3.0), np.arange(3.0))
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            self.assertEqual(len(read_stimulus(self.path("stimulus.out"))[0]), 3)
        self.assertEqual(err.getvalue(), "")


if __name__ == "__main__":
    unittest.main()
