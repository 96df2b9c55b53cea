"""The results of a run as one NumPy .npz or HDF5 file.

Datasets are named group/name, the same in both formats:

  traces/time           (records,)            time of each receiver record, s
  traces/values         (records, receivers)  field at each receiver, one column per receiver
  receivers/cell        (receivers, 3)        x, y, z cell indices
  receivers/position    (receivers, 3)        lower corner of the cell, m (as in the header)
  receivers/mode        (receivers,)          field mode 0..7
  receivers/mode_label  (receivers,)          H_total, H_x, ..., E_total
  stimulus/time         (steps,)              s
  stimulus/value        (steps,)              the value written into the transmitter cells
  snapshots/values      (frames, rows, cols)  the plane of every snapshot of the run
  snapshots/time        (frames,)             s
  snapshots/step        (frames,)             time step of each frame
  snapshots/number      (frames,)             number of its file pic_NNNNN.dat
  snapshots/row_index, snapshots/column_index cell indices of rows and columns
  snapshots/row_coordinate, snapshots/column_coordinate   index x cell size, m
  snapshots/axes        ("time", row axis, column axis), e.g. ("time", "y", "x")
  snapshots/fixed_axis, snapshots/position, snapshots/position_m, snapshots/mode_label

Values are those of the text files (read as double precision). A group whose file is
absent is left out. In HDF5 the axes of snapshots/values and traces/values are attached as
dimension scales, and the strings are variable-length UTF-8.
"""
import os

import numpy as np

from .common import MODE_LABELS, PlotError, mode_label, output_dir
from .snapshots import Series, list_snapshots
from .traces import read_stimulus, read_traces


def trace_datasets(rundir):
    path = os.path.join(rundir, "output.dat")
    if not os.path.isfile(path):
        return {}
    receivers, times, values = read_traces(path)
    labels = [r["mode"] for r in receivers]
    return {
        "traces/time": times,
        "traces/values": values,
        "receivers/cell": np.array([r["cell"] for r in receivers], dtype=np.int32).reshape(-1, 3),
        "receivers/position": np.array([r["position"] for r in receivers], dtype=np.float64).reshape(-1, 3),
        "receivers/mode": np.array([MODE_LABELS.index(m) if m in MODE_LABELS else -1 for m in labels],
                                   dtype=np.int8),
        "receivers/mode_label": np.array(labels, dtype=str),
    }


def stimulus_datasets(rundir):
    path = os.path.join(rundir, "stimulus.out")
    if not os.path.isfile(path) or os.path.getsize(path) == 0:
        return {}
    times, values = read_stimulus(path)
    return {"stimulus/time": times, "stimulus/value": values}


def snapshot_datasets(rundir, config_name, quiet):
    try:
        list_snapshots(rundir)
    except PlotError:
        return {}  # a run without snapshot files still exports its traces
    series = Series(rundir, config_name)
    plane = series.plane
    numbers = [number for number, _ in series.files]
    rows = np.arange(plane.rows) + plane.row_first
    cols = np.arange(plane.cols) + plane.col_first
    return {
        "snapshots/values": np.stack(series.load_all(quiet)),
        "snapshots/time": np.array([series.time(n) for n in numbers], dtype=np.float64),
        "snapshots/step": np.array([series.step(n) for n in numbers], dtype=np.int64),
        "snapshots/number": np.array(numbers, dtype=np.int64),
        "snapshots/row_index": rows.astype(np.int32),
        "snapshots/column_index": cols.astype(np.int32),
        "snapshots/row_coordinate": rows * plane.row_size,
        "snapshots/column_coordinate": cols * plane.col_size,
        "snapshots/axes": np.array(["time", plane.row_axis, plane.col_axis]),
        "snapshots/fixed_axis": np.array(plane.fixed),
        "snapshots/position": np.array(plane.position, dtype=np.int32),
        "snapshots/position_m": np.array(plane.position_m, dtype=np.float64),
        "snapshots/mode_label": np.array(mode_label(series.config.snapshotMode)),
    }


def collect(rundir, config_name="sim.cfg", quiet=True):
    datasets = {}
    datasets.update(trace_datasets(rundir))
    datasets.update(stimulus_datasets(rundir))
    datasets.update(snapshot_datasets(rundir, config_name, quiet))
    if not datasets:
        raise PlotError(f"{rundir} holds no results: no output.dat, stimulus.out or pic_*.dat")
    return datasets


def write_npz(path, datasets):
    # through an open file, so that numpy writes exactly the name given
    with open(path, "wb") as out:
        np.savez_compressed(out, **datasets)


# dimension scales of the HDF5 file: dataset -> the datasets along its axes
_SCALES = {
    "snapshots/values": ("snapshots/time", "snapshots/row_coordinate", "snapshots/column_coordinate"),
    "traces/values": ("traces/time", None),
    "stimulus/value": ("stimulus/time",),
}


def write_hdf5(path, datasets):
    try:
        import h5py
    except ImportError:
        raise PlotError("HDF5 export needs h5py (Debian package python3-h5py)") from None
    with h5py.File(path, "w") as out:
        out.attrs["producer"] = "velmora-plot export"
        for name, values in datasets.items():
            if values.dtype.kind == "U":
                out.create_dataset(name, data=values.astype(object), dtype=h5py.string_dtype())
            else:
                out.create_dataset(name, data=values)
        for name, scales in _SCALES.items():
            if name not in out:
                continue
            for axis, scale in enumerate(scales):
                if scale is None or scale not in out:
                    continue
                out[scale].make_scale(scale.split("/")[-1])
                out[name].dims[axis].attach_scale(out[scale])


def render(args):
    fmt = args.format
    if fmt is None:
        fmt = "hdf5" if args.output and args.output.lower().endswith((".h5", ".hdf5")) else "npz"
    if args.output:
        path = args.output
        folder = os.path.dirname(os.path.abspath(path))
        if not os.path.isdir(folder):
            raise PlotError(f"the folder {folder} of the export file does not exist")
    else:
        path = os.path.join(output_dir(args.rundir, None), "results.npz" if fmt == "npz" else "results.h5")
    datasets = collect(args.rundir, args.config, args.quiet)
    try:
        if fmt == "npz":
            write_npz(path, datasets)
        else:
            write_hdf5(path, datasets)
    except OSError as error:
        raise PlotError(f"cannot write {path}: {error.strerror or error}") from None
    groups = sorted({name.split("/")[0] for name in datasets})
    print(f"wrote {path} ({', '.join(groups)})")
    return 0
