#!/usr/bin/env python3
"""Whole runs of attxfer on mail that real mail software wrote.

Makes the messages (generate_mail.py), puts them into a spool as UUCP pairs
in a temporary folder, runs the binary there once, and checks every message
(check_run.py) against what the scan can name (scan_oracle.py). Prints one
line per message, then what reaches the reader (reader_check.py): for each
message the files that arrive in none of the new messages, and the share
of files that arrive by composer. Exits non-zero on any failure.

  real_mail_test.py --binary build/attxfer [--keep FOLDER]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import check_run  # noqa: E402
import generate_mail  # noqa: E402
import reader_check  # noqa: E402
import scan_oracle  # noqa: E402
import start_binary  # noqa: E402

CONFIG = b"C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\nuser@example.org\r\n"
NORMAL_EXIT = "Finished running ATTXFER.  Normal exit."


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def make_spool(run, cases):
    for folder in ("SPOOL", "WORK", "BACKUP"):
        os.makedirs(os.path.join(run, "c", folder))
    write(os.path.join(run, "attxfer.cfg"), CONFIG)
    state = scan_oracle.ScanState()
    for number, case in enumerate(cases, 1):
        case.spool_name = generate_mail.spool_name(number)
        case.control = generate_mail.control_file(number)
        spool = os.path.join(run, "c", "SPOOL", case.spool_name)
        write(spool + ".d", case.message)
        write(spool + ".x", case.control)
        case.oracle_error = None
        try:
            scan_oracle.analyse(case, state)
        except scan_oracle.ReadPastEnd:
            case.oracle_error = "the scan would read past the message's end"
        case.parts = reader_check.file_parts(case.message)
        case.classic = classic_mail(case)


def classic_mail(case):
    """Whether the classic rules alone handle the message: they name every
    file it carries, no name holds an encoded word, and no text attachment
    is encoded. Such mail must be converted exactly as the classic rules
    say (scan_oracle.py); for other mail the reader's view decides."""
    if case.oracle_error or len(case.entries) != len(case.parts):
        return False
    return not any(b"=?" in entry.orig or (
        entry.type == "-text-" and
        entry.encoding in ("quoted-printable", "base64"))
        for entry in case.entries)


def entries_of(case):
    """How many table entries the message must have."""
    return len(case.entries) if case.classic else len(case.parts)


def log_lines(run):
    """The run log's lines as bytes."""
    for name in sorted(os.listdir(run)):
        if name.lower().endswith(".log"):
            with open(os.path.join(run, name), "rb") as f:
                return f.read().split(b"\r\n")
    return []


def show(line):
    return line.decode("utf-8", "backslashreplace")


def check(run, cases, done):
    """Returns the failures as (title, details) after printing every case."""
    spool = check_run.read_folder(os.path.join(run, "c", "SPOOL"))
    backup = check_run.read_folder(os.path.join(run, "c", "BACKUP"))
    work = check_run.read_folder(os.path.join(run, "c", "WORK"))
    originals = {c.spool_name.lower() for c in cases}
    rebuilt = []
    for key, (name, data) in sorted(spool.items()):
        stem, _, ext = key.partition(".")
        if stem not in originals and ext == "d":
            control = spool.get(stem + ".x", (None, None))[1]
            rebuilt.append(check_run.Rebuilt(name[:-2], data, control))
    tags = [c.tag for c in cases]
    dump = check_run.scan_dump(log_lines(run))
    failures = []
    for case in cases:
        if case.classic:
            problems, summary = check_run.check_case(case, spool, backup,
                                                     rebuilt, tags, dump)
        else:
            problems, summary = check_run.check_read_case(case, spool,
                                                          backup, dump)
        title = "%s %-12s %s" % (case.tag, case.composer, case.what)
        if problems:
            print("FAIL %s: %s" % (title, "; ".join(problems)))
            failures.append((case, problems))
        else:
            print("ok   %s: %s" % (title, summary))
    failures += reader_view(cases, spool, rebuilt)

    run_problems = []
    order = [line[2:10] for line in dump]
    if order != [c.spool_name.encode().ljust(8) for c in cases
                 for _ in range(entries_of(c))]:
        run_problems.append("the scan dump's entries are not in the order "
                            "of the messages and their attachments")
    if done.returncode != 0:
        run_problems.append("exit status %d" % done.returncode)
    if NORMAL_EXIT not in done.stdout.decode("latin-1"):
        run_problems.append("no '%s' on the screen" % NORMAL_EXIT)
    for r in rebuilt:
        if not (r.used or r.reader_used):
            run_problems.append("rebuilt message %s carries no file of its "
                                "message (footer name %r)" % (r.name,
                                                              r.orig_field))
    known = {(r.name.lower() + ext) for r in rebuilt for ext in (".d", ".x")}
    # Originals found where they should not be are told under their case.
    known |= {c.spool_name.lower() + ext for c in cases for ext in (".d", ".x")}
    for key, (name, _) in sorted(spool.items()):
        if key not in known:
            run_problems.append("unexpected file in the spool: " + name)
    copies = {c.spool_name.lower() + ".d": c.message for c in cases} | \
        {c.spool_name.lower() + ".x": c.control for c in cases}
    for key, (name, data) in sorted(backup.items()):
        if key.partition(".")[0] not in originals:
            run_problems.append("unexpected file in the backup: " + name)
    for key, (name, data) in sorted(work.items()):
        untouched = any(c.spool_name.lower() == key.partition(".")[0] and
                        entries_of(c) == 0 for c in cases)
        if not (untouched and copies.get(key) == data):
            run_problems.append("left in the work folder: " + name)
    for name in sorted(os.listdir(run)):
        if name not in ("attxfer.cfg", "c") and not name.endswith(".log"):
            run_problems.append("unexpected file in the run folder: " + name)
    print("%s the run: exit status %d, %d messages, %d rebuilt messages%s" % (
        "FAIL" if run_problems else "ok  ", done.returncode, len(cases),
        len(rebuilt), ": " + "; ".join(run_problems) if run_problems else ""))
    if run_problems:
        failures.append((None, run_problems))
    return failures


