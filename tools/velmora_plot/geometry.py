"""Slices of a run's geometry from the files `velmora --check RUNDIR` writes:
geometry-materials.vti (the material index of every cell) and geometry-cells.vti (the
transmitter and receiver cells), drawn with the transmitters and receivers marked."""
import os
import re
import struct

import numpy as np
from matplotlib.colors import ListedColormap
from matplotlib.figure import Figure

from .common import PlotError, output_dir, require_file

_TYPES = {"UInt8": np.uint8, "UInt16": np.uint16, "Int32": np.int32, "UInt32": np.uint32}
# Free space white, the perfect conductor black, further materials from a qualitative map.
_MATERIAL_COLOURS = ["#ffffff", "#202020", "#c8a86b", "#8fb3d9", "#b5651d", "#9acd80",
                     "#d98fb3", "#a0a0a0", "#f0d060", "#7070c0"]


def read_cell_image(path):
    """(cell counts nx, ny, nz; spacing; {name: array [x][y][z]}) of a .vti file of cell
    data in binary appended raw form with UInt64 sizes, as velmora writes them."""
    require_file(path, "geometry file")
    with open(path, "rb") as f:
        data = f.read()
    marker = data.find(b"<AppendedData")
    start = data.find(b"_", marker) + 1 if marker >= 0 else -1
    if start <= 0:
        raise PlotError(f"geometry file {path} has no appended data section")
    head = data[:marker].decode("latin-1")
    extent = re.search(r'WholeExtent="([^"]+)"', head)
    spacing = re.search(r'Spacing="([^"]+)"', head)
    if not extent or not spacing:
        raise PlotError(f"geometry file {path} is malformed: no extent or spacing")
    e = [int(v) for v in extent.group(1).split()]
    counts = (e[1] - e[0], e[3] - e[2], e[5] - e[4])
    arrays = {}
    for match in re.finditer(r'<DataArray type="(\w+)" Name="(\w+)" format="appended" offset="(\d+)"', head):
        kind, name, offset = match.group(1), match.group(2), int(match.group(3))
        if kind not in _TYPES:
            raise PlotError(f"geometry file {path}: array {name} has the unknown type {kind}")
        at = start + offset
        (size,) = struct.unpack("<Q", data[at:at + 8])
        values = np.frombuffer(data[at + 8:at + 8 + size], dtype=np.dtype(_TYPES[kind]).newbyteorder("<"))
        if values.size != counts[0] * counts[1] * counts[2]:
            raise PlotError(f"geometry file {path}: array {name} holds {values.size} values, "
                            f"expected {counts[0] * counts[1] * counts[2]}")
        # VTK order is x fastest: reshape as [z][y][x], then turn to [x][y][z].
        arrays[name] = values.reshape(counts[2], counts[1], counts[0]).transpose(2, 1, 0)
    return counts, [float(v) for v in spacing.group(1).split()], arrays


def _slice(volume, axis, index):
    return np.take(volume, index, axis=axis)


def render(args):
    materials_path = os.path.join(args.rundir, "geometry-materials.vti")
    cells_path = os.path.join(args.rundir, "geometry-cells.vti")
    if not os.path.isfile(materials_path):
        raise PlotError(f"no {materials_path}: run velmora --check {args.rundir} first")
    counts, spacing, arrays = read_cell_image(materials_path)
    _, _, cells = read_cell_image(cells_path)
    material = arrays["material"]
    transmitter, receiver = cells["transmitter"], cells["receiver"]
    driven = np.argwhere(transmitter > 0)
    centre = driven[0] if len(driven) else np.array(counts) // 2
    if args.cell:
        try:
            centre = np.array([int(v) for v in args.cell.split(",")])
        except ValueError:
            raise PlotError(f"--cell needs three cell indices I,J,K, not {args.cell}") from None
        if centre.size != 3 or np.any(centre < 0) or np.any(centre >= counts):
            raise PlotError(f"--cell {args.cell} lies outside the grid of {counts[0]} x {counts[1]} x {counts[2]} cells")
    top = int(material.max()) if material.size else 0
    colours = [_MATERIAL_COLOURS[m % len(_MATERIAL_COLOURS)] if m < 2 else
               _MATERIAL_COLOURS[2 + (m - 2) % (len(_MATERIAL_COLOURS) - 2)] for m in range(top + 1)]
    cmap = ListedColormap(colours)
    out = output_dir(args.rundir, args.output)
    fig = Figure(figsize=(args.width / 100, args.width / 100 * 0.42), dpi=100)
    names = "xyz"
    for panel, axis in enumerate((2, 1, 0)):  # the planes z, y and x = const through the centre
        u, v = [a for a in range(3) if a != axis]
        ax = fig.add_subplot(1, 3, panel + 1)
        plane = _slice(material, axis, centre[axis])
        extent = (0, counts[u] * spacing[u], 0, counts[v] * spacing[v])
        ax.imshow(plane.T, origin="lower", extent=extent, cmap=cmap, vmin=-0.5, vmax=top + 0.5,
                  interpolation="nearest")
        for grid, marker, colour, label in ((transmitter, "^", "red", "transmitter"),
                                            (receiver, "o", "blue", "receiver")):
            hits = np.argwhere(_slice(grid, axis, centre[axis]) > 0)
            if len(hits):
                ax.scatter((hits[:, 0] + 0.5) * spacing[u], (hits[:, 1] + 0.5) * spacing[v], s=12,
                           marker=marker, c=colour, label=label, linewidths=0)
        ax.set_xlabel(f"{names[u]} (m)")
        ax.set_ylabel(f"{names[v]} (m)")
        ax.set_title(f"{names[axis]} = {centre[axis] * spacing[axis]:.3g} m (cell {centre[axis]})", fontsize=9)
    handles, labels = [], []
    for ax in fig.axes:
        for h, l in zip(*ax.get_legend_handles_labels()):
            if l not in labels:
                handles.append(h)
                labels.append(l)
    if handles:
        fig.legend(handles, labels, loc="upper right", fontsize=8)
    fig.suptitle(f"Geometry of {os.path.basename(os.path.normpath(args.rundir))}: materials 0 (white, free space) "
                 f"to {top}; 1 black is the perfect conductor", fontsize=9)
    fig.tight_layout(rect=(0, 0, 1, 0.93))
    path = os.path.join(out, "geometry.png")
    fig.savefig(path)
    print(f"wrote {path}")
    return 0
