#!/usr/bin/env python3
"""Benchmark of whole runs against the I/O floors, a Python script doing the
same job, and the micro-benchmarks.

Builds nothing: give it a build folder holding attxfer (and, if built with
-DATTXFER_BENCH=ON, bench/micro_bench). For each profile it generates a spool
with make_spool.py into a temporary folder and, several times over and side
by side (each on a fresh copy, after a sync so that no earlier write-back
runs into the timing), measures:

- attxfer, under /usr/bin/time -v;
- python_contender.py, the same job done the plain way on Python's email
  package (not for the single-message scale profile);
- the plain floor: for each message that has an attachment, writing the new
  pairs the run delivered for it (data and control file) into the spool,
  copying the original pair into the backup folder, and removing the
  original, with plain file I/O;
- the flushed floor: the same, with every file fsync'ed one by one after it
  is written, and the spool and the backup folder fsync'ed before each
  original is removed (what a durable run cannot do without, done the
  simple way).

With --baseline DIR, a second attxfer (DIR/attxfer, another build, say of
the code before a change) runs in every round too, on its own fresh copy of
the same spool, right before or after ours by turns, and further rounds of
the two alone follow until there are --baseline-runs of them (11 unless
told); the report then gives each workload's new/old: the median over the
rounds of the ratio within one round, of wall time and of CPU time, and the
ratio of the peak memory, read off one run of the bench on one machine in
one moment.

It prints the median wall times and their ratios, MiB/s of attachment data
and peak memory, then the system calls per attachment of one run over the
one-run spool (strace -f -c), the memory-flatness check and the
micro-benchmarks.

A report, not a test: it always exits 0, and prints a "MISSES TARGET" line
for every target that is missed.

Usage: run_bench.py [--build DIR] [--baseline DIR] [--runs N]
                    [--baseline-runs N] [--profile NAME ...] [--dir DIR]
"""

import argparse
import json
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_spool  # noqa: E402

MIB = 1024 * 1024
NORMAL_EXIT = "Finished running ATTXFER.  Normal exit."
CONFIG = b"C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\nuser@example.org\r\n"
CONTENDER = os.path.join(HERE, "python_contender.py")

# Targets, as ratios to the plain floor measured in the same run.
RATIO_TARGETS = {"one-run": 3.0, "few-large": 3.0, "crowded": 3.0}
# How many times faster than the Python contender, in the same run.
SPEEDUP_TARGETS = {"one-run": 3.0, "few-large": 3.0}
SYSCALLS_PER_ATTACHMENT_TARGET = 30.0
PEAK_RSS_TARGET_MIB = 32.0
FLAT_SLACK_MIB = 4.0  # growth allowed from a 1 MiB to a 64 MiB attachment
MICRO_TARGET_MIB_S = 500.0
BASELINE_SLACK = 1.10  # new/old wall time allowed against --baseline

misses = []


def miss(text):
    misses.append(text)
    print("MISSES TARGET: " + text)


def copy_folder(src, dst):
    os.makedirs(dst, exist_ok=True)
    for name in sorted(os.listdir(src)):
        shutil.copyfile(os.path.join(src, name), os.path.join(dst, name))


def fresh_layout(root, spool):
    """A run folder: drive C: with SPOOL (a copy of `spool`), WORK, BACKUP."""
    if os.path.exists(root):
        shutil.rmtree(root)
    drive = os.path.join(root, "c")
    copy_folder(spool, os.path.join(drive, "SPOOL"))
    os.makedirs(os.path.join(drive, "WORK"))
    os.makedirs(os.path.join(drive, "BACKUP"))
    with open(os.path.join(root, "attxfer.cfg"), "wb") as f:
        f.write(CONFIG)
    # The copy's write-back must not run into the timing that follows.
    os.sync()
    return drive


