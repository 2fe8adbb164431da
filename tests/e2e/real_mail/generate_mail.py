"""Mail written by real mail software, made at test time.

Every case is one message as a composer that nobody on this project wrote
produces it: Python's email package (the modern EmailMessage API and the
older email.mime classes), mpack, s-nail, mutt and GNU Mailutils' mail
(these sending through a stand-in mail transport that only copies the
message into a file), and programs using MIME::Lite, MIME-tools (Perl,
compose_perl.pl) and GMime (compose_gmime.py). The cases vary types, sizes,
names (RFC 2231 and RFC 2047 forms among them), where the name stands in
the part's header, the number of attachments, transfer encodings and
nesting (forwarded messages).

Run alone to look at the messages:  python3 generate_mail.py OUTPUT_FOLDER
"""

import email.encoders
import email.mime.application
import email.mime.audio
import email.mime.base
import email.mime.image
import email.mime.message
import email.mime.multipart
import email.mime.text
import email.policy
import json
import os
import random
import subprocess
import sys
from email.header import Header
from email.message import EmailMessage

KIB = 1024
MIB = 1024 * 1024

# The UUCP envelope line that rmail finds at the top of a spooled message.
ENVELOPE = b"From sender Tue Dec 22 10:00:00 2026 remote from mailhost\n"
# Composers whose messages went through a mail transport (the others are
# libraries whose output is spooled as it is).
SENDERS = ("mpack", "s-nail", "mutt", "mailutils", "MIME::Lite",
           "MIME-tools", "GMime")


def data(size, seed):
    """Deterministic pseudo-random bytes."""
    return random.Random(seed).randbytes(size)


def text_lines(count, seed, width=60):
    """Deterministic lines of readable ASCII text, each ended by LF."""
    rng = random.Random(seed)
    words = ["mail", "spool", "attachment", "report", "figure", "table",
             "quarter", "invoice", "draft", "notes", "budget", "review"]
    lines = []
    for _ in range(count):
        line = ""
        while len(line) < width:
            line += rng.choice(words) + " "
        lines.append(line.rstrip())
    return ("\n".join(lines) + "\n").encode()


class Case:
    """One message: who wrote it, what it tests, and its attachments."""

    def __init__(self, composer, what, build):
        self.composer = composer
        self.what = what
        self.build = build
        self.tag = ""          # "[rmNN]", set by make_cases
        self.subject = ""
        self.message = b""     # the bytes as the composer wrote them
        self.sources = []      # (file name, bytes) given to the composer


# ---------------------------------------------------------------- email.mime

def mime_message(case, parts, text=None, alternative=None):
    outer = email.mime.multipart.MIMEMultipart()
    outer["From"] = "Alice Sender <alice@example.com>"
    outer["To"] = "user@example.org"
    outer["Subject"] = case.subject
    outer["Date"] = "Tue, 22 Dec 2026 10:00:00 +0000"
    if alternative is not None:
        outer.attach(alternative)
    else:
        body = text if text is not None else "Hello,\nthe files are attached.\n"
        outer.attach(email.mime.text.MIMEText(body))
    for part in parts:
        outer.attach(part)
    return outer


def mime_app(case, name, payload, subtype="octet-stream"):
    """The common idiom: MIMEApplication(data, Name=...) plus a disposition."""
    case.sources.append((name, payload))
    part = email.mime.application.MIMEApplication(payload, subtype, Name=name)
    part["Content-Disposition"] = 'attachment; filename="%s"' % name
    return part


def mime_image(case, name, payload, subtype):
    case.sources.append((name, payload))
    part = email.mime.image.MIMEImage(payload, subtype, name=name)
    part.add_header("Content-Disposition", "attachment", filename=name)
    return part


def mime_audio(case, name, payload, subtype):
    case.sources.append((name, payload))
    part = email.mime.audio.MIMEAudio(payload, subtype, name=name)
    part.add_header("Content-Disposition", "attachment", filename=name)
    return part


def mime_text_attachment(case, name, text, charset):
    case.sources.append((name, text.encode(charset)))
    part = email.mime.text.MIMEText(text, "plain", charset)
    part.set_param("name", name)
    part.add_header("Content-Disposition", "attachment", filename=name)
    return part


def mime_base_attachment(case, maintype, subtype, name, payload):
    """The older idiom: MIMEBase, base64, the name in the disposition only."""
    case.sources.append((name, payload))
    part = email.mime.base.MIMEBase(maintype, subtype)
    part.set_payload(payload)
    email.encoders.encode_base64(part)
    part.add_header("Content-Disposition", 'attachment; filename="%s"' % name)
    return part


def as_bytes(message):
    return message.as_bytes()


