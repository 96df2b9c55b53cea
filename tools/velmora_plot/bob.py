"""quillet1's volume frames: the index file Quillet1c.viz, the brick-of-bytes files it
lists, and PNG slices of one plane of each frame with their animated GIF."""
import os
import re

import numpy as np

from .common import (PlotError, Progress, colour_bar, colour_limit, image_figure,
                     output_dir, save_gif)

INDEX_NAME = "Quillet1c.viz"
_FRAME = re.compile(r"^(\d+)x(\d+)x(\d+) (\S+)\s*$")
_ITERATION = re.compile(r"(\d+)\.bob$")


class Frame:
    def __init__(self, shape, name, bbox, low, high, line):
        self.nx, self.ny, self.nz = shape
        self.name, self.bbox, self.low, self.high, self.line = name, bbox, low, high, line
        match = _ITERATION.search(name)
        self.iteration = int(match.group(1)) if match else None

    @property
    def scale(self):
        """Field value of one byte step: the frame's largest magnitude over 127."""
        norm = max(abs(self.low), abs(self.high))
        return (norm if norm != 0.0 else 2.0 ** -52) / 127.0


def read_index(path):
    """(start time, dt, colour map name, frames) of an index file: the lines '#Viz V1.0',
    'time: T DT', 'color: NAME', an empty line, then per frame 'NXxNYxNZ FILE' and
    'bbox: 0.0 0.0 0.0 X Y Z MIN MAX'."""
    if not os.path.isfile(path):
        raise PlotError(f"index file {path} does not exist")
    try:
        with open(path, encoding="latin-1") as handle:
            lines = handle.read().split("\n")
    except OSError as error:
        raise PlotError(f"cannot read the index file {path}: {error.strerror or error}") from None

    def bad(number, expected):
        text = lines[number - 1] if number <= len(lines) else ""
        return PlotError(f"index file {path} is malformed: line {number} should be "
                         f"{expected}: {text[:60]!r}")

    if len(lines) < 4 or not lines[0].startswith("#Viz"):
        raise bad(1, "'#Viz V1.0'")
    time = lines[1].split()
    try:
        if time[0] != "time:" or len(time) < 3:
            raise ValueError
        start, dt = float(time[1]), float(time[2])
    except (ValueError, IndexError):
        raise bad(2, "'time: START DT'") from None
    if not lines[2].startswith("color:"):
        raise bad(3, "'color: NAME'")
    colormap = lines[2][len("color:"):].strip()
    frames = []
    body = lines[4:]
    while body and body[-1].strip() == "":
        body.pop()
    if len(body) % 2:
        raise bad(5 + len(body), "a 'bbox:' line after the frame line")
    for index in range(0, len(body), 2):
        number = 5 + index
        match = _FRAME.match(body[index])
        if not match:
            raise bad(number, "'NXxNYxNZ FILE'")
        fields = body[index + 1].split()
        try:
            if fields[0] != "bbox:" or len(fields) != 9:
                raise ValueError
            numbers = [float(v) for v in fields[1:]]
        except (ValueError, IndexError):
            raise bad(number + 1, "'bbox: 0.0 0.0 0.0 X Y Z MIN MAX'") from None
        shape = tuple(int(v) for v in match.groups()[:3])
        if min(shape) <= 0:
            raise bad(number, "a frame of positive extents")
        frames.append(Frame(shape, match.group(4), numbers[3:6], numbers[6], numbers[7], number))
    if not frames:
        raise PlotError(f"index file {path} lists no frames")
    return start, dt, colormap, frames