def timed(command, cwd, env):
    """Runs `command` under /usr/bin/time -v; returns (seconds, peak RSS MiB,
    MiB written, CPU seconds (user and system), process)."""
    # The CPU time of what the run waited for (/usr/bin/time and the
    # program), in microseconds, where time -v gives hundredths.
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-v"] + command, cwd=cwd, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True)
    seconds = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    err = proc.stderr.decode("latin-1")
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", err)
    peak = int(match.group(1)) / 1024.0 if match else float("nan")
    # Bytes the kernel counted as written (512-byte units), page cache or not.
    match = re.search(r"File system outputs: (\d+)", err)
    written = int(match.group(1)) * 512 / MIB if match else float("nan")
    return seconds, peak, written, cpu, proc


def binary_env(drive):
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "ATTXFER_DRIVE_C": drive}


def run_binary(binary, root, drive):
    """Runs attxfer in `root`; returns (seconds, peak RSS MiB, MiB written,
    CPU seconds, ok, detail)."""
    seconds, peak, written, cpu, proc = timed([binary], root, binary_env(drive))
    out = proc.stdout.decode("latin-1")
    ok = NORMAL_EXIT in out
    detail = "" if ok else ("exit status %d; screen: %s; stderr: %s"
                            % (proc.returncode, out[-400:].strip(),
                               proc.stderr.decode("latin-1")[:600].strip()))
    return seconds, peak, written, cpu, ok, detail


def run_contender(root, spool):
    """Runs the Python contender on a fresh copy of `spool`; returns
    (seconds, peak RSS MiB, new data files, error text or None)."""
    drive = fresh_layout(root, spool)
    spool_out = os.path.join(drive, "SPOOL")
    seconds, peak, _, _, proc = timed(
        [sys.executable, CONTENDER, spool_out, os.path.join(drive, "BACKUP")],
        root, {"PATH": os.environ.get("PATH", "/usr/bin:/bin")})
    if proc.returncode != 0:
        return seconds, peak, 0, proc.stderr.decode("latin-1")[-600:].strip()
    return seconds, peak, len(new_files(spool, spool_out, ".d")), None


def new_files(spool_in, spool_out, ext):
    """Names of the files with extension `ext` the run added to the spool."""
    before = set(os.listdir(spool_in))
    return [name for name in sorted(os.listdir(spool_out))
            if name not in before and name.lower().endswith(ext)]


def delivery_plan(spool_in, spool_out, summary):
    """What the floors deliver: per message with an attachment, in order, its
    name and the (stem, data bytes, control bytes) of each new pair the run
    made for it. New pairs are named in sequence, one per attachment, in the
    order of the messages; the generator knows how many each message has."""
    pairs = []
    for name in new_files(spool_in, spool_out, ".d"):
        stem = name[:-2]
        with open(os.path.join(spool_out, name), "rb") as f:
            data = f.read()
        control = None
        if os.path.exists(os.path.join(spool_out, stem + ".x")):
            with open(os.path.join(spool_out, stem + ".x"), "rb") as f:
                control = f.read()
        pairs.append((stem, data, control))
    plan, start = [], 0
    names = summary["with_attachments"]
    for index, (name, count) in enumerate(zip(names, summary["attachment_counts"])):
        end = len(pairs) if index == len(names) - 1 else min(start + count, len(pairs))
        plan.append((name, pairs[start:end]))
        start = end
    return plan


def write_file(path, chunks, flush):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        for chunk in chunks:
            view = memoryview(chunk)
            while view:
                view = view[os.write(fd, view):]
        if flush:
            os.fsync(fd)
    finally:
        os.close(fd)


