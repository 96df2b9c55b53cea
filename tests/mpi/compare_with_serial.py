#!/usr/bin/env python3
"""Distributed runs of velmora against the serial program, byte for byte.

Every case runs a small scene under mpirun with some number of processes (and threads
per process, cuts, step form) and compares every file of the run directory and the
standard output with the run of the same scene by the program started without a
launcher (the serial program). Standard output may differ only by the one line a
distributed run adds after the memory report; the remaining-time estimate of the
progress line, which follows the wall clock in whole seconds, is masked in both.
The failure cases check the exit code and the message, and that no run hangs.

  compare_with_serial.py VELMORA GROUP [--serial PLAIN_VELMORA]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

TIMEOUT = 120  # seconds for one run; a run that does not end within it counts as hung


def scene(nx, ny, nz, layers, length, snapshot, receivers, transmitter, max_memory=100000000,
          materials=True, pulse="1.5e-10 4e-11"):
    """The text of a configuration: a lossy dielectric box and a conducting box that
    touch the x faces (so their materials reach into the x-slabs) and cross the cuts."""
    lines = ["3", str(max_memory), "0.5", "1.0", "2", length, f"{nx} {ny} {nz}",
             "0.005 0.005 0.005", "-0.99", "1", snapshot, str(layers)]
    if materials:
        lines += ["1", "4.0 0.05", "2",
                  f"{nx // 3} 1 0 {nx - 1} {ny - 2} {nz // 2} 2",
                  f"0 {ny // 3} {nz - 2} {nx // 2} {ny // 2} {nz - 1} 1"]
    else:
        lines += ["0", "0"]
    lines += ["1", transmitter, f"2 1.0 {pulse} 0 2", str(len(receivers))] + receivers
    return "\n".join(lines) + "\n"


def every_plane_receivers(nx, ny, nz):
    """Eight receiver lines along every x-plane of SimSpace, one per field mode."""
    return [f"0 {1 + m % (ny - 2)} {m % nz} {nx - 1} {1 + m % (ny - 2)} {m % nz} {m} 1" for m in range(8)]


# Scene A: 10 x 6 x 5 cells, 3 layers: 16 x-planes (-3..12); the transmitter at x = 5.
def scene_a(snapshot):
    return scene(10, 6, 5, 3, "4e-10", snapshot, every_plane_receivers(10, 6, 5), "5 3 2 5 3 2 1")


# Scene B: 4 x 4 x 4 cells, 2 layers: 8 x-planes, for one plane per process.
SCENE_B = scene(4, 4, 4, 2, "2e-10", "5 3 2 4", every_plane_receivers(4, 4, 4), "2 2 2 2 2 2 1")

# Scene C: 56 x 48 x 48 cells, 4 layers: large enough for two threads in each of three
# processes; a short pulse near the y-low layers and a cut.
SCENE_C = scene(56, 48, 48, 4, "2.5e-10", "5 1 20 6",
                ["0 3 24 55 3 24 6 5", "0 10 30 55 10 30 0 11", "0 1 2 55 1 2 5 1"], "21 3 24 21 3 24 1",
                pulse="6e-11 2e-11")

SNAPSHOT_X = scene_a("10 1 4 7")   # plane x = 4: the cut of --x-cuts=4, all modes' total E
SNAPSHOT_Y = scene_a("10 2 3 5")   # plane y = 3, E_y
SNAPSHOT_Z = scene_a("10 3 2 0")   # plane z = 2, H_total

# name: (scene, processes, threads per process, extra arguments)
RUNS = {
    "snapshot-x": [(SNAPSHOT_X, n, 1, []) for n in (1, 2, 3, 4)] + [(SNAPSHOT_X, 2, 1, ["--x-cuts=4"])],
    "snapshot-y": [(SNAPSHOT_Y, n, 1, []) for n in (1, 2, 3, 4)],
    "snapshot-z": [(SNAPSHOT_Z, n, 1, []) for n in (1, 2, 3, 4)],
    "plain-step": [(SNAPSHOT_Z, n, 1, ["--plain-step"]) for n in (2, 3)] + [(SNAPSHOT_X, 3, 1, ["--plain-step", "--x-cuts=-2,4"])],
    "pinned-cuts": [
        (SNAPSHOT_Z, 3, 1, ["--x-cuts=-2,-1"]),   # a process of one plane inside pmlXLow
        (SNAPSHOT_Z, 3, 1, ["--x-cuts=-1,11"]),   # cuts in both x-slabs
        (SNAPSHOT_Z, 3, 1, ["--x-cuts=10,12"]),   # a cut on the x-high face, one plane last
        (SNAPSHOT_Z, 2, 1, ["--x-cuts=5"]),       # the transmitter on the first plane of a process
        (SNAPSHOT_Y, 4, 1, ["--x-cuts=0,5,6"]),   # cuts on both faces of SimSpace and a one-plane process
        (SCENE_B, 8, 1, []),                      # one plane per process
        (SNAPSHOT_Z, 3, 1, ["--layer-grading=staggered"]),  # the magnetic stretch grids too
        (SNAPSHOT_Y, 3, 1, ["--volume=10:E_z,H_total,E_total"]),  # volume files of every cell
        (SNAPSHOT_Y, 4, 1, ["--volume=20:H_x", "--x-cuts=-2,0,11"]),  # with processes of x-slab planes only
    ],
    # Runs that stop: a stimulus that is not finite, a field that grows beyond the
    # floats (a time step above the Courant limit); every process stops alike.
    "unstable": [(scene_a("10 3 2 6").replace("2 1.0 1.5e-10 4e-11 0 2", "2 1.0 1.5e-10 0 0 2"), n, 1, [])
                 for n in (2, 3)] +
                [(scene_a("10 3 2 6").replace("\n-0.99\n", "\n3e-11\n").replace("4e-10", "6e-9"), n, 1, [])
                 for n in (2, 3)],
    "threads": [(SCENE_C, 2, 2, []), (SCENE_C, 3, 2, []), (SCENE_C, 3, 2, ["--x-cuts=-2,30"])],
}


def launcher(processes, threads):
    # No single-copy transfers between the processes: where ptrace is restricted
    # (containers), Open MPI would fall back with a warning on standard error.
    command = ["mpirun", "--oversubscribe", "--bind-to", "none", "--mca", "btl_vader_single_copy_mechanism", "none",
               "-np", str(processes),
               "-x", f"OMP_NUM_THREADS={threads}", "-x", "OMP_WAIT_POLICY=passive"]
    if os.geteuid() == 0:
        command.insert(1, "--allow-run-as-root")
    return command


def run(command, directory, env=None):
    try:
        done = subprocess.run(command, cwd=directory, capture_output=True, timeout=TIMEOUT, env=env)
    except subprocess.TimeoutExpired:
        return None
    return done


def serial_environment():
    """The environment of a run without a launcher: no MPI variables, one thread."""
    env = {k: v for k, v in os.environ.items() if not re.match(r"^(OMPI_|PMIX_|PMI_)", k)}
    env["OMP_NUM_THREADS"] = "1"
    return env


def normalised_output(text, directory, distributed):
    text = text.replace(directory.encode(), b"RUNDIR")
    text = re.sub(rb"Remaining: [0-9:]+", b"Remaining: T", text)
    if distributed:
        lines = text.split(b"\n")
        added = [i for i, line in enumerate(lines) if line.startswith(b"Shared by ")]
        if len(added) != 1:
            return None
        # The added line and the blank line after it.
        del lines[added[0]:added[0] + 2]
        text = b"\n".join(lines)
    return text


def without_launcher_notes(error):
    """Standard error less the notes mpirun adds between lines of dashes when a process
    ends with a non-zero exit code."""
    return re.sub(rb"-{40,}\n.*?-{40,}\n", b"", error, flags=re.S)


def run_files(directory):
    return {name: open(os.path.join(directory, name), "rb").read() for name in sorted(os.listdir(directory))}


def make_run_directory(root, name, config):
    directory = os.path.join(root, name)
    os.makedirs(directory)
    with open(os.path.join(directory, "sim.cfg"), "w") as f:
        f.write(config)
    return directory


def compare(label, reference, reference_dir, candidate, candidate_dir, distributed):
    faults = []
    if candidate is None:
        return [f"{label}: no end within {TIMEOUT} s"]
    if candidate.returncode != reference.returncode:
        faults.append(f"{label}: exit code {candidate.returncode} (serial {reference.returncode}): "
                      f"{candidate.stderr.decode(errors='replace')[-800:]}")
    if without_launcher_notes(candidate.stderr) != reference.stderr:
        faults.append(f"{label}: standard error differs: {candidate.stderr.decode(errors='replace')[-800:]}")
    expected = normalised_output(reference.stdout, reference_dir, False)
    got = normalised_output(candidate.stdout, candidate_dir, distributed)
    if got != expected:
        faults.append(f"{label}: standard output differs (or lacks the one added line)")
    want, have = run_files(reference_dir), run_files(candidate_dir)
    if sorted(want) != sorted(have):
        faults.append(f"{label}: files {sorted(have)} instead of {sorted(want)}")
    for name in sorted(set(want) & set(have)):
        if want[name] != have[name]:
            faults.append(f"{label}: {name} differs")
    return faults


def comparison_group(velmora, group, root):
    faults = []
    references = {}
    for number, (config, processes, threads, extra) in enumerate(RUNS[group]):
        # Options that change the results are given to the serial run too.
        options = [a for a in extra if a.startswith(("--layer-grading=", "--volume="))]
        key = (config, tuple(options))
        if key not in references:
            directory = make_run_directory(root, f"serial{len(references)}", config)
            done = run([velmora] + options + [directory], directory, serial_environment())
            if done is None:
                return ["the serial run did not end"]
            references[key] = (done, directory)
        reference, reference_dir = references[key]
        label = f"np {processes} x {threads} threads {' '.join(extra)}".strip()
        directory = make_run_directory(root, f"run{number}", config)
        done = run(launcher(processes, threads) + [velmora] + extra + [directory], directory)
        found = compare(label, reference, reference_dir, done, directory, processes > 1)
        print(("FAIL " if found else "ok   ") + label, flush=True)
        faults += found
    return faults


def expect_failure(label, done, exit_code, message):
    if done is None:
        return [f"{label}: no end within {TIMEOUT} s"]
    faults = []
    if exit_code is None and done.returncode == 0:
        faults.append(f"{label}: exit code 0, expected a failure")
    if exit_code is not None and done.returncode != exit_code:
        faults.append(f"{label}: exit code {done.returncode}, expected {exit_code}")
    error = done.stderr.decode(errors="replace")
    if error.count(message) != 1:
        faults.append(f"{label}: message {message!r} not printed once: {error[-1500:]}")
    print(("FAIL " if faults else "ok   ") + label, flush=True)
    return faults


def failure_group(velmora, serial, root):
    faults = []
    # More processes than x-planes: refused on every process before any allocation.
    d = make_run_directory(root, "refused", SCENE_B)
    done = run(launcher(9, 1) + [velmora, d], d)
    faults += expect_failure("np 9 on 8 planes", done, 255,
                             "9 processes cannot share the 8 x-planes of the padded box")
    if done is not None and "Allocated" in done.stdout.decode(errors="replace"):
        faults.append("np 9 on 8 planes: storage was allocated before the refusal")
    # Pinned cuts that do not fit the run.
    d = make_run_directory(root, "badcuts", SCENE_B)
    faults += expect_failure("--x-cuts outside the box", run(launcher(2, 1) + [velmora, "--x-cuts=6", d], d), 255,
                             "the --x-cuts planes must increase strictly between -L and nx+L")
    # A configuration refused by the verdict: every process alike, one message.
    d = make_run_directory(root, "verdict", SNAPSHOT_Z.replace("\n10 6 5\n", "\n10 6 -5\n"))
    faults += expect_failure("verdict on 3 processes", run(launcher(3, 1) + [velmora, d], d), 1,
                             "Since there is something wrong, please correct your configfile")
    # The memory limit.
    d = make_run_directory(root, "memory", SNAPSHOT_Z.replace("\n100000000\n", "\n1000\n", 1))
    faults += expect_failure("memory limit on 2 processes", run(launcher(2, 1) + [velmora, d], d), 255,
                             "bytes are allowed. Terminating.")
    # stimulus.out cannot be created (a directory of that name).
    d = make_run_directory(root, "nostimulus", SNAPSHOT_Z)
    os.makedirs(os.path.join(d, "stimulus.out"))
    faults += expect_failure("stimulus.out not creatable", run(launcher(2, 1) + [velmora, d], d), 255,
                             "Could not write to file")
    # A snapshot file that cannot be written on the first process, mid-run: the whole
    # run ends with the message, the other processes do not wait for ever.
    d = make_run_directory(root, "nosnapshot", SNAPSHOT_Z)
    os.makedirs(os.path.join(d, "pic_00020.dat"))
    faults += expect_failure("snapshot not writable mid-run", run(launcher(3, 1) + [velmora, d], d), None,
                             "Cannot generate")
    # A run directory in use by another run: refused on every process alike.
    d = make_run_directory(root, "locked", SNAPSHOT_Z)
    holder = subprocess.Popen(["/usr/bin/flock", d, "sleep", "30"])
    try:
        time.sleep(0.5)  # the lock taken
        faults += expect_failure("run directory in use", run(launcher(2, 1) + [velmora, d], d), 255,
                                 "is in use by another run")
    finally:
        holder.kill()
        holder.wait()
    # Without a launcher the MPI build is the serial program: the same files and output
    # as the plain build's program.
    if serial:
        a = make_run_directory(root, "plain", SNAPSHOT_X)
        b = make_run_directory(root, "nolauncher", SNAPSHOT_X)
        plain = run([serial, a], a, serial_environment())
        alone = run([velmora, b], b, serial_environment())
        found = compare("without a launcher against the plain build", plain, a, alone, b, False)
        print(("FAIL " if found else "ok   ") + "without a launcher against the plain build", flush=True)
        faults += found
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("velmora")
    parser.add_argument("group", choices=sorted(RUNS) + ["failures"])
    parser.add_argument("--serial", help="the program of a build without MPI")
    args = parser.parse_args()
    args.velmora = os.path.abspath(args.velmora)
    if args.serial:
        args.serial = os.path.abspath(args.serial)
    root = tempfile.mkdtemp(prefix="velmora-mpi-")
    try:
        if args.group == "failures":
            serial = args.serial if args.serial and os.path.exists(args.serial) else None
            if args.serial and serial is None:
                print(f"note: {args.serial} not built; the comparison with the plain build is left out")
            faults = failure_group(args.velmora, serial, root)
        else:
            faults = comparison_group(args.velmora, args.group, root)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