def mime_cases():
    cases = []

    def add(what, build):
        cases.append(Case("email.mime", what, build))

    add("one small PDF (1 KiB)", lambda c, s: as_bytes(mime_message(
        c, [mime_app(c, "a.pdf", data(KIB, 1), "pdf")])))
    add("three types: image with blank and upper case, audio, several dots",
        lambda c, s: as_bytes(mime_message(c, [
            mime_image(c, "Photo 2024.PNG", data(10 * KIB, 2), "png"),
            mime_audio(c, "song.mp3", data(64 * KIB, 3), "mpeg"),
            mime_app(c, "archive.v1.2.tar.gz", data(100 * KIB + 1, 4),
                     "gzip")])))
    add("large attachment (3 MiB)", lambda c, s: as_bytes(mime_message(
        c, [mime_app(c, "big.iso", data(3 * MIB, 5))])))
    add("0-byte and 1-byte attachments", lambda c, s: as_bytes(mime_message(
        c, [mime_app(c, "empty.dat", b""), mime_app(c, "one.dat", b"\x00")])))
    add("quoted-printable text attachment after a PDF",
        lambda c, s: as_bytes(mime_message(c, [
            mime_app(c, "scan.pdf", data(45 * 7, 6), "pdf"),
            mime_text_attachment(
                c, "notes.txt",
                "caf\xe9 au lait = bon\nline two\n" + "x" * 100 + " end\n\n",
                "iso-8859-1")])))
    add("7bit text attachment between two binaries",
        lambda c, s: as_bytes(mime_message(c, [
            mime_app(c, "first.bin", data(57, 7)),
            mime_text_attachment(c, "readme.txt",
                                 text_lines(30, 8).decode(), "us-ascii"),
            mime_app(c, "last.bin", data(58, 9))])))
    add("multipart/alternative inside multipart/mixed",
        lambda c, s: as_bytes(mime_message(c, [
            mime_app(c, "invoice.pdf", data(20 * KIB, 10), "pdf"),
            mime_image(c, "logo.jpg", data(3 * KIB, 11), "jpeg")],
            alternative=alternative_part())))
    add("forwarded message (message/rfc822) with an attachment inside",
        lambda c, s: as_bytes(forwarded(c)))
    add("long name with blanks, folded inside the quotes",
        lambda c, s: as_bytes(mime_message(c, [mime_app(
            c, "Quarterly financial report for the board of directors "
               "FINAL version.pdf", data(5 * KIB, 12), "pdf")])))
    add("non-ASCII names as =?utf-8?b?...?= encoded words (same short name)",
        lambda c, s: as_bytes(mime_message(c, [
            mime_app(c, Header("\xe9t\xe9.pdf", "utf-8").encode(),
                     data(2 * KIB, 13), "pdf"),
            mime_app(c, Header("na\xefve r\xe9sum\xe9.doc", "utf-8").encode(),
                     data(3 * KIB, 14), "msword")])))
    add("non-ASCII name RFC 2231 encoded (Name*=)",
        lambda c, s: as_bytes(mime_message(c, [email.mime.application.
            MIMEApplication(data(KIB, 15), "pdf", Name="\xe9t\xe9 plage.pdf")])))
    add("MIMEBase idiom: the name only in Content-Disposition",
        lambda c, s: as_bytes(mime_message(c, [mime_base_attachment(
            c, "video", "mp4", "clip.mp4", data(8 * KIB, 16))])))
    add("single-part message: the top-level header is application/pdf",
        lambda c, s: as_bytes(single_part(c)))
    add("a .BAT attachment (taken as text) and a .bat-like longer extension",
        lambda c, s: as_bytes(mime_message(c, [
            mime_app(c, "RUN.BAT", b"@echo off\r\necho hello\r\n",
                     "x-msdos-program"),
            mime_app(c, "tool.batch", data(300, 17))])))
    add("names the run itself uses: temp.txt, con.pdf, data.001, 0abc.d",
        lambda c, s: as_bytes(mime_message(c, [
            mime_app(c, "temp.txt", data(100, 18)),
            mime_app(c, "con.pdf", data(200, 19), "pdf"),
            mime_app(c, "data.001", data(300, 20)),
            mime_app(c, "0abc.d", data(400, 21))])))
    add("text attachment before a PDF (not looked at, kept in the text)",
        lambda c, s: as_bytes(mime_message(c, [
            mime_text_attachment(c, "agenda.txt", "1. budget\n2. review\n",
                                 "us-ascii"),
            mime_app(c, "minutes.pdf", data(1500, 26), "pdf")])))
    add("UTF-8 text attachment in base64 after a zip",
        lambda c, s: as_bytes(mime_message(c, [
            mime_app(c, "bundle.zip", data(4 * KIB, 22), "zip"),
            mime_text_attachment(c, "gruesse.txt",
                                 "Gr\xfc\xdfe aus K\xf6ln\n", "utf-8")])))
    return cases


def alternative_part():
    alt = email.mime.multipart.MIMEMultipart("alternative")
    alt.attach(email.mime.text.MIMEText("Plain version.\n"))
    alt.attach(email.mime.text.MIMEText("<p>HTML version.</p>\n", "html"))
    return alt


