#!/usr/bin/env python3
"""Mail the classic rules already handle is converted exactly as before.

spool/ holds small messages written by real composers (compose.py) whose
files the classic rules name completely, and a few whose unnamed parts the
classic rules fail on; expected/ holds what the program made of them before
it learned to read a part's whole header: the run log, the screen, standard
error and every file of the spool, backup and work folders. Two of them are
no classic text: cm03 (an HTML alternative) and cm07 (an HTML body with an
inline image) were recorded again when a rebuilt message's text became the
message's readable text and an inline image an attachment of its own
(docs/departures.md); every other message gives what it always gave. A run on a copy
of spool/ must give all of it again, byte for byte (the backup folder
must hold the spool as it was given). Two things are made neutral on both
sides: the run log's name (the start's date and time) and the program's
version in the identification line.

  classic_mail_test.py --binary build/attxfer
  classic_mail_test.py --binary OLD/attxfer --record   (rewrites expected/)
"""

import argparse
import os
import re
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

import start_binary  # noqa: E402

CONFIG = b"C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\nuser@example.org\r\n"
FOLDERS = ("SPOOL", "BACKUP", "WORK")


def neutral(data):
    data = re.sub(rb"\b\d{8}\.log\b", b"RUNLOG.log", data)
    return re.sub(rb"ATTXFER version [0-9][0-9A-Za-z.+~-]*",
                  b"ATTXFER version VERSION", data)


def run(binary, folder, emulator=None):
    """Runs the binary on a copy of spool/; returns {relative name: bytes}."""
    for name in FOLDERS:
        os.makedirs(os.path.join(folder, "c", name))
    with open(os.path.join(folder, "attxfer.cfg"), "wb") as f:
        f.write(CONFIG)
    source = os.path.join(HERE, "spool")
    for name in sorted(os.listdir(source)):
        shutil.copyfile(os.path.join(source, name),
                        os.path.join(folder, "c", "SPOOL", name))
    done = start_binary.run(binary, folder, emulator, timeout=120)
    result = {"status": b"%d\n" % done.returncode,
              "screen": neutral(done.stdout), "stderr": neutral(done.stderr)}
    logs = [n for n in os.listdir(folder) if n.endswith(".log")]
    for name in logs:
        with open(os.path.join(folder, name), "rb") as f:
            result["log"] = neutral(f.read())
    if len(logs) != 1:
        result["logs"] = b"%d run logs\n" % len(logs)
    for name in FOLDERS:
        for file_name in sorted(os.listdir(os.path.join(folder, "c", name))):
            with open(os.path.join(folder, "c", name, file_name), "rb") as f:
                result[name + "/" + file_name] = neutral(f.read())
    return result


def read_expected():
    """expected/ and, for the backup folder, the spool as it was given: the
    backup holds every original that left the spool, byte for byte."""
    expected = {}
    top = os.path.join(HERE, "expected")
    for root, _, files in os.walk(top):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                expected[os.path.relpath(path, top)] = f.read()
    source = os.path.join(HERE, "spool")
    for name in os.listdir(source):
        if "SPOOL/" + name in expected:
            continue  # left in the spool as it came
        with open(os.path.join(source, name), "rb") as f:
            expected["BACKUP/" + name] = neutral(f.read())
    return expected


def record(result):
    top = os.path.join(HERE, "expected")
    shutil.rmtree(top, ignore_errors=True)
    for name, data in result.items():
        if name.startswith("BACKUP/"):
            continue  # the spool as given (read_expected)
        path = os.path.join(top, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def first_difference(got, want):
    got_lines, want_lines = got.split(b"\n"), want.split(b"\n")
    for number, (a, b) in enumerate(zip(got_lines, want_lines), 1):
        if a != b:
            return "line %d: %r, expected %r" % (number, a[:120], b[:120])
    return "%d lines, expected %d" % (len(got_lines), len(want_lines))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--record", action="store_true")
    parser.add_argument("--emulator",
                        help="runs the binary under this (a Windows build: "
                        "wine)")
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="attxfer-classic-mail-")
    try:
        result = run(os.path.abspath(args.binary), folder, args.emulator)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if args.record:
        record(result)
        print("recorded %d files in %s" % (len(result),
                                           os.path.join(HERE, "expected")))
        return 0
    expected = read_expected()
    problems = []
    for name in sorted(set(result) | set(expected)):
        if name not in result:
            problems.append("%s: missing" % name)
        elif name not in expected:
            problems.append("%s: not expected" % name)
        elif result[name] != expected[name]:
            problems.append("%s differs, %s" % (
                name, first_difference(result[name], expected[name])))
    for problem in problems:
        print("FAIL " + problem)
    print("%d messages; %d files compared; %d differ" % (
        len(os.listdir(os.path.join(HERE, "spool"))) // 2, len(expected),
        len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
