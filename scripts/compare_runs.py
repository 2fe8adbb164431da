#!/usr/bin/env python3
"""Runs two attxfer binaries on the same spools and compares what they leave.

For work that must not change a byte of what a user sees (speed work, a
restructuring): each round puts 1 to 12 messages into a fresh spool, drawn
from real composers' mail (tests/e2e/real_mail), the fuzz corpora, the
example spool and a few large generated messages, most of them mutated at
random (lone CRs, bare LFs, colons, blanks, '-', random bytes, base64 runs,
lines repeated thousands of times, truncation). Both binaries run on a copy
each; the exit status, the screen, standard error and every file left in
the run folder (log, spool, backup, work folder) must be the same bytes.

  scripts/compare_runs.py OLD NEW [--rounds N] [--seed S] [--keep DIR]
                          [--env NAME=VALUE ...] [--emulator CMD] [--example]

--env sets a variable for both runs (ATTXFER_CODEPAGE=utf-8, say).
--emulator runs NEW under CMD: the Windows build under wine, against the
Linux one (wine's own variables pass to it; host paths below the run's
folder in the log and on standard error, which a Windows build writes on
drive Z: with backslashes, compare as the same; DOS paths are compared as
they stand). --example first runs both on the example spool (examples/,
its attxfer.cfg and its control files) as it stands.

Exits 1 when a round differs; its messages are kept in DIR (default: a
folder in the system's temporary folder, named in the output).
"""

import argparse
import base64
import email.encoders
import email.mime.base
import email.mime.multipart
import email.mime.text
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXTRA_ENV = {}
EMULATOR = []
CONFIG = b"C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\nuser@example.org\r\n"


def read_messages(folder):
    found = []
    for root, _, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith(".x") or "scratch" in root:
                continue
            with open(os.path.join(root, name), "rb") as f:
                found.append(f.read())
    return found


def real_mail(scratch):
    """Mail written by the real composers, where they are installed."""
    out = os.path.join(scratch, "real")
    proc = subprocess.run(
        [sys.executable, os.path.join(ROOT, "tests/e2e/real_mail/generate_mail.py"), out],
        capture_output=True)
    if proc.returncode != 0:
        print("note: no real composers' mail (%s)" % proc.stderr.decode("latin-1")[-200:].strip())
        return []
    return read_messages(out)


def large_mail(rng):
    made = []
    for k in range(12):
        msg = email.mime.multipart.MIMEMultipart()
        msg["Subject"] = "large %d" % k
        msg.attach(email.mime.text.MIMEText("Hello\n" * rng.randint(1, 3000)))
        for j in range(rng.randint(1, 3)):
            part = email.mime.base.MIMEBase("application", "octet-stream")
            part.set_payload(rng.randbytes(rng.randint(60000, 1500000)))
            email.encoders.encode_base64(part)
            part.add_header("Content-Disposition", "attachment",
                            filename="f%d_%d.bin" % (k, j))
            msg.attach(part)
        raw = msg.as_bytes()
        if k % 3 == 0:
            raw = raw.replace(b"\n", b"\r\n")
        if k % 4 == 1:
            body = base64.encodebytes(rng.randbytes(300000)).replace(b"\n", b"")
            width = rng.choice([60, 64, 72, 73, 100, 998])
            raw += b"\n".join(body[i:i + width] for i in range(0, len(body), width))
        made.append(raw)
    return made


def mutate(rng, message):
    lines = message.split(b"\n")
    for _ in range(rng.randint(0, 12)):
        if not lines:
            break
        i = rng.randrange(len(lines))
        line = lines[i]
        at = rng.randrange(len(line)) if line else 0
        op = rng.randrange(14)
        if op == 0:
            lines[i] = line.replace(b"\r", b"")
        elif op == 1:
            lines[i] = line + b"\r\r"
        elif op == 2:
            lines[i] = line[:at] + b":" + line[at:]
        elif op == 3:
            lines[i] = b"-" + line
        elif op == 4:
            lines[i] = b" " + line
        elif op == 5 and line:
            lines[i] = line[:at] + bytes([rng.randrange(256)]) + line[at + 1:]
        elif op == 6:
            lines[i] = line * rng.randint(2, 3000)
        elif op == 7:
            lines.insert(i, b"")
        elif op == 8:
            del lines[i]
        elif op == 9:
            lines[i] = line[:at] + b"\r" + line[at:]
        elif op == 10:
            lines[i] = line + b"="
        elif op == 11:
            encoded = base64.encodebytes(rng.randbytes(rng.randint(1, 5000)))
            lines.insert(i, encoded.replace(b"\n", b"\r\n").rstrip(b"\n"))
        elif op == 12:
            lines[i] = line.replace(b"\r", b"\r\n")
        else:
            k = rng.randint(1, 40)
            lines[i:i] = [b"\t" + x if rng.random() < .2 else x
                          for x in lines[max(0, i - k):i]]
    out = b"\n".join(lines)
    if rng.random() < 0.3:
        out = out.replace(b"\r\n", b"\n")
    if rng.random() < 0.1:
        out = out[:rng.randrange(len(out) + 1)]
    return out


def control_file(number):
    return b"U user%02d host\nF D.%06d\nI D.%06d\nC rmail user\n" % (number, number, number)


def same_spelling(data, here):
    """Host paths below the run's folder spelled one way: the Windows build
    under wine names it on drive Z: with backslashes."""
    data = data.replace(("Z:" + here.replace("/", "\\")).encode(), here.encode())
    data = data.replace(here.encode(), b"FOLDER")
    return re.sub(rb"FOLDER[^\s;)'\"]*", lambda m: m.group(0).replace(b"\\", b"/"), data)