def forwarded(case):
    inner = mime_message(case, [mime_app(case, "inner.xls", data(6 * KIB, 23),
                                         "vnd.ms-excel")],
                         text="The original text.\n")
    del inner["Subject"]
    inner["Subject"] = "the original"
    return mime_message(case, [
        mime_app(case, "outer.bin", data(KIB, 24)),
        email.mime.message.MIMEMessage(inner)],
        text="See the forwarded message below.\n")


def single_part(case):
    payload = data(2 * KIB, 25)
    case.sources.append(("single.pdf", payload))
    part = email.mime.application.MIMEApplication(payload, "pdf",
                                                  Name="single.pdf")
    part["From"] = "alice@example.com"
    part["To"] = "user@example.org"
    part["Subject"] = case.subject
    return part


# --------------------------------------------------------------- EmailMessage

def modern_message(case):
    msg = EmailMessage()
    msg["From"] = "Alice Sender <alice@example.com>"
    msg["To"] = "user@example.org"
    msg["Subject"] = case.subject
    msg.set_content("Hello,\nsee the attachments.\n")
    return msg


def modern_attach(case, msg, name, payload, maintype, subtype, **kwargs):
    case.sources.append((name, payload))
    msg.add_attachment(payload, maintype=maintype, subtype=subtype,
                       filename=name, **kwargs)


def modern_cases():
    cases = []

    def add(what, build):
        cases.append(Case("EmailMessage", what, build))

    def two_binaries(c, s):
        msg = modern_message(c)
        modern_attach(c, msg, "report.pdf", data(2 * KIB, 30),
                      "application", "pdf")
        modern_attach(c, msg, "chart.png", data(KIB, 31), "image", "png")
        return msg.as_bytes()

    def non_ascii(c, s):
        msg = modern_message(c)
        modern_attach(c, msg, "\xe9t\xe9 tr\xe8s long nom de fichier avec "
                      "des accents.bin", data(500, 32), "application",
                      "octet-stream")
        return msg.as_bytes()

    def alternative(c, s):
        msg = modern_message(c)
        msg.add_alternative("<p>Hello</p>\n", subtype="html")
        modern_attach(c, msg, "data.csv.gz", data(KIB, 33),
                      "application", "gzip")
        return msg.as_bytes()

    def name_param(c, s):
        msg = modern_message(c)
        modern_attach(c, msg, "Chart.SVG", data(1500, 34), "image",
                      "svg+xml", params={"name": "Chart.SVG"})
        modern_attach(c, msg, "sound.wav", data(2000, 35), "audio", "wav",
                      params={"name": "sound.wav"})
        return msg.as_bytes()

    add("add_attachment, PDF and PNG", two_binaries)
    add("add_attachment, long non-ASCII name", non_ascii)
    add("add_alternative then add_attachment", alternative)
    add("add_attachment with a name= Content-Type parameter", name_param)
    return cases


# ---------------------------------------------------------------------- mpack

def run_mpack(case, scratch, name, payload, content_type=None,
              description=None):
    case.sources.append((name, payload))
    folder = os.path.join(scratch, "mpack-" + case.tag.strip("[]"))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(payload)
    argv = ["mpack", "-s", case.subject]
    if description is not None:
        with open(os.path.join(folder, "description"), "wb") as f:
            f.write(description)
        argv += ["-d", "description"]
    if content_type:
        argv += ["-c", content_type]
    argv += ["-o", "message", name]
    subprocess.run(argv, cwd=folder, check=True, capture_output=True)
    with open(os.path.join(folder, "message"), "rb") as f:
        return f.read()


