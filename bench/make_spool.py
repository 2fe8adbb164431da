#!/usr/bin/env python3
"""Generates a UUCP spool of MIME mail for the benchmark.

Messages are built with Python's email package (EmailMessage and
add_attachment with real MIME types) and written as spool pairs: a data file
0XXXXX.d holding the message with LF line ends, and a control file 0XXXXX.x.
The output is deterministic for a given profile and seed.

Profiles:
  one-run    450 messages; 70% carry 1-3 attachments of 1-64 KiB; text parts
             of 5-60 lines; a few quoted-printable text/plain attachments
  few-large  20 messages with attachments of 1-8 MiB
  scale      one message with one attachment of --size-mib MiB
  backlog    --messages messages (20,000 unless given), each with one
             attachment of 3000 bytes: what a run holds per message

Usage: make_spool.py PROFILE OUT_DIR [--seed N] [--size-mib N] [--messages N]
"""

import argparse
import json
import os
import random
import sys
from email.message import EmailMessage
from email.policy import default as default_policy

KIB = 1024
MIB = 1024 * 1024

# (maintype, subtype, extension): what mail clients attach every day.
BINARY_TYPES = [
    ("application", "pdf", "pdf"),
    ("application", "zip", "zip"),
    ("application", "msword", "doc"),
    ("application", "vnd.ms-excel", "xls"),
    ("application", "octet-stream", "bin"),
    ("image", "jpeg", "jpg"),
    ("image", "png", "png"),
    ("image", "gif", "gif"),
    ("audio", "mpeg", "mp3"),
    ("video", "mp4", "mp4"),
]

STEMS = ["report", "invoice", "photo", "scan", "minutes", "budget", "plan",
         "holiday", "contract", "draft", "IMG_", "song", "clip", "data",
         "Summary", "offer"]

WORDS = ("the of and to in is that for it as was with be by on not he this are "
         "or his from at which but have an they you were her she there been "
         "one all we their has would when if so no what up out who them some "
         "mail spool attachment report meeting weekend friday please thanks "
         "regards budget quarter numbers draft review attached file").split()

PROFILES = ("one-run", "few-large", "scale", "backlog")


def text_lines(rng, count):
    lines = []
    for _ in range(count):
        n = rng.randint(3, 12)
        lines.append(" ".join(rng.choice(WORDS) for _ in range(n)).capitalize() + ".")
    return "\n".join(lines) + "\n"


def attachment_name(rng, index, ext):
    stem = rng.choice(STEMS)
    # Short names (no fold of the Content-Type line), one with a blank now
    # and then, as people name files.
    if rng.random() < 0.15:
        return "%s %d.%s" % (stem, index, ext)
    return "%s%03d.%s" % (stem, rng.randint(0, 999), ext)


def build_message(rng, number, text_line_count, binaries, texts):
    """binaries: list of (size, type); texts: list of line counts."""
    msg = EmailMessage()
    msg.set_unixfrom("From sender%d@example.com Mon Dec 21 09:%02d:00 2026 "
                     "remote from gateway" % (number, number % 60))
    msg["From"] = "Sender %d <sender%d@example.com>" % (number, number)
    msg["To"] = "user@example.org"
    msg["Subject"] = "Message %d: %s" % (number, " ".join(rng.choice(WORDS) for _ in range(4)))
    msg["Date"] = "Mon, 21 Dec 2026 09:%02d:00 +0000" % (number % 60)
    msg["Message-ID"] = "<bench.%d@example.com>" % number
    msg.set_content(text_lines(rng, text_line_count))
    attachment_bytes = 0
    used = set()
    for index, (size, (maintype, subtype, ext)) in enumerate(binaries):
        name = attachment_name(rng, index, ext)
        while name.lower() in used:
            name = attachment_name(rng, index, ext)
        used.add(name.lower())
        data = rng.randbytes(size)
        # The name on the Content-Type line as well, as most clients write it.
        msg.add_attachment(data, maintype=maintype, subtype=subtype,
                           filename=name, params={"name": name})
        attachment_bytes += size
    for index, lines in enumerate(texts):
        name = "notes%02d.txt" % index
        body = text_lines(rng, lines)
        # Accented words make quoted-printable do some work.
        body = body.replace(" the ", " th\u00e9 ")
        msg.add_attachment(body, subtype="plain", cte="quoted-printable",
                           filename=name, params={"name": name})
        attachment_bytes += len(body.encode("utf-8"))
    data = msg.as_bytes(unixfrom=True, policy=default_policy)
    return data, attachment_bytes