def tree(folder):
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, folder)
            with open(path, "rb") as f:
                data = f.read()
            if rel.endswith(".log"):
                # Named after the minute it began, and naming itself.
                rel = "LOG"
                data = re.sub(rb"\d{8}\.log", b"LOG.log", data)
                if EMULATOR:
                    data = same_spelling(data, os.path.abspath(folder))
            files[rel] = data
    return files


def run(binary, folder, messages, emulator=()):
    if os.path.exists(folder):
        shutil.rmtree(folder)
    for sub in ("SPOOL", "WORK", "BACKUP"):
        os.makedirs(os.path.join(folder, "c", sub))
    with open(os.path.join(folder, "attxfer.cfg"), "wb") as f:
        f.write(CONFIG)
    for number, message in enumerate(messages, 1):
        base = os.path.join(folder, "c", "SPOOL", "0D%04d" % number)
        with open(base + ".d", "wb") as f:
            f.write(message)
        with open(base + ".x", "wb") as f:
            f.write(control_file(number))
    return run_in(binary, folder, emulator)


def run_in(binary, folder, emulator=()):
    """Runs the binary in `folder` as it stands; what it left, comparable."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "ATTXFER_DRIVE_C": "c"}
    if emulator:
        env.update({name: value for name, value in os.environ.items()
                    if name.startswith("WINE") or name in ("HOME", "USER")})
    env.update(EXTRA_ENV)
    proc = subprocess.run(list(emulator) + [binary], cwd=folder, env=env,
                          capture_output=True)
    # The two runs stand in folders of their own, and each names its log
    # after the minute it began: neither is a difference of the binaries.
    # Nor how a host spells a path: wine's drive Z: is the Linux root, and
    # Windows separates with backslashes (DOS paths are changed alike on
    # both sides).
    here = os.path.abspath(folder)
    stderr = proc.stderr
    if EMULATOR:
        # Either side, when the other is a Windows build.
        stderr = same_spelling(stderr, here)
    stderr = stderr.replace(here.encode(), b"FOLDER")
    stderr = re.sub(rb"\d{8}\.log", b"LOG", stderr)
    return proc.returncode, proc.stdout, stderr, tree(folder)


def example_outcome(binary, folder, emulator=()):
    """Both binaries on a copy of examples/ as it stands."""
    if os.path.exists(folder):
        shutil.rmtree(folder)
    shutil.copytree(os.path.join(ROOT, "examples"), folder)
    for root, _, names in os.walk(folder):
        for name in names:
            if name == ".keep":
                os.remove(os.path.join(root, name))
    return run_in(binary, folder, emulator)


def report(label, old, new):
    """Prints how two outcomes differ; True when they do."""
    if old == new:
        return False
    what = [name for name in sorted(set(old[3]) | set(new[3]))
            if old[3].get(name) != new[3].get(name)]
    print("%s differs (status %d and %d; screen %s; stderr %s; files %s)" % (
        label, old[0], new[0], "same" if old[1] == new[1] else "differs",
        "same" if old[2] == new[2] else "differs", ", ".join(what) or "same"))
    return True


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--rounds", type=int, default=100)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", help="folder for the messages of a differing round")
    parser.add_argument("--env", action="append", default=[],
                        help="NAME=VALUE set for both runs")
    parser.add_argument("--emulator", default="",
                        help="runs NEW under this (the Windows build: wine)")
    parser.add_argument("--example", action="store_true",
                        help="first both on the example spool as it stands")
    args = parser.parse_args(argv)
    EMULATOR.extend(args.emulator.split())
    for setting in args.env:
        name, _, value = setting.partition("=")
        EXTRA_ENV[name] = value
    rng = random.Random(args.seed)
    scratch = tempfile.mkdtemp(prefix="attxfer-compare-")
    try:
        if args.example:
            old = example_outcome(os.path.abspath(args.old),
                                  os.path.join(scratch, "old"))
            new = example_outcome(os.path.abspath(args.new),
                                  os.path.join(scratch, "new"), EMULATOR)
            if report("the example spool", old, new):
                return 1
            print("the example spool: the same")
        sources = real_mail(scratch)
        for folder in ("tests/e2e/real_mail/classic_mail", "fuzz/corpus/scan_fuzz",
                       "fuzz/corpus/decoder_fuzz", "examples/c/SPOOL"):
            sources += read_messages(os.path.join(ROOT, folder))
        sources += large_mail(rng)
        print("%d messages to draw from" % len(sources))
        differing = 0
        for number in range(args.rounds):
            messages = [mutate(rng, rng.choice(sources)) if rng.random() < 0.8
                        else rng.choice(sources) for _ in range(rng.randint(1, 12))]
            old = run(os.path.abspath(args.old), os.path.join(scratch, "old"), messages)
            new = run(os.path.abspath(args.new), os.path.join(scratch, "new"), messages,
                      EMULATOR)
            if not report("round %d" % number, old, new):
                continue
            differing += 1
            keep = args.keep or tempfile.mkdtemp(prefix="attxfer-differs-")
            os.makedirs(keep, exist_ok=True)
            for index, message in enumerate(messages, 1):
                with open(os.path.join(keep, "%d.d" % index), "wb") as f:
                    f.write(message)
            print("its messages are in %s" % keep)
            break
        print("%d rounds, %d differing" % (number + 1, differing))
        return 1 if differing else 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