def mpack_cases():
    cases = []

    def add(what, build):
        cases.append(Case("mpack", what, build))

    add("name with a blank and upper case (20 KiB)",
        lambda c, s: run_mpack(c, s, "My Report.PDF", data(20 * KIB, 40)))
    add("image with a description part (1.5 MiB)",
        lambda c, s: run_mpack(c, s, "scan 001.png", data(MIB + MIB // 2, 41),
                               "image/png", b"The scan you asked for.\n"))
    add("0-byte attachment", lambda c, s: run_mpack(c, s, "empty.bin", b""))
    add("raw UTF-8 name", lambda c, s: run_mpack(
        c, s, "caf\xe9 menu.pdf", data(3 * KIB, 42)))
    add("long name with several dots (over 50 characters)",
        lambda c, s: run_mpack(
            c, s, "a very long attachment name with several words and "
                  "dots.v1.2.final.tar.gz", data(7 * KIB, 43)))
    add("audio/basic", lambda c, s: run_mpack(
        c, s, "BEEP.AU", data(4 * KIB, 44), "audio/basic"))
    add("video/mpeg", lambda c, s: run_mpack(
        c, s, "clip.mpg", data(30 * KIB, 45), "video/mpeg"))
    return cases


# --------------------------------------------------------------------- s-nail

# s-nail hands the message to the program named by its mta variable; this one
# only copies it into the file named by the environment.
MTA_SCRIPT = '#!/bin/sh\ncat > "$REAL_MAIL_OUT"\n'


def run_snail(case, scratch, attachments, body=b"Hello,\nsee the files.\n"):
    folder = os.path.join(scratch, "snail-" + case.tag.strip("[]"))
    os.makedirs(folder, exist_ok=True)
    mta = os.path.join(scratch, "mta.sh")
    if not os.path.exists(mta):
        with open(mta, "w") as f:
            f.write(MTA_SCRIPT)
        os.chmod(mta, 0o755)
    out = os.path.join(folder, "message")
    argv = ["s-nail", "-n", "-#", "-S", "mta=" + mta, "-S", "DEAD=/dev/null",
            "-S", "ttycharset=utf-8", "-s", case.subject]
    for name, payload, charset in attachments:
        case.sources.append((name, payload))
        with open(os.path.join(folder, name), "wb") as f:
            f.write(payload)
        argv += ["-a", name + ("=" + charset if charset else "")]
    argv.append("user@example.org")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": folder,
           "MAILRC": "/dev/null", "LC_ALL": "C.UTF-8", "REAL_MAIL_OUT": out}
    subprocess.run(argv, cwd=folder, input=body, env=env, check=True,
                   capture_output=True)
    with open(out, "rb") as f:
        return f.read()


def snail_cases(forward_source):
    cases = []

    def add(what, build):
        cases.append(Case("s-nail", what, build))

    add("base64 attachments (the name two lines below Content-Type)",
        lambda c, s: run_snail(c, s, [
            ("photo.jpg", data(5 * KIB, 50), None),
            ("Report 2024.PDF", data(9 * KIB, 51), None)]))
    add("7bit application and image attachments (JSON, shell, SVG)",
        lambda c, s: run_snail(c, s, [
            ("data.json", b'{"a": 1}\n{"b": [2, 3]}\n', None),
            ("install.sh", b"#!/bin/sh\necho installing\nexit 0\n", None),
            ("drawing.svg", b'<svg xmlns="http://www.w3.org/2000/svg"/>\n',
             None)]))
    add("forwarded mpack message, QP latin-1 text, 0-byte file",
        lambda c, s: run_snail(c, s, [
            ("forward.eml", forward_source(c, s), None),
            ("latin.txt", b"caf\xe9 au lait = bon\nligne deux\n",
             "iso-8859-1"),
            ("zero.bin", b"", None)]))
    add("text attachment after an unnamed binary one",
        lambda c, s: run_snail(c, s, [
            ("picture.png", data(2 * KIB, 52), None),
            ("todo.txt", text_lines(12, 53), None)]))
    add("six 7bit attachments of several types",
        lambda c, s: run_snail(c, s, [
            ("a.json", b'{"n": 1}\n', None),
            ("b.sh", b"#!/bin/sh\nexit 1\n", None),
            ("c.txt", b"third\nfile\n", None),
            ("d.xml", b"<?xml version='1.0'?>\n<d/>\n", None),
            ("e.js", b"console.log(5);\n", None),
            ("F.SVG", b"<svg/>\n", None)]))
    add("7bit attachment with a non-ASCII name (RFC 2231)",
        lambda c, s: run_snail(c, s, [
            ("r\xe9sum\xe9.json", b'{"cv": true}\n', None)]))
    add("only a text attachment", lambda c, s: run_snail(c, s, [
        ("notes.txt", text_lines(5, 54), None)]))
    add("no attachment at all", lambda c, s: run_snail(c, s, []))
    return cases


# ----------------------------------------------------------------- programs

HERE = os.path.dirname(os.path.abspath(__file__))
# GMime is reached through Debian's own interpreter, which has the gi module
# (a python3 earlier on PATH may be another build without it).
SYSTEM_PYTHON = "/usr/bin/python3"


def case_folder(scratch, prefix, case):
    folder = os.path.join(scratch, prefix + "-" + case.tag.strip("[]"))
    os.makedirs(folder, exist_ok=True)
    return folder


def stand_in_mta(scratch):
    """A mail transport that only copies the message into $REAL_MAIL_OUT."""
    mta = os.path.join(scratch, "mta.sh")
    if not os.path.exists(mta):
        with open(mta, "w") as f:
            f.write(MTA_SCRIPT)
        os.chmod(mta, 0o755)
    return mta


def write_sources(case, folder, attachments):
    """Writes each (name, bytes) into the folder; they count as the case's
    files. Returns the names."""
    names = []
    for name, payload in attachments:
        case.sources.append((name, payload))
        with open(os.path.join(folder, name), "wb") as f:
            f.write(payload)
        names.append(name)
    return names


