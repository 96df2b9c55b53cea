"""Missing and malformed inputs end with a clear message and a non-zero exit; the
executable answers --help for every subcommand."""
import os
import shutil
import subprocess
import unittest

import numpy as np

from support import (TOOL, RunDirCase, run_tool, wave, write_bob_frames, write_config,
                     write_output, write_snapshot, write_stimulus)


def good_run(d):
    write_config(d, snapshotPlane=3, dt=1e-11)
    for number in (0, 5):
        write_snapshot(d, number, wave(10, 12, number))
    write_output(d, [(1, 2, 3, 6)], [0.0, 0.01, 0.02], np.ones((3, 1)))
    write_stimulus(d, [0.0, 0.01, 0.02], [0.0, 1.0, 0.5])


def replace(path, old, new):
    with open(path) as handle:
        text = handle.read()
    with open(path, "w") as handle:
        handle.write(text.replace(old, new, 1))


def remove(path):
    os.remove(path)


class ErrorPaths(RunDirCase):
    def test_missing_and_malformed_files(self):
        good = self.path("good")
        os.makedirs(good)
        good_run(good)
        self.assertEqual(run_tool("snapshots", good, "-q", "--no-gif")[0], 0)
        self.assertEqual(run_tool("traces", good)[0], 0)
        # name: (command, how a good run is broken, words of the message)
        cases = {
            "no sim.cfg": ("snapshots", lambda d: remove(f"{d}/sim.cfg"), "sim.cfg does not exist"),
            "a scene instead of sim.cfg": ("export", lambda d: os.rename(f"{d}/sim.cfg", f"{d}/scene.toml"),
                                           "holds scene.toml: write its configuration with 'velmora --write-cfg"),
            "short value line": ("snapshots", lambda d: replace(f"{d}/sim.cfg", "12 10 8", "12 10"),
                                 "nx ny nz"),
            "no snapshots": ("snapshots", lambda d: [remove(f"{d}/pic_0000{n}.dat") for n in (0, 5)],
                             "no snapshot files"),
            "wrong plane size": ("snapshots", lambda d: write_snapshot(d, 5, wave(9, 12, 0)),
                                 "pic_00005.dat is malformed: 9 rows of 12 values"),
            "text in a snapshot": ("vtk", lambda d: replace(f"{d}/pic_00000.dat", "e", "x"),
                                   "pic_00000.dat is malformed"),
            "ragged snapshot": ("snapshots",
                                lambda d: replace(f"{d}/pic_00005.dat", "\n", " 1.0 \n"),
                                "pic_00005.dat is malformed"),
            "empty snapshot": ("snapshots", lambda d: open(f"{d}/pic_00005.dat", "w").close(),
                               "pic_00005.dat holds no values"),
            "no output.dat": ("traces", lambda d: remove(f"{d}/output.dat"),
                              "output.dat does not exist"),
            "header and columns disagree": (
                "traces", lambda d: replace(f"{d}/output.dat", "# Receiver 0", "# Comment 0"),
                "lists 0 receivers but the records have 1"),
            "malformed stimulus.out": ("traces", lambda d: replace(f"{d}/stimulus.out", " ", " x"),
                                       "stimulus.out is malformed"),
            "no run directory": ("snapshots", lambda d: shutil.rmtree(d), "does not exist"),
        }
        for number, (name, (command, breaks, words)) in enumerate(cases.items()):
            with self.subTest(name):
                run = self.path(f"case{number}")
                shutil.copytree(good, run)
                breaks(run)
                code, _, err = run_tool(command, run, "-q")
                self.assertEqual(code, 1)
                self.assertIn(words, err)
                self.assertTrue(err.startswith(f"velmora-plot {command}: error: "))

    def test_broken_volume_frames(self):
        fields = [np.ones((6, 4, 3)) * f for f in range(2)]
        cases = {
            "no index file": (lambda: remove(self.path("Quillet1c.viz")),
                              "Quillet1c.viz does not exist"),
            "missing frame": (lambda: remove(self.path("c_000005.bob")),
                              "c_000005.bob (index line 7) does not exist"),
            "short frame": (lambda: os.truncate(self.path("c_000000.bob"), 50),
                            "c_000000.bob is malformed: 50 bytes, but 6x4x3 needs 72"),
            "bad bbox line": (lambda: replace(self.path("Quillet1c.viz"), "bbox:", "box:"),
                              "line 6 should be 'bbox:"),
            "bad time line": (lambda: replace(self.path("Quillet1c.viz"), "time: 0", "time: x"),
                              "line 2 should be 'time: START DT'"),
        }
        for name, (breaks, words) in cases.items():
            with self.subTest(name):
                write_bob_frames(self.dir, fields, dt=1e-12)
                breaks()
                code, _, err = run_tool("bob", self.dir, "-q")
                self.assertEqual(code, 1)
                self.assertIn(words, err)

    def test_slice_outside_the_frame(self):
        write_bob_frames(self.dir, [np.ones((6, 4, 3))], dt=1e-12)
        code, _, err = run_tool("bob", self.dir, "--plane", "z", "--position", "3")
        self.assertEqual(code, 1)
        self.assertIn("outside 0 to 2 along z", err)


class Executable(unittest.TestCase):
    def test_help_of_every_subcommand(self):
        for command in ([], ["snapshots"], ["traces"], ["bob"], ["vtk"]):
            with self.subTest(command=command):
                done = subprocess.run([TOOL, *command, "--help"], capture_output=True,
                                      text=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn("usage: velmora-plot", done.stdout)

    def test_error_exit_of_the_program(self):
        done = subprocess.run(["/usr/bin/python3", TOOL, "traces", "/nonexistent/run"],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertIn("/nonexistent/run/output.dat does not exist", done.stderr)
        self.assertNotIn("Traceback", done.stderr)


if __name__ == "__main__":
    unittest.main()
