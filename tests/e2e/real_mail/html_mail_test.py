#!/usr/bin/env python3
"""Whole runs of attxfer on HTML-era mail that real mail software writes.

The messages are made at test time by composers nobody on this project
wrote: Python's email package (add_alternative, add_related, an HTML body
alone, an HTML body whose only attachments are its inline images, two text
attachments of one name), MIME::Lite (multipart/related), GMime (through
GObject introspection) and mutt (an HTML message). Each spool is run once
in the default code page (437) and once with ATTXFER_CODEPAGE=utf-8, and
every rebuilt message is read as its reader would: its text before the
footer holds no boundary line, no part header, no base64 run, no
quoted-printable escape and no HTML tag; the plain body's words are there,
its accented words right in the code page; every inline image's bytes come
out of some new message through sharutils' uudecode; two text attachments
of one name each arrive with their own text.

  html_mail_test.py --binary build/attxfer [--keep FOLDER]
"""

import argparse
import email.policy
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from email.message import EmailMessage

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import start_binary  # noqa: E402

CONFIG = b"C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\nuser@example.org\r\n"
FOOTER = b" This file attachment processed by:"
POLICY = email.policy.SMTP.clone(linesep="\n")
MTA_SCRIPT = '#!/bin/sh\ncat > "$REAL_MAIL_OUT"\n'
TAG = re.compile(rb"(?i)</?(html|head|body|p|div|br|b|i|a|img|span|style|"
                 rb"meta|table|tr|td|ul|ol|li|h[1-6])\b[^>]*>")

# The plain text's words, with accents: "Café au lait" and "Grüße".
PLAIN = "Quarterly figures attached.\nCafé au lait at ten.\nGrüße, Alice\n"
HTML = ("<html><head><style>p {color: blue}</style></head><body>"
        "<p>Quarterly <b>figures</b> attached.</p>"
        "<p>Caf&eacute; au lait at ten.<br>Gr\u00fc\u00dfe, Alice</p>"
        "<p><img src=\"cid:logo@example.com\" alt=\"logo\"></p>"
        "</body></html>\n")
WORDS = ["Quarterly", "figures attached.", "au lait at ten.", "Alice"]
ACCENTED = {"437": [b"Caf\x82", b"Gr\x81\xe1e"],
            "utf-8": ["Café".encode(), "Grüße".encode()]}


def data(size, seed):
    return random.Random(seed).randbytes(size)


def png(seed):
    """A small PNG-like payload: the signature, then random bytes."""
    return b"\x89PNG\r\n\x1a\n" + data(700 + seed, seed)


class Message:
    def __init__(self, composer, what, raw, images=(), texts=()):
        self.composer = composer
        self.what = what
        self.raw = raw
        self.images = list(images)  # inline images' bytes
        self.texts = list(texts)    # same-named text attachments' texts


def base(subject):
    msg = EmailMessage()
    msg["From"] = "Alice Sender <alice@example.com>"
    msg["To"] = "user@example.org"
    msg["Subject"] = subject
    msg["Date"] = "Tue, 22 Dec 2026 10:00:00 +0000"
    return msg