def read_output(path):
    with open(path, "rb") as f:
        return f.read()


def plain_env(folder, out):
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": folder,
            "LC_ALL": "C.UTF-8", "REAL_MAIL_OUT": out}


# ----------------------------------------------------------------------- mutt

MUTTRC = """set sendmail="%s"
set charset="utf-8"
set send_charset="us-ascii:utf-8"
set use_from=yes
set from="alice@example.com"
set realname="Alice Sender"
set record=""
set copy=no
set allow_8bit=%s
"""


def run_mutt(case, scratch, attachments, allow_8bit=True,
             body=b"Hello,\nsee the files.\n"):
    """mutt in batch mode: the body from standard input, each file with -a
    (mutt takes the type from the system's mime.types)."""
    folder = case_folder(scratch, "mutt", case)
    names = write_sources(case, folder, attachments)
    out = os.path.join(folder, "message")
    with open(os.path.join(folder, "muttrc"), "w") as f:
        f.write(MUTTRC % (stand_in_mta(scratch),
                          "yes" if allow_8bit else "no"))
    argv = ["mutt", "-n", "-F", "muttrc", "-s", case.subject, "-a"] + \
        names + ["--", "user@example.org"]
    subprocess.run(argv, cwd=folder, input=body, env=plain_env(folder, out),
                   check=True, capture_output=True)
    return read_output(out)


def mutt_cases(forward_source):
    cases = []

    def add(what, build):
        cases.append(Case("mutt", what, build))

    add("text/csv, text/html, an RFC 2231 UTF-8 name, a PDF whose name is "
        "split in RFC 2231 continuations",
        lambda c, s: run_mutt(c, s, [
            ("data.csv", b"date,amount\n2026-12-01,10\n2026-12-02,12\n"),
            ("page.html", "<p>Gr\xfc\xdfe</p>\n".encode()),
            ("\xdcbersicht M\xe4rz.txt", "Gr\xfc\xdfe aus K\xf6ln\n".encode()),
            ("\xdcbersicht M\xe4rz 2024 mit einem sehr langen Namen.pdf",
             data(3 * KIB, 100))]))
    add("a text attachment first, then a PDF",
        lambda c, s: run_mutt(c, s, [
            ("agenda.txt", text_lines(6, 101)),
            ("slides.pdf", data(2 * KIB, 102))]))
    add("two quoted-printable text attachments (8bit not allowed)",
        lambda c, s: run_mutt(c, s, [
            ("latin.txt", "caf\xe9 au lait = bon\nligne deux\n".encode()),
            ("umlaute.txt", ("\xe4\xf6\xfc\xdf" * 20 + "\n").encode()),
            ("photo.jpg", data(4 * KIB, 103))], allow_8bit=False))
    add("a forwarded message (message/rfc822) with an attachment inside",
        lambda c, s: run_mutt(c, s, [
            ("forwarded.eml", forward_source(c, s))]))
    return cases


# -------------------------------------------------------------- GNU Mailutils

def run_mailutils(case, scratch, attachments, body=b"Hello,\nsee the files.\n"):
    """GNU Mailutils' mail: each attachment is (name, bytes, options), the
    options (--content-type=..., --encoding=...) standing before its -A."""
    folder = case_folder(scratch, "mailutils", case)
    out = os.path.join(folder, "message")
    argv = ["mail", "-E", "set sendmail=sendmail://" + stand_in_mta(scratch),
            "-s", case.subject]
    for name, payload, options in attachments:
        write_sources(case, folder, [(name, payload)])
        argv += options + ["-A", name]
    # Options apply to the parts that follow, the body included.
    argv += ["--content-type=text/plain", "--encoding=8bit", "user@example.org"]
    env = plain_env(folder, out)
    env["MAILRC"] = "/dev/null"
    subprocess.run(argv, cwd=folder, input=body, env=env, check=True,
                   capture_output=True)
    return read_output(out)


def mailutils_cases():
    cases = []

    def add(what, build):
        cases.append(Case("mailutils", what, build))

    add("-A files: base64 octet-stream, raw UTF-8 names on the type line",
        lambda c, s: run_mailutils(c, s, [
            ("report.pdf", data(6 * KIB, 110), []),
            ("\xdcbersicht M\xe4rz.xls", data(KIB, 111), [])]))
    add("text/csv in quoted-printable, then a base64 UTF-8 text attachment",
        lambda c, s: run_mailutils(c, s, [
            ("data.csv", b"a,b\n1,2\n",
             ["--content-type=text/csv", "--encoding=quoted-printable"]),
            ("gr\xfc\xdfe.txt", "Gr\xfc\xdfe aus K\xf6ln\n".encode(),
             ["--content-type=text/plain", "--encoding=base64"]),
            ("scan.png", data(2 * KIB, 112),
             ["--content-type=image/png", "--encoding=base64"])]))
    add("a quoted-printable text attachment first, then a 7bit one",
        lambda c, s: run_mailutils(c, s, [
            ("first.txt", "na\xefve caf\xe9\n".encode(),
             ["--content-type=text/plain", "--encoding=quoted-printable"]),
            ("second.txt", text_lines(4, 113),
             ["--content-type=text/plain", "--encoding=7bit"])]))
    return cases