def read_chunks(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        while True:
            chunk = os.read(fd, MIB)
            if not chunk:
                return
            yield chunk
    finally:
        os.close(fd)


def sync_folder(path):
    fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def floor_once(spool, plan, scratch, flush):
    """Seconds to deliver what the run delivered, with nothing else done:
    per message, its new pairs into the spool, the original pair copied into
    the backup folder, the original removed. With `flush`, every file is
    fsync'ed after it is written, and both folders before the removal."""
    if os.path.exists(scratch):
        shutil.rmtree(scratch)
    work_spool = os.path.join(scratch, "spool")
    backup = os.path.join(scratch, "backup")
    copy_folder(spool, work_spool)
    os.makedirs(backup)
    os.sync()
    start = time.perf_counter()
    for name, pairs in plan:
        for stem, data, control in pairs:
            write_file(os.path.join(work_spool, stem + ".d"), (data,), flush)
            if control is not None:
                write_file(os.path.join(work_spool, stem + ".x"), (control,), flush)
        for ext in (".d", ".x"):
            write_file(os.path.join(backup, name + ext),
                       read_chunks(os.path.join(work_spool, name + ext)), flush)
        if flush:
            sync_folder(work_spool)
            sync_folder(backup)
        for ext in (".d", ".x"):
            os.unlink(os.path.join(work_spool, name + ext))
    return time.perf_counter() - start


def count_syscalls(binary, root, spool):
    """System calls of one run under strace -f -c: (total, [(calls, name)])
    sorted by count, or a message saying why there is no count."""
    if shutil.which("strace") is None:
        return "strace is missing (apt-get install strace): not counted"
    drive = fresh_layout(root, spool)
    out = os.path.join(root, "strace.txt")
    proc = subprocess.run(["strace", "-f", "-c", "-o", out, binary], cwd=root,
                          env=binary_env(drive), stdin=subprocess.DEVNULL,
                          capture_output=True)
    if NORMAL_EXIT not in proc.stdout.decode("latin-1") or not os.path.exists(out):
        return ("strace could not count a normal run (exit status %d: %s)"
                % (proc.returncode, proc.stderr.decode("latin-1")[-300:].strip()))
    with open(out, encoding="latin-1") as f:
        lines = f.read().splitlines()
    # The numbers stand right-aligned under their heads; the calls column ends
    # where its head ends (the errors column may be empty).
    head = next((line for line in lines if "calls" in line and "syscall" in line), None)
    if head is None:
        return "strace wrote no summary table"
    left = head.index("usecs/call") + len("usecs/call")
    right = head.index("calls", left) + len("calls")
    kinds, total = [], None
    for line in lines:
        fields = line.split()
        if not fields or not fields[0][0].isdigit():
            continue
        calls = line[left:right].strip()
        if not calls.isdigit():
            continue
        if fields[-1] == "total":
            total = int(calls)
        else:
            kinds.append((int(calls), fields[-1]))
    kinds.sort(reverse=True)
    return (total if total is not None else sum(c for c, _ in kinds)), kinds


def bench_profile(binary, tmp, profile, runs, size_mib=1, crowd=0,
                  contender=True, syscalls=False, baseline=None,
                  baseline_runs=0):
    """Returns a dict of figures, or None when the binary did not work.
    With a baseline, rounds past `runs` (up to `baseline_runs`) time only
    the two binaries."""
    spool = os.path.join(tmp, "%s-%d-spool" % (profile, size_mib))
    kind = "one-run" if profile == "crowded" else profile
    summary = make_spool.generate(kind, spool, size_mib=size_mib)
    if crowd:
        # Files that no spool pattern takes, as a busy spool folder holds:
        # every command still matches its pattern against all of them.
        for i in range(crowd):
            with open(os.path.join(spool, "LOG%05d.TXT" % i), "wb") as f:
                f.write(b"x\n")
    root = os.path.join(tmp, "run")
    scratch = os.path.join(tmp, "floor")
    walls, peaks, writes = [], [], []
    floors, flushed, py_walls, py_peaks = [], [], [], []
    base_walls, base_peaks, base_cpus = [], [], []
    # (our wall, the baseline's, our CPU time, the baseline's) of each round
    # in which both ran, the one right after the other.
    pairs = []
    plan, py_note, base_note = None, None, None
    rounds = max(runs, baseline_runs) if baseline is not None else runs
    # Side by side: each round runs every contender once, so that a slow
    # spell of the machine falls on all of them alike.
    for round_number in range(rounds):
        counted = len(base_walls)
        # The baseline goes first in every other round, so that neither
        # binary always meets the page cache the other one left.
        if baseline is not None and round_number % 2 == 1:
            base_note = run_baseline(baseline, root, spool, base_walls,
                                     base_peaks, base_cpus, base_note)
        drive = fresh_layout(root, spool)
        seconds, peak, written, cpu, ok, detail = run_binary(binary, root, drive)
        if not ok:
            print("  %s: the run did not end normally (%s)" % (profile, detail))
            return None
        ours = sorted(os.listdir(os.path.join(drive, "SPOOL")))
        if baseline is not None and round_number % 2 == 0:
            base_note = run_baseline(baseline, root, spool, base_walls,
                                     base_peaks, base_cpus, base_note, ours)
        if len(base_walls) > counted:
            pairs.append((seconds, base_walls[-1], cpu, base_cpus[-1]))
        if round_number >= runs:
            continue  # a round for the comparison with the baseline alone
        walls.append(seconds)
        peaks.append(peak)
        writes.append(written)
        if plan is None:
            plan = delivery_plan(spool, os.path.join(drive, "SPOOL"), summary)
        if contender:
            seconds, peak, made, error = run_contender(root, spool)
            if error is not None:
                py_note = "the Python contender failed: " + error
                contender = False
            else:
                py_walls.append(seconds)
                py_peaks.append(peak)
                delivered = sum(len(pairs) for _, pairs in plan)
                if made != delivered:
                    py_note = ("the Python contender made %d new messages, "
                               "attxfer %d" % (made, delivered))
        floors.append(floor_once(spool, plan, scratch, flush=False))
        flushed.append(floor_once(spool, plan, scratch, flush=True))
    strace = count_syscalls(binary, root, spool) if syscalls else None
    shutil.rmtree(root, ignore_errors=True)
    shutil.rmtree(scratch, ignore_errors=True)
    shutil.rmtree(spool, ignore_errors=True)
    wall = statistics.median(walls)
    floor = statistics.median(floors)
    flushed_floor = statistics.median(flushed)
    python = statistics.median(py_walls) if py_walls else None
    outputs = [data for _, pairs in plan for _, data, _ in pairs]
    controls = [c for _, pairs in plan for _, _, c in pairs if c is not None]
    return {
        "profile": profile if profile != "scale" else "scale-%dM" % size_mib,
        "messages": summary["messages"],
        "attachments": summary["attachments"],
        "new_messages": len(outputs),
        "attachment_mib": summary["attachment_bytes"] / MIB,
        "output_mib": sum(len(d) for d in outputs) / MIB,
        "wall": wall,
        "floor": floor,
        "ratio": wall / floor if floor > 0 else float("nan"),
        "flushed": flushed_floor,
        "flushed_ratio": wall / flushed_floor if flushed_floor > 0 else float("nan"),
        "python": python,
        "python_peak": max(py_peaks) if py_peaks else None,
        "python_note": py_note,
        "pairs": pairs,
        "base_peak": max(base_peaks) if base_peaks else None,
        "base_note": base_note,
        "mib_s": summary["attachment_bytes"] / MIB / wall,
        "peak": max(peaks),
        "written_mib": statistics.median(writes),
        "floor_written_mib": (summary["floor_bytes"] + sum(len(d) for d in outputs)
                              + sum(len(c) for c in controls)) / MIB,
        "strace": strace,
    }


def run_baseline(baseline, root, spool, walls, peaks, cpus, note, ours=None):
    """Runs the baseline binary on a fresh copy of `spool`, adding its wall
    time, peak and CPU time to `walls`, `peaks` and `cpus`; returns the note
    to keep (why a run did not count, or that its spool differs from ours,
    whose names `ours` lists when ours ran first)."""
    drive = fresh_layout(root, spool)
    seconds, peak, _, cpu, ok, detail = run_binary(baseline, root, drive)
    if not ok:
        return note or "a baseline run did not end normally (%s)" % detail
    walls.append(seconds)
    peaks.append(peak)
    cpus.append(cpu)
    if ours is not None and sorted(os.listdir(os.path.join(drive, "SPOOL"))) != ours:
        return note or "the baseline left other files in the spool than attxfer"
    return note


def paired_ratio(pairs, new, old):
    """The median over the rounds of new/old within one round: a slow spell
    of a shared machine (its disk's flushes) lasts seconds and so mostly
    falls on both runs of a round, where a ratio of two medians takes it
    at full weight whenever it falls on one binary's runs more often."""
    ratios = [p[new] / p[old] for p in pairs if p[old] > 0]
    return statistics.median(ratios) if ratios else float("nan")


def print_baseline(rows):
    """new/old per workload, against the --baseline binary of the same run."""
    print("%-10s %6s %9s %10s %8s %8s %9s %9s %8s"
          % ("profile", "rounds", "attxfer s", "baseline s", "new/old",
             "cpu n/o", "peak MiB", "base MiB", "new/old"))
    for r in rows:
        pairs = r["pairs"]
        if not pairs:
            print("%-10s %6d %9.3f %10s" % (r["profile"], 0, r["wall"], "-"))
            continue
        r["base_ratio"] = paired_ratio(pairs, 0, 1)
        print("%-10s %6d %9.3f %10.3f %8.2f %8.2f %9.1f %9.1f %8.2f"
              % (r["profile"], len(pairs),
                 statistics.median(p[0] for p in pairs),
                 statistics.median(p[1] for p in pairs), r["base_ratio"],
                 paired_ratio(pairs, 2, 3), r["peak"], r["base_peak"],
                 r["peak"] / r["base_peak"]))
    print("(attxfer s, baseline s: median wall times; new/old: the median "
          "over the rounds of this build's wall time over the baseline's in "
          "the same round, the two run one right after the other on fresh "
          "copies of one spool; cpu n/o: the same for user and system time; "
          "peak: peak RSS)")
    for r in rows:
        if r["base_note"]:
            print("note: %s: %s" % (r["profile"], r["base_note"]))
        ratio = r.get("base_ratio")
        if ratio is not None and not ratio <= BASELINE_SLACK:
            miss("%s takes %.2fx the baseline's time (target within %.0f%%)"
                 % (r["profile"], ratio, (BASELINE_SLACK - 1) * 100))


def print_table(rows):
    head = ("profile", "msgs", "att", "new", "att MiB", "out MiB", "wall s",
            "att MiB/s", "peak RSS", "written", "floor wr")
    print("%-10s %5s %5s %5s %8s %8s %8s %10s %9s %8s %8s" % head)
    for r in rows:
        print("%-10s %5d %5d %5d %8.1f %8.1f %8.3f %10.1f %9.1f %8.0f %8.0f"
              % (r["profile"], r["messages"], r["attachments"],
                 r["new_messages"], r["attachment_mib"], r["output_mib"],
                 r["wall"], r["mib_s"], r["peak"],
                 r["written_mib"], r["floor_written_mib"]))
    print("(peak RSS, written and floor wr in MiB: written is what the run wrote "
          "to files, floor wr what the floors write)")
    print()
    head = ("profile", "attxfer s", "floor s", "x floor", "flushed s",
            "x flushed", "python s", "att/py", "py/att", "py RSS")
    print("%-10s %9s %8s %8s %9s %9s %9s %7s %7s %7s" % head)
    for r in rows:
        if r["python"] is not None:
            python = "%9.3f %7.2f %7.2f %7.1f" % (
                r["python"], r["wall"] / r["python"], r["python"] / r["wall"],
                r["python_peak"])
        else:
            python = "%9s %7s %7s %7s" % ("-", "-", "-", "-")
        print("%-10s %9.3f %8.3f %8.2f %9.3f %9.2f %s"
              % (r["profile"], r["wall"], r["floor"], r["ratio"], r["flushed"],
                 r["flushed_ratio"], python))
    print("(x floor and x flushed: attxfer's time over the floor's; att/py: "
          "attxfer's time over the Python contender's, py/att the reverse; "
          "py RSS in MiB)")


def print_syscalls(row):
    result = row["strace"]
    print("system calls, one run over %s (strace -f -c):" % row["profile"])
    if isinstance(result, str):
        print("  not counted: " + result)
        return
    total, kinds = result
    per = total / row["attachments"] if row["attachments"] else float("nan")
    print("  %d in all, %.1f per attachment (%d attachments)"
          % (total, per, row["attachments"]))
    for calls, name in kinds[:8]:
        print("  %-16s %8d %8.1f per attachment"
              % (name, calls, calls / row["attachments"]))
    if not per <= SYSCALLS_PER_ATTACHMENT_TARGET:
        miss("%s makes %.0f system calls per attachment (target at most %.0f)"
             % (row["profile"], per, SYSCALLS_PER_ATTACHMENT_TARGET))


def run_micro(build):
    exe = os.path.join(build, "bench", "micro_bench")
    if not os.path.exists(exe):
        print("micro-benchmarks: %s not built (configure with -DATTXFER_BENCH=ON)"
              % exe)
        return
    proc = subprocess.run([exe, "--benchmark_format=json"],
                          capture_output=True, stdin=subprocess.DEVNULL)
    if proc.returncode != 0:
        print("micro-benchmarks failed: " + proc.stderr.decode("latin-1")[-600:])
        return
    results = json.loads(proc.stdout)
    print("%-40s %14s" % ("micro-benchmark", "rate"))
    for b in results["benchmarks"]:
        if "bytes_per_second" not in b:
            # Counted in items (folder entries matched), not bytes.
            print("%-40s %10.1f M/s items" % (b["name"],
                                              b.get("items_per_second", 0.0) / 1e6))
            continue
        rate = b["bytes_per_second"] / MIB
        print("%-40s %10.1f MiB/s" % (b["name"], rate))
        if rate < MICRO_TARGET_MIB_S:
            miss("%s runs at %.0f MiB/s (target at least %.0f)"
                 % (b["name"], rate, MICRO_TARGET_MIB_S))


def file_system_type(path):
    proc = subprocess.run(["stat", "-f", "-c", "%T", path], capture_output=True)
    return proc.stdout.decode("latin-1").strip() or "unknown"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build",
                        help="build folder holding attxfer")
    parser.add_argument("--baseline", default=None,
                        help="another build folder holding attxfer, run side "
                             "by side with ours; the report gives new/old")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--baseline-runs", type=int, default=11,
                        help="rounds with the baseline, at least --runs: the "
                             "rounds past --runs time only the two binaries")
    parser.add_argument("--profile", action="append",
                        choices=("one-run", "few-large", "crowded", "scale"),
                        help="profiles to run (default: all)")
    parser.add_argument("--crowd", type=int, default=5000,
                        help="unrelated files in the crowded profile's spool")
    parser.add_argument("--dir", default=None,
                        help="folder for the spools (default: the system's "
                             "temporary folder); flushes only mean something "
                             "on a real disk")
    parser.add_argument("--no-micro", action="store_true")
    args = parser.parse_args(argv)
    profiles = args.profile or ["one-run", "few-large", "crowded", "scale"]

    binary = os.path.abspath(os.path.join(args.build, "attxfer"))
    if not os.path.exists(binary):
        print("no binary at %s: build first (make build, or make bench)" % binary)
        return 0
    baseline = None
    if args.baseline is not None:
        baseline = os.path.abspath(os.path.join(args.baseline, "attxfer"))
        if not os.path.exists(baseline):
            print("no baseline binary at %s" % baseline)
            return 0
    if not os.path.exists("/usr/bin/time"):
        print("/usr/bin/time is missing: apt-get install time")
        return 0

    tmp = tempfile.mkdtemp(prefix="attxfer-bench-", dir=args.dir)
    fs_type = file_system_type(tmp)
    print("attxfer benchmark: %s, %d runs per profile, medians; spools in %s (%s)"
          % (binary, args.runs, tmp, fs_type))
    if baseline is not None:
        print("baseline: %s, run by turns with it on the same spools" % baseline)
    if fs_type in ("tmpfs", "ramfs"):
        print("note: %s keeps files in memory, so flushes cost nothing there and "
              "the flushed floor means little; give --dir a folder on a disk"
              % fs_type)
    try:
        rows = []
        for profile in profiles:
            if profile == "scale":
                continue
            row = bench_profile(binary, tmp, profile, args.runs,
                                crowd=args.crowd if profile == "crowded" else 0,
                                syscalls=profile == "one-run",
                                baseline=baseline,
                                baseline_runs=args.baseline_runs)
            if row is None:
                miss("%s: no normal run to measure" % profile)
                continue
            rows.append(row)
        scale = {}
        if "scale" in profiles:
            for size in (1, 64):
                row = bench_profile(binary, tmp, "scale", max(3, args.runs // 2),
                                    size_mib=size, contender=False,
                                    baseline=baseline,
                                    baseline_runs=args.baseline_runs)
                if row is None:
                    miss("scale-%dM: no normal run to measure" % size)
                    continue
                rows.append(row)
                scale[size] = row["peak"]
        print()
        print_table(rows)
        print()
        print("floor: per message with an attachment, its new pairs written into "
              "the spool, the original pair copied into the backup folder, the "
              "original removed; flushed: the same with every file fsync'ed one "
              "by one and both folders fsync'ed before each original is removed")
        for r in rows:
            name = r["profile"]
            if r["python_note"]:
                print("note: %s: %s" % (name, r["python_note"]))
            target = RATIO_TARGETS.get(name)
            if target is not None and not r["ratio"] <= target:
                miss("%s takes %.2fx its floor (target within %.0fx)"
                     % (name, r["ratio"], target))
            target = SPEEDUP_TARGETS.get(name)
            if target is not None:
                speedup = (r["python"] / r["wall"]) if r["python"] else float("nan")
                if not speedup >= target:
                    miss("%s is %.2fx as fast as the Python contender (target at "
                         "least %.0fx)" % (name, speedup, target))
            if not r["peak"] < PEAK_RSS_TARGET_MIB:
                miss("%s peaks at %.1f MiB (target under %.0f MiB)"
                     % (name, r["peak"], PEAK_RSS_TARGET_MIB))
        if baseline is not None:
            print()
            print_baseline(rows)
        print()
        for r in rows:
            if r["strace"] is not None:
                print_syscalls(r)
                print()
        if "scale" in profiles:
            print_flatness(scale)
            print()
        if not args.no_micro:
            run_micro(args.build)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print()
    print("%d target(s) missed" % len(misses) if misses else "all targets met")
    return 0


def print_flatness(scale):
    """Peak memory must stay under its bound and not grow with the size of
    the attachment, from 1 MiB to 64 MiB."""
    if 1 not in scale or 64 not in scale:
        miss("memory flatness: no figure for both a 1 MiB and a 64 MiB attachment")
        return
    growth = scale[64] - scale[1]
    if abs(growth) < 0.05:
        growth = 0.0  # no "-0.0" when the two peaks differ by a few pages
    print("memory flatness: peak RSS %.1f MiB with a 1 MiB attachment, "
          "%.1f MiB with 64 MiB (growth %.1f MiB; targets: both under %.0f MiB, "
          "growth under %.0f MiB)"
          % (scale[1], scale[64], growth, PEAK_RSS_TARGET_MIB, FLAT_SLACK_MIB))
    if not growth < FLAT_SLACK_MIB:
        miss("peak memory grows by %.1f MiB from a 1 MiB to a 64 MiB "
             "attachment (target: flat, under %.0f MiB)"
             % (growth, FLAT_SLACK_MIB))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