def python_messages():
    out = []
    logo, chart = png(1), png(2)
    pdf = data(3000, 3)

    msg = base("alternative")
    msg.set_content(PLAIN, cte="quoted-printable")
    msg.add_alternative(HTML.replace('<p><img src="cid:logo@example.com" '
                                     'alt="logo"></p>', ""),
                        subtype="html", cte="quoted-printable")
    msg.add_attachment(pdf, maintype="application", subtype="pdf",
                       filename="report.pdf")
    out.append(Message("Python email", "add_alternative, a PDF",
                       msg.as_bytes(policy=POLICY)))

    msg = base("related")
    msg.set_content(PLAIN, cte="base64")
    msg.add_alternative(HTML, subtype="html")
    msg.get_payload()[1].add_related(logo, maintype="image", subtype="png",
                                     cid="<logo@example.com>")
    msg.add_attachment(pdf, maintype="application", subtype="pdf",
                       filename="report.pdf")
    out.append(Message("Python email", "add_alternative, add_related, a PDF",
                       msg.as_bytes(policy=POLICY), images=[logo]))

    msg = base("html only")
    msg.set_content(HTML, subtype="html", cte="quoted-printable")
    msg.add_attachment(pdf, maintype="application", subtype="pdf",
                       filename="report.pdf")
    out.append(Message("Python email", "an HTML body alone, a PDF",
                       msg.as_bytes(policy=POLICY)))

    msg = base("inline images only")
    msg.set_content(HTML, subtype="html")
    msg.add_related(logo, maintype="image", subtype="png",
                    cid="<logo@example.com>")
    msg.add_related(chart, maintype="image", subtype="png",
                    cid="<chart@example.com>", filename="chart.png",
                    disposition="inline")
    out.append(Message("Python email", "only inline images",
                       msg.as_bytes(policy=POLICY), images=[logo, chart]))

    msg = base("two notes")
    msg.set_content(PLAIN)
    first, second = "The first notes.\n", "The second notes, other.\n"
    for text in (first, second):
        msg.add_attachment(text.encode(), maintype="text", subtype="plain",
                           filename="notes.txt", cte="7bit")
    out.append(Message("Python email", "two text attachments of one name",
                       msg.as_bytes(policy=POLICY), texts=[first, second]))
    return out


PERL_LITE = r'''
use MIME::Lite;
my ($logo, $pdf) = @ARGV;
my $msg = MIME::Lite->new(From => 'alice@example.com', To => 'user@example.org',
    Subject => 'lite related', Type => 'multipart/related');
$msg->attach(Type => 'text/html; charset=utf-8', Encoding => 'quoted-printable',
    Data => $ENV{HTML_BODY});
$msg->attach(Type => 'image/png', Encoding => 'base64', Path => $logo,
    Id => 'logo@example.com', Disposition => 'inline', Filename => undef);
$msg->attach(Type => 'application/pdf', Encoding => 'base64', Path => $pdf,
    Filename => 'report.pdf', Disposition => 'attachment');
print $msg->as_string;
'''

GMIME = r'''
import sys
import gi
gi.require_version("GMime", "3.0")
from gi.repository import GMime
GMime.init()
def part(type, text, encoding):
    maintype, subtype = type.split("/")
    p = GMime.TextPart.new_with_subtype(subtype)
    p.set_text(text)
    p.set_content_encoding(encoding)
    return p
msg = GMime.Message.new(True)
msg.set_subject("gmime alternative", "utf-8")
msg.add_mailbox(GMime.AddressType.FROM, "Alice", "alice@example.com")
msg.add_mailbox(GMime.AddressType.TO, "", "user@example.org")
alt = GMime.Multipart.new_with_subtype("alternative")
alt.add(part("text/plain", sys.argv[1], GMime.ContentEncoding.QUOTEDPRINTABLE))
alt.add(part("text/html", sys.argv[2], GMime.ContentEncoding.BASE64))
mixed = GMime.Multipart.new_with_subtype("mixed")
mixed.add(alt)
pdf = GMime.Part.new_with_type("application", "pdf")
with open(sys.argv[3], "rb") as f:
    stream = GMime.StreamMem.new_with_buffer(f.read())
pdf.set_content(GMime.DataWrapper.new_with_stream(
    stream, GMime.ContentEncoding.DEFAULT))
pdf.set_content_encoding(GMime.ContentEncoding.BASE64)
pdf.set_filename("report.pdf")
mixed.add(pdf)
msg.set_mime_part(mixed)
sys.stdout.buffer.write(msg.to_string(None).encode("utf-8", "surrogateescape"))
'''

MUTTRC = """set sendmail="%s"
set charset="utf-8"
set send_charset="us-ascii:utf-8"
set use_from=yes
set from="alice@example.com"
set record=""
set copy=no
set content_type="text/html"
"""