# ---------------------------------------------------- MIME::Lite, MIME-tools

def run_perl(case, scratch, library, parts, body="Hello,\nsee the files.\n"):
    """A Perl program with MIME::Lite ("lite") or MIME-tools ("tools"); each
    part is a dict of compose_perl.pl's layout, its "data" written to a file."""
    folder = case_folder(scratch, library, case)
    layout_parts = []
    for number, part in enumerate(parts):
        part = dict(part)
        path = os.path.join(folder, "part%d" % number)
        with open(path, "wb") as f:
            f.write(part.pop("data"))
        if part.pop("source", True):
            case.sources.append((part.get("filename", ""), read_output(path)))
        part["path"] = path
        layout_parts.append(part)
    layout = os.path.join(folder, "layout.json")
    with open(layout, "w", encoding="utf-8") as f:
        json.dump({"subject": case.subject, "body": body,
                   "parts": layout_parts}, f, ensure_ascii=False)
    done = subprocess.run(["perl", os.path.join(HERE, "compose_perl.pl"),
                           library, layout], cwd=folder, check=True,
                          capture_output=True)
    return done.stdout


def perl_cases(forward_source):
    cases = []

    def add(composer, what, build):
        cases.append(Case(composer, what, build))

    add("MIME::Lite", "headers in its order (disposition and encoding above "
        "the type): text/csv, a quoted-printable text, a PDF",
        lambda c, s: run_perl(c, s, "lite", [
            {"type": "text/csv", "data": b"x,y\n1,2\n3,4\n",
             "filename": "points.csv", "disposition": "attachment"},
            {"type": "application/pdf", "data": data(3 * KIB, 120),
             "filename": "brochure.pdf", "encoding": "base64",
             "disposition": "attachment"},
            {"type": "text/plain", "data": b"caf\xc3\xa9 = coffee\n",
             "filename": "words.txt", "encoding": "quoted-printable",
             "disposition": "attachment", "charset": "utf-8"}]))
    add("MIME::Lite", "a nameless attachment and a text attachment first",
        lambda c, s: run_perl(c, s, "lite", [
            {"type": "text/plain", "data": text_lines(5, 121),
             "filename": "readme.txt", "encoding": "7bit",
             "disposition": "attachment"},
            {"type": "image/png", "data": data(KIB, 122),
             "encoding": "base64", "disposition": "attachment"},
            {"type": "application/zip", "data": data(2 * KIB, 123),
             "filename": "bundle.zip", "encoding": "base64",
             "disposition": "attachment"}]))
    add("MIME::Lite", "RFC 2047 B name and a forwarded message",
        lambda c, s: run_perl(c, s, "lite", [
            {"type": "application/pdf", "data": data(KIB, 124),
             "filename": "R\xe9sum\xe9 2026.pdf", "encoding": "base64",
             "disposition": "attachment", "name_words": "B"},
            {"type": "message/rfc822", "data": forward_source(c, s),
             "filename": "forward.eml", "encoding": "7bit",
             "disposition": "attachment", "source": False}]))
    add("MIME-tools", "RFC 2047 Q names, text/csv in binary, a quoted-printable "
        "text, folded type lines",
        lambda c, s: run_perl(c, s, "tools", [
            {"type": "text/csv", "data": b"n,sq\n1,1\n2,4\n",
             "filename": "squares.csv", "disposition": "attachment"},
            {"type": "text/plain", "data": "Gr\xfc\xdfe\nzweite Zeile\n".encode(),
             "filename": "\xdcbersicht M\xe4rz.txt",
             "encoding": "quoted-printable", "disposition": "attachment",
             "name_words": "Q", "charset": "utf-8"},
            {"type": "application/pdf", "data": data(2 * KIB, 130),
             "filename": "Caf\xe9 Men\xfc.pdf", "encoding": "base64",
             "disposition": "attachment", "name_words": "Q"}]))
    add("MIME-tools", "text/html, a base64 text attachment, a nameless "
        "attachment, an inline image with a name",
        lambda c, s: run_perl(c, s, "tools", [
            {"type": "text/html", "data": b"<html><p>hello</p></html>\n",
             "filename": "page.html", "encoding": "7bit",
             "disposition": "attachment"},
            {"type": "text/plain", "data": "\xe9t\xe9\n".encode(),
             "filename": "ete.txt", "encoding": "base64",
             "disposition": "attachment", "charset": "utf-8"},
            {"type": "application/octet-stream", "data": data(700, 131),
             "encoding": "base64", "disposition": "attachment"},
            {"type": "image/gif", "data": data(900, 132),
             "filename": "logo.gif", "encoding": "base64"}]))
    add("MIME-tools", "a forwarded message with an attachment inside",
        lambda c, s: run_perl(c, s, "tools", [
            {"type": "message/rfc822", "data": forward_source(c, s),
             "filename": "original.eml", "encoding": "7bit",
             "disposition": "attachment", "source": False}]))
    return cases


