"""Reads a velmora configuration file (sim.cfg) the way velmora reads it: value lines in
a fixed order, lines whose first non-blank character is '#' and blank lines skipped, the
fields of a line separated by blanks, text after the last field ignored."""
import math
import os
import re
from dataclasses import dataclass, field

import numpy as np

from .common import C0, PlotError, load_table

_INT = re.compile(r"\s*([+-]?\d+)")
_REAL = re.compile(r"\s*([+-]?(?:(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?|inf(?:inity)?|nan))",
                   re.IGNORECASE)


def scan_fields(text, kinds):
    """Reads the leading fields of `text`: 'd' an integer, 'f' a real. None when a field
    is missing or does not parse."""
    values, pos = [], 0
    for kind in kinds:
        match = (_INT if kind == "d" else _REAL).match(text, pos)
        if not match:
            return None
        values.append(int(match.group(1)) if kind == "d" else float(match.group(1)))
        pos = match.end()
    return values


@dataclass
class RunConfig:
    path: str
    maxMemory: int
    maxConductivity: float
    maxStretching: float
    stretchingExponent: int
    simulationLength: float
    nx: int
    ny: int
    nz: int
    dx: float
    dy: float
    dz: float
    dt: float  # as written in the file: negative means a fraction of the Courant limit
    receiverDivider: int
    snapshotDivider: int
    snapshotPlane: int
    snapshotPosition: int
    snapshotMode: int
    pmlLayers: int
    materials: list = field(default_factory=list)          # (epsilon, sigma) of materials 2, 3, ...
    materialBoxes: list = field(default_factory=list)      # (x1, y1, z1, x2, y2, z2, material)
    transmitterBoxes: list = field(default_factory=list)   # (x1, y1, z1, x2, y2, z2, step)
    stimulus: tuple = ()  # (type, amplitude, start, frequency, shape, component)
    receiverBoxes: list = field(default_factory=list)      # (x1, y1, z1, x2, y2, z2, mode, step)

    @property
    def courantLimit(self):
        """The Courant limit in single precision, as velmora derives it."""
        dx, dy, dz = (float(np.float32(v)) for v in (self.dx, self.dy, self.dz))
        return float(np.float32(1.0 / (C0 * math.sqrt(1 / dz ** 2 + 1 / dy ** 2 + 1 / dx ** 2))))

    @property
    def finalDt(self):
        """The time step velmora runs with, in single precision: dt as written when it is
        not negative, else -dt times the Courant limit."""
        dt = float(np.float32(self.dt))
        if dt >= 0:
            return dt
        return float(np.float32(-dt * self.courantLimit))

    @property
    def stepCount(self):
        """The number of steps velmora runs: simulationLength / dt + 1, truncated, from
        the single-precision values; 0 when that is not a positive finite number."""
        length, dt = float(np.float32(self.simulationLength)), self.finalDt
        if not dt > 0:
            return 0
        steps = length / dt + 1.0
        if not math.isfinite(steps) or steps < 1:
            return 0
        return int(min(steps, 2 ** 31 - 1))

    def writes_snapshot(self, number):
        """Whether the run writes the snapshot file of this number: some step n below
        stepCount that is a multiple of snapshotDivider has n / receiverDivider == number."""
        first = snapshot_step(number, self.receiverDivider, self.snapshotDivider)
        return (number >= 0 and first < self.stepCount
                and first // self.receiverDivider == number)


def snapshot_step(number, receiver_divider, snapshot_divider):
    """The time step of snapshot `number`. Files are numbered step / receiverDivider
    (integer division) and written at multiples of snapshotDivider; with snapshotDivider
    at least receiverDivider exactly one such multiple gives each number: the smallest
    one not below number * receiverDivider."""
    first = number * receiver_divider
    return -(-first // snapshot_divider) * snapshot_divider


class _Lines:
    def __init__(self, path):
        self.path = path
        try:
            with open(path, encoding="latin-1") as handle:
                raw = handle.read().split("\n")
        except OSError as error:
            raise PlotError(f"cannot read the configuration file {path}: "
                            f"{error.strerror or error}") from None
        self.lines = [(number, text) for number, text in enumerate(raw, 1)
                      if text.strip() and not text.lstrip().startswith("#")]
        self.next = 0

    def read(self, kinds, what):
        if self.next >= len(self.lines):
            raise PlotError(f"configuration file {self.path} is malformed: it ends before "
                            f"the line with {what}")
        number, text = self.lines[self.next]
        self.next += 1
        values = scan_fields(text, kinds)
        if values is None:
            raise PlotError(f"configuration file {self.path} is malformed: line {number} "
                            f"should hold {what}: {text.strip()[:60]!r}")
        return values

    def read_list(self, count, kinds, what):
        return [tuple(self.read(kinds, what)) for _ in range(max(count, 0))]


def read_config(path):
    lines = _Lines(path)
    (fmt,) = lines.read("d", "the format number")
    if fmt != 3:
        raise PlotError(f"configuration file {path} has format {fmt}; only format 3 is read")
    (max_memory,) = lines.read("d", "maxMemory")
    (max_conductivity,) = lines.read("f", "maxConductivity")
    (max_stretching,) = lines.read("f", "maxStretching")
    (exponent,) = lines.read("d", "stretchingExponent")
    (length,) = lines.read("f", "simulationLength")
    nx, ny, nz = lines.read("ddd", "nx ny nz")
    dx, dy, dz = lines.read("fff", "dx dy dz")
    (dt,) = lines.read("f", "dt")
    (receiver_divider,) = lines.read("d", "receiverDivider")
    snap_divider, plane, position, mode = lines.read(
        "dddd", "snapshotDivider snapshotPlane snapshotPosition snapshotMode")
    (layers,) = lines.read("d", "pmlLayers")
    (material_count,) = lines.read("d", "materialCount")
    materials = lines.read_list(material_count, "ff", "epsilon sigma of a material")
    (box_count,) = lines.read("d", "materialBoxCount")
    material_boxes = lines.read_list(box_count, "ddddddd", "x1 y1 z1 x2 y2 z2 material")
    (transmitter_count,) = lines.read("d", "transmitterBoxCount")
    transmitter_boxes = lines.read_list(transmitter_count, "ddddddd", "x1 y1 z1 x2 y2 z2 step")
    stimulus = tuple(lines.read("dffffd", "the stimulus type, amplitude, start, frequency, "
                                          "shape and component"))
    (receiver_count,) = lines.read("d", "receiverBoxCount")
    receiver_boxes = lines.read_list(receiver_count, "dddddddd", "x1 y1 z1 x2 y2 z2 mode step")

    config = RunConfig(path, max_memory, max_conductivity, max_stretching, exponent, length,
                       nx, ny, nz, dx, dy, dz, dt, receiver_divider, snap_divider, plane,
                       position, mode, layers, materials, material_boxes, transmitter_boxes,
                       stimulus, receiver_boxes)
    for name in ("nx", "ny", "nz"):
        if getattr(config, name) <= 0:
            raise PlotError(f"configuration file {path}: {name} must be positive")
    for name in ("dx", "dy", "dz"):
        if not getattr(config, name) > 0:
            raise PlotError(f"configuration file {path}: {name} must be positive")
    if plane not in (1, 2, 3):
        raise PlotError(f"configuration file {path}: snapshot plane {plane} is not 1, 2 or 3")
    if receiver_divider <= 0 or snap_divider <= 0:
        raise PlotError(f"configuration file {path}: the dividers must be at least 1")
    if layers < 0:
        raise PlotError(f"configuration file {path}: pmlLayers must not be negative")
    return config


def run_config(rundir, name="sim.cfg"):
    path = os.path.join(rundir, name)
    if not os.path.isfile(path):
        hint = ""
        if os.path.isfile(os.path.join(rundir, "scene.toml")):
            # the tool reads configuration files; velmora writes the one of a scene
            hint = (f"; {rundir} holds scene.toml: write its configuration with "
                    f"'velmora --write-cfg {rundir} scene.cfg' and add '--config scene.cfg'")
        raise PlotError(f"configuration file {path} does not exist{hint}")
    return read_config(path)


def time_step(config, rundir):
    """The time step of the run in seconds. A positive dt of the file is the time step;
    a negative one is a fraction of the Courant limit, and the step the run used is then
    read from the time column of stimulus.out (one line per step) or output.dat (one
    record every receiverDivider steps). Without either file it is derived from the
    Courant limit as velmora derives it."""
    if config.dt > 0:
        return config.dt
    for name, steps_per_line in (("stimulus.out", 1), ("output.dat", config.receiverDivider)):
        path = os.path.join(rundir, name)
        if os.path.isfile(path) and os.path.getsize(path) > 0:
            times = load_table(path, name)[:, 0]
            if times.size >= 2 and times[-1] > 0:
                return float(times[-1]) * 1e-9 / ((times.size - 1) * steps_per_line)
    return float(np.float32(-np.float32(config.dt) * np.float32(config.courantLimit)))