def other_messages(scratch):
    out = []
    logo = png(4)
    pdf = data(2500, 5)
    logo_path = os.path.join(scratch, "logo.png")
    pdf_path = os.path.join(scratch, "report.pdf")
    with open(logo_path, "wb") as f:
        f.write(logo)
    with open(pdf_path, "wb") as f:
        f.write(pdf)
    env = dict(os.environ, HTML_BODY=HTML)
    done = subprocess.run(["perl", "-e", PERL_LITE, logo_path, pdf_path],
                          env=env, capture_output=True, check=True)
    out.append(Message("MIME::Lite", "multipart/related, an inline image",
                       done.stdout.replace(b"\r\n", b"\n"), images=[logo]))

    done = subprocess.run(["/usr/bin/python3", "-c", GMIME, PLAIN, HTML,
                           pdf_path], capture_output=True, check=True)
    out.append(Message("GMime", "multipart/alternative, a PDF",
                       done.stdout.replace(b"\r\n", b"\n")))

    folder = os.path.join(scratch, "mutt")
    os.makedirs(folder)
    mta = os.path.join(scratch, "mta.sh")
    with open(mta, "w") as f:
        f.write(MTA_SCRIPT)
    os.chmod(mta, 0o755)
    with open(os.path.join(folder, "muttrc"), "w") as f:
        f.write(MUTTRC % mta)
    shutil.copy(pdf_path, os.path.join(folder, "report.pdf"))
    message = os.path.join(folder, "message")
    subprocess.run(["mutt", "-n", "-F", "muttrc", "-s", "mutt html", "-a",
                    "report.pdf", "--", "user@example.org"], cwd=folder,
                   input=HTML.encode(), check=True, capture_output=True,
                   env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                        "HOME": folder, "LC_ALL": "C.UTF-8",
                        "REAL_MAIL_OUT": message})
    with open(message, "rb") as f:
        out.append(Message("mutt", "an HTML message, a PDF", f.read()))
    return out


def run(binary, folder, messages, page, emulator=None):
    for sub in ("SPOOL", "WORK", "BACKUP"):
        os.makedirs(os.path.join(folder, "c", sub))
    with open(os.path.join(folder, "attxfer.cfg"), "wb") as f:
        f.write(CONFIG)
    for number, message in enumerate(messages, 1):
        name = os.path.join(folder, "c", "SPOOL", "0H%04d" % number)
        with open(name + ".d", "wb") as f:
            f.write(message.raw)
        with open(name + ".x", "wb") as f:
            f.write(b"U uucp gateway\nF D.gateway%04d\nC rmail user\n" % number)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    if page != "437":
        env["ATTXFER_CODEPAGE"] = page
    done = start_binary.run(binary, folder, emulator, timeout=300, env=env)
    if done.returncode != 0:
        raise SystemExit("attxfer ended with status %d: %s" % (
            done.returncode, done.stderr.decode("latin-1")))


def rebuilt_of(folder, subject):
    """The rebuilt messages of the message with that subject, in order."""
    spool = os.path.join(folder, "c", "SPOOL")
    found = []
    for name in sorted(os.listdir(spool)):
        if not name.startswith("0C") or not name.endswith(".d"):
            continue
        with open(os.path.join(spool, name), "rb") as f:
            text = f.read()
        if re.search(rb"^Subject: " + re.escape(subject.encode()) + rb"$",
                     text.split(FOOTER)[0], re.M):
            found.append(text)
    return found


def uudecoded(message, scratch):
    """Every UU block's bytes, decoded by sharutils' uudecode."""
    blocks = []
    for number, block in enumerate(re.findall(rb"^begin \d+ .*?^end$",
                                              message, re.M | re.S)):
        folder = os.path.join(scratch, "uu%d" % number)
        os.makedirs(folder)
        first = block.split(b"\n", 1)
        block = b"begin 644 out\n" + first[1] + b"\n"
        with open(os.path.join(folder, "in.uu"), "wb") as f:
            f.write(block)
        subprocess.run(["uudecode", "in.uu"], cwd=folder, check=True,
                       capture_output=True, env={"HOME": folder,
                                                 "PATH": "/usr/bin:/bin"})
        with open(os.path.join(folder, "out"), "rb") as f:
            blocks.append(f.read())
        shutil.rmtree(folder)
    return blocks