# ---------------------------------------------------------------------- GMime

def gmime_layout(case, folder, parts, prefix=""):
    layout_parts = []
    for number, part in enumerate(parts):
        part = dict(part)
        if part["type"] == "message/rfc822":
            inner = part["message"]
            part["message"] = {"subject": inner["subject"],
                               "body": inner["body"],
                               "parts": gmime_layout(case, folder,
                                                   inner["parts"],
                                                   prefix + "m%d-" % number)}
        else:
            path = os.path.join(folder, "%spart%d" % (prefix, number))
            with open(path, "wb") as f:
                f.write(part.pop("data"))
            case.sources.append((part.get("filename", ""), read_output(path)))
            part["path"] = path
        layout_parts.append(part)
    return layout_parts


def run_gmime(case, scratch, parts, body="Hello,\nsee the files.\n"):
    folder = case_folder(scratch, "gmime", case)
    layout = os.path.join(folder, "layout.json")
    with open(layout, "w", encoding="utf-8") as f:
        json.dump({"subject": case.subject, "body": body,
                   "parts": gmime_layout(case, folder, parts)}, f,
                  ensure_ascii=False)
    done = subprocess.run([SYSTEM_PYTHON, os.path.join(HERE,
                                                       "compose_gmime.py"),
                           layout], cwd=folder, check=True, capture_output=True)
    return done.stdout


def gmime_cases():
    cases = []

    def add(what, build):
        cases.append(Case("GMime", what, build))

    add("RFC 2231 ISO-8859-1 names in continuations, text/csv in "
        "quoted-printable, a base64 text attachment",
        lambda c, s: run_gmime(c, s, [
            {"type": "text/csv", "data": b"k,v\na,1\nb,2\n",
             "filename": "values.csv", "encoding": "quoted-printable",
             "disposition": "attachment"},
            {"type": "application/pdf", "data": data(5 * KIB, 140),
             "filename": "\xdcbersicht M\xe4rz 2024 mit einem sehr langen "
                         "Namen und noch mehr Text.pdf",
             "encoding": "base64", "disposition": "attachment"},
            {"type": "text/plain", "data": "Gr\xfc\xdfe\n".encode(),
             "filename": "gr\xfc\xdfe.txt", "encoding": "base64",
             "disposition": "attachment"}]))
    add("RFC 2047 B names (ISO-8859-1), text/html, a nameless attachment",
        lambda c, s: run_gmime(c, s, [
            {"type": "text/html", "data": "<p>caf\xe9</p>\n".encode(),
             "filename": "caf\xe9 menu.html", "encoding": "quoted-printable",
             "disposition": "attachment", "rfc2047": True},
            {"type": "image/png", "data": data(1500, 141),
             "encoding": "base64", "disposition": "attachment"},
            {"type": "audio/ogg", "data": data(2500, 142),
             "filename": "Gr\xfc\xdfe.ogg", "encoding": "base64",
             "disposition": "attachment", "rfc2047": True}]))
    add("a forwarded message (message/rfc822) with attachments inside",
        lambda c, s: run_gmime(c, s, [
            {"type": "message/rfc822", "message": {
                "subject": "the original", "body": "The original text.\n",
                "parts": [
                    {"type": "application/pdf", "data": data(KIB, 143),
                     "filename": "inner.pdf", "encoding": "base64",
                     "disposition": "attachment"},
                    {"type": "text/csv", "data": b"p,q\n9,8\n",
                     "filename": "inner.csv", "encoding": "7bit",
                     "disposition": "attachment"}]}}]))
    return cases


# ------------------------------------------------------ more of Python's email