def control_file(number):
    host_job = "gateway%04d" % (number % 10000)
    # Line 1 is longer than nine characters, as UUCP writes it.
    return ("U uucp gateway\nF D.%s\nI D.%s\nC rmail user\n"
            % (host_job, host_job)).encode("ascii")


def plan(profile, rng, size_mib, messages):
    """Yields (text_lines, binaries, texts) per message."""
    if profile == "one-run":
        for _ in range(450):
            text_count = rng.randint(5, 60)
            binaries, texts = [], []
            if rng.random() < 0.70:
                for _ in range(rng.randint(1, 3)):
                    binaries.append((rng.randint(1 * KIB, 64 * KIB),
                                     rng.choice(BINARY_TYPES)))
                # A few text attachments, after a binary one (only there does
                # the scan take text/plain for an attachment).
                if rng.random() < 0.05:
                    texts.append(rng.randint(5, 80))
            yield text_count, binaries, texts
    elif profile == "few-large":
        for _ in range(20):
            binaries = [(rng.randint(1 * MIB, 8 * MIB), rng.choice(BINARY_TYPES))
                        for _ in range(rng.randint(1, 2))]
            yield rng.randint(5, 60), binaries, []
    elif profile == "scale":
        yield 20, [(size_mib * MIB, ("application", "pdf", "pdf"))], []
    elif profile == "backlog":
        for _ in range(messages):
            yield 5, [(3000, rng.choice(BINARY_TYPES))], []
    else:
        raise ValueError("unknown profile %r" % profile)


def generate(profile, out_dir, seed=2026, size_mib=1, messages=20000):
    """Writes the spool into out_dir; returns a summary dict."""
    rng = random.Random("%s/%d/%d" % (profile, seed, size_mib))
    os.makedirs(out_dir, exist_ok=True)
    summary = {"profile": profile, "messages": 0, "with_attachments": [],
               "attachment_counts": [], "attachments": 0, "attachment_bytes": 0, "spool_bytes": 0,
               "floor_bytes": 0}
    for number, (text_count, binaries, texts) in enumerate(
            plan(profile, rng, size_mib, messages), start=1):
        name = "0A%04d" % number if number < 10000 else "0%05d" % number
        data, attachment_bytes = build_message(rng, number, text_count, binaries, texts)
        control = control_file(number)
        with open(os.path.join(out_dir, name + ".d"), "wb") as f:
            f.write(data)
        with open(os.path.join(out_dir, name + ".x"), "wb") as f:
            f.write(control)
        summary["messages"] += 1
        summary["spool_bytes"] += len(data) + len(control)
        if binaries or texts:
            summary["with_attachments"].append(name)
            summary["attachment_counts"].append(len(binaries) + len(texts))
            summary["attachments"] += len(binaries) + len(texts)
            summary["attachment_bytes"] += attachment_bytes
            # What the floor copies into the backup folder.
            summary["floor_bytes"] += len(data) + len(control)
    return summary


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("profile", choices=PROFILES)
    parser.add_argument("out_dir")
    parser.add_argument("--seed", type=int, default=2026)
    parser.add_argument("--size-mib", type=int, default=1,
                        help="attachment size of the scale profile")
    parser.add_argument("--messages", type=int, default=20000,
                        help="messages of the backlog profile")
    args = parser.parse_args(argv)
    summary = generate(args.profile, args.out_dir, args.seed, args.size_mib,
                       args.messages)
    summary["with_attachments"] = len(summary["with_attachments"])
    del summary["attachment_counts"]
    json.dump(summary, sys.stdout, indent=1)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