def reader_view(cases, spool, rebuilt):
    """The reader's view: every file of every message must arrive in a new
    message, under a footer name that fits it. Prints the files that do
    not, then the share that arrives by composer; returns the failures."""
    outcomes = [reader_check.check_case(case, spool, rebuilt)
                for case in cases]
    print("--- what reaches the reader:")
    failures = []
    for outcome in outcomes:
        missing = ["%s, unopened" % part.describe()
                   for part in outcome.unopened] + \
            ["%s, lost, only in the backup" % part.describe()
             for part in outcome.lost] + \
            ["%s, arrived in %s with the footer name %r" % (
                part.describe(), part.arrived_in, footer)
             for part, footer in outcome.misnamed]
        if missing:
            print("FAIL %s %-12s %d of %d files arrive%s: %s" % (
                outcome.case.tag, outcome.case.composer,
                len(outcome.arrived) - len(outcome.misnamed),
                len(outcome.parts), "" if not outcome.misnamed else
                " rightly named", "; ".join(missing)))
            failures.append((outcome.case, missing))
    for line in reader_check.figure_lines(outcomes):
        print("     " + line)
    return failures


def report(run, cases, failures, done):
    lines = log_lines(run)
    for case, _ in failures:
        if case is None:
            print("--- screen (last lines):")
            for line in done.stdout.decode("latin-1").splitlines()[-8:]:
                print("    " + line)
            print("--- standard error (last lines):")
            for line in done.stderr.decode("latin-1").splitlines()[-15:]:
                print("    " + line)
            print("--- run log (last lines):")
            for line in lines[-25:]:
                print("    " + show(line))
            continue
        name = case.spool_name.lower()
        mentions = [line for line in lines if name.encode() in line.lower()]
        print("--- %s (%s): %d log lines name it; the first 30:" % (
            case.tag, case.spool_name, len(mentions)))
        for line in mentions[:30]:
            print("    " + show(line))


# Each composer and checker, how to tell it is there (a program on PATH, or a
# command that must succeed), and its Debian package.
NEEDED = [
    ("mpack", "mpack"),
    ("s-nail", "s-nail"),
    ("mutt", "mutt"),
    ("mail", "mailutils"),
    ("uudecode", "sharutils"),
    (["perl", "-MMIME::Lite", "-e", "1"], "libmime-lite-perl"),
    (["perl", "-MMIME::Entity", "-MJSON::PP", "-e", "1"], "libmime-tools-perl"),
    ([generate_mail.SYSTEM_PYTHON, "-c", "import gi; "
      "gi.require_version('GMime', '3.0'); from gi.repository import GMime"],
     "python3-gi and gir1.2-gmime-3.0"),
]


def missing_composers():
    missing = []
    for probe, package in NEEDED:
        if isinstance(probe, str):
            there = shutil.which(probe) is not None
        else:
            try:
                there = subprocess.run(probe, capture_output=True,
                                       timeout=60).returncode == 0
            except (OSError, subprocess.SubprocessError):
                there = False
        if not there:
            name = probe if isinstance(probe, str) else " ".join(probe[:2])
            missing.append("%s (Debian package %s)" % (name, package))
    return missing


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--keep", help="work in this new folder, keep it")
    parser.add_argument("--emulator",
                        help="runs the binary under this (a Windows build: "
                        "wine)")
    args = parser.parse_args()
    missing = missing_composers()
    if missing:
        print("FAIL: not installed: %s" % "; ".join(missing))
        return 1
    binary = os.path.abspath(args.binary)
    if args.keep:
        root = os.path.abspath(args.keep)
        os.makedirs(root)
    else:
        root = tempfile.mkdtemp(prefix="attxfer-real-mail-")
    try:
        started = time.monotonic()
        cases = generate_mail.make_cases(os.path.join(root, "composers"))
        run = os.path.join(root, "run")
        make_spool(run, cases)
        made = time.monotonic()
        done = start_binary.run(binary, run, args.emulator)
        ran = time.monotonic()
        failures = check(run, cases, done)
        if failures:
            report(run, cases, failures, done)
        print("%d messages, %.1f MiB of mail; composing %.1f s, run %.1f s, "
              "checks %.1f s; %d failures" % (
                  len(cases), sum(len(c.message) for c in cases) / 2 ** 20,
                  made - started, ran - made, time.monotonic() - ran,
                  len(failures)))
        return 1 if failures else 0
    finally:
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