def python_more_cases():
    cases = []

    def add(composer, what, build):
        cases.append(Case(composer, what, build))

    def folded(c, s):
        # A narrow line length folds the headers after their colon:
        # "Content-Type:" alone on a line, the type on the next.
        policy = email.policy.default.clone(max_line_length=24)
        msg = EmailMessage(policy=policy)
        msg["Subject"] = c.subject
        msg.set_content("Hello,\nsee the attachments.\n")
        modern_attach(c, msg, "plan.pdf", data(2 * KIB, 150), "application",
                      "pdf", params={"name": "plan.pdf"})
        modern_attach(c, msg, "rows.csv", b"r,s\n5,6\n", "text", "csv")
        return msg.as_bytes(policy=policy)

    def text_first(c, s):
        msg = modern_message(c)
        c.sources.append(("notes.txt", "caf\xe9\n".encode()))
        msg.add_attachment("caf\xe9\n", subtype="plain", filename="notes.txt",
                           cte="quoted-printable")
        modern_attach(c, msg, "table.csv", b"a;b\n1;2\n", "text", "csv")
        modern_attach(c, msg, "page.html", b"<p>x</p>\n", "text", "html")
        return msg.as_bytes()

    def forward(c, s):
        msg = modern_message(c)
        inner = EmailMessage()
        inner["Subject"] = "the original"
        inner.set_content("The original text.\n")
        modern_attach(c, inner, "inner.zip", data(3 * KIB, 151),
                      "application", "zip")
        msg.add_attachment(inner)
        return msg.as_bytes()

    def latin_names(c, s):
        outer = mime_message(c, [])
        for name, payload, charset in (
                ("\u20ac-Kurs \xdcbersicht.pdf", data(KIB, 152),
                 "iso-8859-15"),
                ("r\xe9sum\xe9.doc", data(2 * KIB, 153), "iso-8859-1")):
            c.sources.append((name, payload))
            part = email.mime.application.MIMEApplication(payload,
                                                          "octet-stream")
            part.add_header("Content-Disposition", "attachment",
                            filename=(charset, "", name))
            outer.attach(part)
        q_name = Header("caf\xe9 cr\xe8me.pdf", "iso-8859-1").encode()
        outer.attach(mime_app(c, q_name, data(1500, 154), "pdf"))
        c.sources[-1] = ("caf\xe9 cr\xe8me.pdf", c.sources[-1][1])
        return as_bytes(outer)

    def nameless(c, s):
        outer = mime_message(c, [])
        payload = b"id,name\n1,Ann\n2,Bob\n"
        c.sources.append(("", payload))
        part = email.mime.text.MIMEText(payload.decode(), "csv")
        part.add_header("Content-Disposition", "attachment")
        outer.attach(part)
        blob = data(1200, 155)
        c.sources.append(("", blob))
        part = email.mime.application.MIMEApplication(blob)
        part.add_header("Content-Disposition", "attachment")
        outer.attach(part)
        return as_bytes(outer)

    add("EmailMessage", "folded headers: Content-Type alone on its line, "
        "the type on the next", folded)
    add("EmailMessage", "a quoted-printable text attachment first, text/csv, "
        "text/html", text_first)
    add("EmailMessage", "a forwarded message as an attachment (no name)",
        forward)
    add("email.mime", "RFC 2231 names in ISO-8859-15 and ISO-8859-1, an "
        "RFC 2047 Q name", latin_names)
    add("email.mime", "nameless attachments (Content-Disposition: "
        "attachment alone)", nameless)
    return cases


def snail_more_cases():
    cases = []

    def add(what, build):
        cases.append(Case("s-nail", what, build))

    add("text/csv and text/html (7bit), a quoted-printable text with an "
        "RFC 2231 name",
        lambda c, s: run_snail(c, s, [
            ("data.csv", b"when,what\nmon,mail\n", None),
            ("page.html", b"<p>hello</p>\n", None),
            ("\xdcbersicht.txt", "Gr\xfc\xdfe\n".encode(), None)]))
    return cases


# ---------------------------------------------------------------------------

def make_cases(scratch):
    """Builds every case's message; returns the cases in spool order."""
    random.seed(20261222)  # the email package draws its boundaries here

    def forward_source(case, s):
        """An mpack message to forward; its file counts as the forwarding
        message's own."""
        holder = Case("mpack", "", None)
        holder.tag = "[fwd-%s]" % case.tag.strip("[]")
        holder.subject = "the forwarded one"
        message = run_mpack(holder, s, "minutes.doc", data(2 * KIB, 60))
        case.sources += holder.sources
        return message

    cases = mime_cases() + modern_cases() + mpack_cases() + \
        snail_cases(forward_source) + mutt_cases(forward_source) + \
        mailutils_cases() + perl_cases(forward_source) + gmime_cases() + \
        python_more_cases() + snail_more_cases()
    for number, case in enumerate(cases, 1):
        case.tag = "[rm%02d]" % number
        case.subject = "%s %s test" % (case.tag, case.composer)
        case.message = case.build(case, scratch)
        if case.composer in SENDERS:
            case.message = ENVELOPE + case.message
    return cases


def control_file(number):
    return b"U uucp mailhost\nF D.mailhostC%04d\nI D.mailhostC%04d\n" \
           b"C rmail user%02d\n" % (number, number, number)


def spool_name(number):
    return "0M%04d" % number


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: generate_mail.py OUTPUT_FOLDER")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    scratch = os.path.join(out, "scratch")
    for number, case in enumerate(make_cases(scratch), 1):
        with open(os.path.join(out, spool_name(number) + ".d"), "wb") as f:
            f.write(case.message)
        print("%s %-12s %s" % (spool_name(number), case.composer, case.what))


if __name__ == "__main__":
    main()