def text_problems(message, raw, page):
    """What keeps a rebuilt message's text from reading as a message."""
    text = message.split(FOOTER)[0]
    problems = []
    boundaries = re.findall(rb'boundary="?([^";\s]+)"?', raw, re.I)
    for line in text.split(b"\n"):
        if any(line.rstrip().rstrip(b"-") == b"--" + b.rstrip(b"-")
               for b in boundaries):
            problems.append("a boundary line %r" % line)
        if re.match(rb"(?i)content-[a-z-]+:", line):
            problems.append("a part header %r" % line)
        if re.fullmatch(rb"[A-Za-z0-9+/=]{40,}", line.strip()):
            problems.append("a base64 run %r" % line[:40])
        if re.search(rb"=[0-9A-F]{2}", line) or line.endswith(b"="):
            problems.append("a quoted-printable escape %r" % line)
        if TAG.search(line):
            problems.append("an HTML tag %r" % line)
    for word in WORDS:
        if word.encode() not in text:
            problems.append("the word %r is missing" % word)
    for word in ACCENTED[page]:
        if word not in text:
            problems.append("%r is missing in code page %s" % (word, page))
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--keep")
    parser.add_argument("--emulator",
                        help="runs the binary under this (a Windows build: "
                        "wine)")
    args = parser.parse_args(argv)
    binary = os.path.abspath(args.binary)
    scratch = tempfile.mkdtemp(prefix="attxfer-html-")
    failures = []
    try:
        messages = python_messages() + other_messages(scratch)
        html = [m for m in messages if b"text/html" in m.raw]
        images = sum(len(m.images) for m in messages)
        readable = {}
        arrived = 0
        for page in ("437", "utf-8"):
            folder = os.path.join(scratch, "run-" + page)
            run(binary, folder, messages, page, args.emulator)
            readable[page] = 0
            for m in messages:
                subject = re.search(rb"^Subject: (.*)$", m.raw, re.M)
                subject = subject.group(1).decode()
                title = "[%s] %s %s: %s" % (page, m.composer, m.what, subject)
                rebuilt = rebuilt_of(folder, subject)
                if not rebuilt:
                    failures.append("%s: no rebuilt message" % title)
                    continue
                problems = []
                if not m.texts:
                    for r in rebuilt:
                        problems += text_problems(r, m.raw, page)
                if m in html and not problems:
                    readable[page] += 1
                decoded = [b for r in rebuilt for b in uudecoded(r, scratch)]
                for number, image in enumerate(m.images, 1):
                    if image in decoded:
                        arrived += page == "437"
                    else:
                        problems.append("inline image %d arrives nowhere"
                                        % number)
                for number, own in enumerate(m.texts):
                    carriers = [r for r in rebuilt
                                if own.encode() in r.split(FOOTER)[1]]
                    others = [t for t in m.texts if t != own]
                    if len(carriers) != 1 or any(
                            o.encode() in carriers[0].split(FOOTER)[1]
                            for o in others):
                        problems.append("text attachment %d does not arrive "
                                        "alone in a message of its own"
                                        % (number + 1))
                print("%s %s" % ("FAIL" if problems else "ok  ", title) +
                      (": " + "; ".join(problems) if problems else ""))
                failures += ["%s: %s" % (title, p) for p in problems]
        print("HTML-era mail: %d messages with an HTML body, %d inline images;"
              " readable: %d in code page 437, %d in UTF-8; inline images "
              "arrived: %d of %d" % (len(html), images, readable["437"],
                                     readable["utf-8"], arrived, images))
        if args.keep:
            shutil.copytree(scratch, args.keep, dirs_exist_ok=True)
    finally:
        shutil.rmtree(scratch)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures
                                    else 0))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
