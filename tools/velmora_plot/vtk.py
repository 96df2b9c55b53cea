"""The snapshot series as VTK XML image files (.vti, binary appended float32 values by
default, ASCII on request) and a ParaView time series (.pvd) that lists them with their
times in seconds."""
import os
from xml.sax.saxutils import quoteattr

import numpy as np

from .common import Progress, mode_label, output_dir
from .snapshots import Series, load_snapshot


def plane_extent(series):
    """WholeExtent (x0 x1 y0 y1 z0 z1) in cell indices of the snapshot plane: the fixed
    axis holds the plane's index, the others the index ranges of rows and columns."""
    plane = series.plane
    ranges = {plane.fixed: (plane.position, plane.position),
              plane.col_axis: (plane.col_first, plane.col_first + plane.cols - 1),
              plane.row_axis: (plane.row_first, plane.row_first + plane.rows - 1)}
    return [v for axis in "xyz" for v in ranges[axis]]


def write_vti(path, values, extent, spacing, name, binary=True):
    """One image file. Points sit at index * spacing; the values of a [rows][columns]
    plane, row after row, are already in VTK's order (x fastest, then y, then z) for
    every plane of the snapshot files, as they are for a [z][y][x] volume.

    binary: the values as raw little-endian float32 in the appended-data section (one
    64-bit byte count, then the bytes), 4 bytes a value; else as ASCII text in the
    DataArray element, which any XML reader can parse."""
    text_extent = " ".join(str(v) for v in extent)
    data = np.ascontiguousarray(values, dtype="<f4").ravel()
    array_format = 'format="appended" offset="0"' if binary else 'format="ascii"'
    with open(path, "wb") as out:
        out.write(('<?xml version="1.0"?>\n'
                   '<VTKFile type="ImageData" version="1.0" byte_order="LittleEndian" '
                   'header_type="UInt64">\n'
                   f'  <ImageData WholeExtent="{text_extent}" Origin="0 0 0" '
                   f'Spacing="{spacing[0]:.9g} {spacing[1]:.9g} {spacing[2]:.9g}">\n'
                   f'    <Piece Extent="{text_extent}">\n'
                   f'      <PointData Scalars={quoteattr(name)}>\n'
                   f'        <DataArray type="Float32" Name={quoteattr(name)} {array_format}')
                  .encode("ascii"))
        if binary:
            out.write(b"/>\n")
        else:
            out.write(b">\n")
            np.savetxt(out, data.astype(np.float64), fmt="%.9g")
            out.write(b"        </DataArray>\n")
        out.write(b"      </PointData>\n      <CellData/>\n    </Piece>\n  </ImageData>\n")
        if binary:
            out.write(b'  <AppendedData encoding="raw">\n   _')
            out.write(np.uint64(data.nbytes).astype("<u8").tobytes())
            out.write(data.tobytes())
            out.write(b"\n  </AppendedData>\n")
        out.write(b"</VTKFile>\n")


def write_pvd(path, entries):
    """entries: (time in s, file name relative to the .pvd)."""
    with open(path, "w", encoding="ascii") as out:
        out.write('<?xml version="1.0"?>\n'
                  '<VTKFile type="Collection" version="0.1" byte_order="LittleEndian">\n'
                  '  <Collection>\n')
        for time, name in entries:
            out.write(f'    <DataSet timestep="{time:.9g}" group="" part="0" '
                      f'file={quoteattr(name)}/>\n')
        out.write("  </Collection>\n</VTKFile>\n")


def render(args):
    series = Series(args.rundir, args.config)
    out = output_dir(args.rundir, args.output)
    config = series.config
    extent = plane_extent(series)
    spacing = (config.dx, config.dy, config.dz)
    name = mode_label(config.snapshotMode)
    entries = []
    with Progress("writing VTK files", len(series.files), not args.quiet) as progress:
        for number, path in series.files:
            values = load_snapshot(path, series.plane)
            vti = os.path.basename(path)[:-4] + ".vti"
            write_vti(os.path.join(out, vti), values, extent, spacing, name, binary=not args.ascii)
            entries.append((series.time(number), vti))
            progress.step()
    pvd = os.path.join(out, "snapshots.pvd")
    write_pvd(pvd, entries)
    print(f"wrote {len(entries)} VTK image files and {pvd}")
    return 0