def load_frame(directory, frame):
    """The frame's field values as an array [z][y][x] (x varies fastest in the file),
    converted back from bytes: byte 127 is zero field, each byte step one `scale`."""
    path = os.path.join(directory, frame.name)
    if not os.path.isfile(path):
        raise PlotError(f"volume file {path} (index line {frame.line}) does not exist")
    data = np.fromfile(path, dtype=np.uint8)
    expected = frame.nx * frame.ny * frame.nz
    if data.size != expected:
        raise PlotError(f"volume file {path} is malformed: {data.size} bytes, but "
                        f"{frame.nx}x{frame.ny}x{frame.nz} needs {expected}")
    return (data.reshape(frame.nz, frame.ny, frame.nx).astype(np.float64) - 127.0) * frame.scale


_AXES = {"x": 2, "y": 1, "z": 0}


def slice_plane(volume, plane, position):
    """A 2-D slice [rows][columns] of a [z][y][x] volume and the names of its (column,
    row) axes: constant z gives rows y, columns x; constant y rows z, columns x;
    constant x rows z, columns y."""
    axis = _AXES[plane]
    if not 0 <= position < volume.shape[axis]:
        raise PlotError(f"slice position {position} is outside 0 to {volume.shape[axis] - 1} "
                        f"along {plane}")
    values = np.take(volume, position, axis=axis)
    columns, rows = {"z": ("x", "y"), "y": ("x", "z"), "x": ("y", "z")}[plane]
    return values, columns, rows


def render(args):
    directory = args.dir
    start, dt, _, frames = read_index(os.path.join(directory, INDEX_NAME))
    out = output_dir(directory, args.output)
    first = frames[0]
    if any((f.nx, f.ny, f.nz) != (first.nx, first.ny, first.nz) for f in frames):
        raise PlotError("the frames of the index file differ in size; slices need one size")
    counts = {"x": first.nx, "y": first.ny, "z": first.nz}
    position = args.position if args.position is not None else counts[args.plane] // 2
    lengths = dict(zip("xyz", first.bbox))

    slices = []
    with Progress("reading frames", len(frames), not args.quiet) as progress:
        for frame in frames:
            values, columns, rows = slice_plane(load_frame(directory, frame), args.plane, position)
            slices.append(values)
            progress.step()
    limit = args.limit if args.limit is not None else colour_limit(slices, args.percentile)

    extent = [0, lengths[columns], 0, lengths[rows]]
    aspect = (lengths[rows] / lengths[columns]) if lengths[columns] > 0 and lengths[rows] > 0 else 1.0
    fig = image_figure(args.width, aspect)
    ax = fig.add_subplot()
    image = ax.imshow(slices[0], origin="lower", extent=extent, cmap=args.cmap,
                      vmin=-limit, vmax=limit, interpolation="nearest")
    ax.set_aspect("equal" if lengths[columns] > 0 and lengths[rows] > 0 else "auto")
    ax.set_xlabel(f"{columns} (m)")
    ax.set_ylabel(f"{rows} (m)")
    colour_bar(fig, ax, image, "E_z")
    title = ax.set_title("")
    position_m = (position + 0.5) * lengths[args.plane] / counts[args.plane]

    pngs = []
    with Progress("rendering frames", len(frames), not args.quiet) as progress:
        for index, (frame, values) in enumerate(zip(frames, slices)):
            image.set_data(values)
            if args.per_frame:
                frame_limit = args.limit if args.limit is not None else colour_limit([values], args.percentile)
                image.set_clim(-frame_limit, frame_limit)
            iteration = frame.iteration if frame.iteration is not None else index
            title.set_text(f"E_z, {args.plane} = {position_m:.4g} m — iteration {iteration}, "
                           f"t = {(start + iteration * dt) * 1e9:.4g} ns")
            png = os.path.join(out, os.path.splitext(os.path.basename(frame.name))[0] + ".png")
            fig.savefig(png)
            pngs.append(png)
            progress.step()
    if not args.no_gif:
        gif = save_gif(pngs, os.path.join(out, "bob.gif"), args.fps)
        print(f"wrote {len(pngs)} PNG files and {gif}")
    else:
        print(f"wrote {len(pngs)} PNG files to {out}")
    return 0
