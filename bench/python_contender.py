#!/usr/bin/env python3
"""The job done the plain way, as a yardstick for the benchmark.

What someone with a backlog of spooled mail would write on Python's standard
email package in an afternoon: for every spool pair (0XXXXX.d message,
0XXXXX.x control file) whose message has attachments, one new pair per
attachment goes into the spool (the message's headers and text, a footer
naming the attachment, and the attachment UU-encoded, or a text attachment's
own text; the control file the original's with its lines 2 and 3 ending in
the new sequence code), and the original pair is moved into the backup
folder. Messages without attachments stay where they are.

Plain file I/O, no flushes, nothing kept for a restart: the figure to beat,
not a model of how to do it.

Usage: python_contender.py SPOOL BACKUP
"""

import binascii
import email
import email.policy
import os
import re
import shutil
import sys

PAIR = re.compile(r"^0[^.]{5}\.d$", re.IGNORECASE)
LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
FOOTER = ("\n This file attachment processed by:\n"
          " python_contender.py - MIME to UU attachment converter\n"
          "\n Original attachment File Name: %s\n\n")


def sequence_codes(taken):
    """C01AA, C01AB, ... C99ZZ, passing over names already in the spool."""
    for number in range(1, 100):
        for first in LETTERS:
            for second in LETTERS:
                code = "C%02d%s%s" % (number, first, second)
                if ("0" + code + ".d").lower() not in taken:
                    yield code


def uuencode(data, name):
    lines = ["begin 644 %s\n" % name]
    for i in range(0, len(data), 45):
        lines.append(binascii.b2a_uu(data[i:i + 45], backtick=True).decode("ascii"))
    lines.append("`\nend\n")
    return "".join(lines)


def new_control(lines, code):
    """The original's lines with lines 2 and 3 cut and ending in `code`."""
    keep = max(0, len(lines[0]) - 9) + 4 if lines else 0
    out = list(lines)
    for i in (1, 2):
        if i < len(out):
            out[i] = out[i][:keep] + code
    return "".join(line + "\n" for line in out if line)


def main(argv):
    spool, backup = argv
    names = sorted(os.listdir(spool))
    codes = sequence_codes({n.lower() for n in names})
    for name in names:
        if not PAIR.match(name):
            continue
        data_path = os.path.join(spool, name)
        control_path = data_path[:-2] + ".x"
        with open(data_path, "rb") as f:
            msg = email.message_from_binary_file(f, policy=email.policy.default)
        attachments = list(msg.iter_attachments())
        if not attachments or not os.path.exists(control_path):
            continue
        body = msg.get_body(preferencelist=("plain", "html"))
        text = body.get_content() if body is not None else ""
        head = "".join("%s: %s\n" % (k, v) for k, v in msg.items()
                       if not k.lower().startswith(("content-", "mime-")))
        unixfrom = (msg.get_unixfrom() + "\n") if msg.get_unixfrom() else ""
        with open(control_path, "r", encoding="latin-1") as f:
            control = f.read().splitlines()
        for part in attachments:
            filename = part.get_filename() or "noname"
            if part.get_content_maintype() == "text":
                payload = part.get_content()
            else:
                payload = uuencode(part.get_content(), filename)
            code = next(codes)
            out = os.path.join(spool, "0" + code)
            with open(out + ".d", "w", encoding="utf-8",
                      errors="surrogateescape") as f:
                f.write(unixfrom + head + "\n" + text + FOOTER % filename + payload)
            with open(out + ".x", "w", encoding="latin-1") as f:
                f.write(new_control(control, code))
        shutil.move(data_path, os.path.join(backup, name))
        shutil.move(control_path, os.path.join(backup, os.path.basename(control_path)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
