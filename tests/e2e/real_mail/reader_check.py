"""The reader's view of a finished run: which files of each message reach
the reader.

A file of a message is every MIME part that carries one: a part with a file
name (Content-Disposition filename or Content-Type name, RFC 2231 and RFC
2047 forms included), a part whose disposition is "attachment", and a
forwarded message (message/rfc822). Not files: the body, the HTML half of
a multipart/alternative body, a nameless signature. The parts are cut from
the message's own bytes (its boundaries), so the check does not depend on
how any program re-reads them.

A file arrives when a new message in the spool, made from this message
(its control file names the message's user), carries it after its footer:
a UU block that sharutils' uudecode turns into the part's decoded bytes (a
text body, decoded as text, with CR LF or LF line ends alike), or, for a
7bit or 8bit text part, the part's own lines. Each new message carries one
file at most. A file that does not arrive is either in a message left in
the spool as it came (the reader has the MIME message but cannot open it)
or lost: its message left the spool and it is only in the backup folder.
"""

import binascii
import email
import email.header
import email.policy
import email.utils
import quopri
import re
import unicodedata

from check_run import uudecode

TEXT_ENCODINGS = ("", "7bit", "8bit", "binary", "quoted-printable")
LINE_ENCODINGS = ("", "7bit", "8bit")


def split_header(entity):
    """(header, body) of an entity's bytes, at its first empty line."""
    match = re.search(rb"\r?\n\r?\n", entity)
    if entity.startswith((b"\n", b"\r\n")):
        return b"", entity[entity.index(b"\n") + 1:]
    if match is None:
        return entity, b""
    return entity[:match.start()], entity[match.end():]


# The default policy unfolds folded header values (compat32 would keep a
# "Content-Transfer-Encoding:" folded before "base64" as no encoding).
POLICY = email.policy.default


def parse_header(header):
    return email.message_from_bytes(header + b"\n\n", policy=POLICY)


def split_multipart(body, boundary):
    """The bodies of a multipart's parts, each without the line break that
    belongs to the delimiter after it."""
    delimiter = re.compile(rb"(?:^|\r?\n)--" + re.escape(boundary) +
                           rb"(--)?[ \t]*(?=\r?\n|$)")
    parts, start = [], None
    for match in delimiter.finditer(body):
        if start is not None:
            parts.append(body[start:match.start()])
        if match.group(1):
            break
        end = match.end()
        if body[end:end + 2] == b"\r\n":
            end += 2
        elif body[end:end + 1] == b"\n":
            end += 1
        start = end
    return parts


class FilePart:
    """One file of a message, as the reader should get it."""

    def __init__(self, header, body, content_type, encoding, name, place):
        self.header = header
        self.content_type = content_type
        self.encoding = encoding
        self.name = name          # decoded file name, or None
        self.place = place        # "1.3": its position in the MIME tree
        if content_type == "message/rfc822" and encoding in TEXT_ENCODINGS:
            self.payload = body
        else:
            self.payload = decode_body(header, body, encoding)
        self.text = encoding in TEXT_ENCODINGS
        self.lines = encoding in LINE_ENCODINGS and \
            content_type.startswith("text/")
        # A named plain-text part in 7bit or 8bit comes as its own lines, as
        # the classic program copies text attachments; every other part as
        # its decoded bytes, UU-encoded.
        self.as_lines = self.lines and content_type == "text/plain" and \
            name is not None
        self.arrived_in = None    # the new message that carries it

    def describe(self):
        return "%s %s (%s, %s, %d bytes)" % (
            self.place, show(self.name) if self.name else "(no name)",
            self.content_type, self.encoding or "no encoding",
            len(self.payload))


def decode_body(header, body, encoding):
    """The part's decoded bytes. Decoded here by its (unfolded) encoding:
    the email package takes a folded "Content-Transfer-Encoding:" value
    with its leading blank and decodes nothing."""
    if encoding == "base64":
        return binascii.a2b_base64(b"".join(
            line.strip() for line in body.split(b"\n")))
    if encoding == "quoted-printable":
        return quopri.decodestring(body)
    return body


def decoded_name(message):
    """The part's file name as a mail reader shows it, or None."""
    name = message.get_filename()
    if name is None:
        name = message.get_param("name")
        if isinstance(name, tuple):
            name = email.utils.collapse_rfc2231_value(name)
    if name is None:
        return None
    if "=?" in name:
        name = str(email.header.make_header(email.header.decode_header(name)))
    return name


def file_parts(entity, place="1"):
    """Every file of an entity (a message or a part), in order."""
    header, body = split_header(entity)
    message = parse_header(header)
    content_type = message.get_content_type()
    encoding = str(message.get("Content-Transfer-Encoding", "")).strip().lower()
    encoding = encoding.split(";")[0].split("(")[0].strip()
    found = []
    if content_type.startswith("multipart/"):
        boundary = message.get_boundary()
        if boundary:
            for number, part in enumerate(
                    split_multipart(body, boundary.encode("latin-1")), 1):
                found += file_parts(part, "%s.%d" % (place, number))
        return found
    name = decoded_name(message)
    disposition = (message.get_content_disposition() or "").lower()
    if name is not None or disposition == "attachment" or \
            content_type == "message/rfc822":
        found.append(FilePart(header, body, content_type, encoding, name,
                              place))
    if content_type == "message/rfc822" and encoding in TEXT_ENCODINGS:
        found += file_parts(body, place + ".m")
    return found


def show(name):
    return name if isinstance(name, str) else \
        name.decode("utf-8", "backslashreplace")


def normal_lines(data):
    return data.replace(b"\r\n", b"\n")


class Carried:
    """What one new message carries after its footer."""

    def __init__(self, rebuilt):
        self.rebuilt = rebuilt
        self.taken = False
        block = rebuilt.attachment
        self.decoded = None
        if block and block[0].startswith(b"begin 644 ") and \
                block[-1] == b"end":
            self.decoded, _ = uudecode(block)

    def carries(self, part):
        if self.decoded is not None and not part.as_lines:
            if self.decoded == part.payload:
                return True
            return part.text and \
                normal_lines(self.decoded) == normal_lines(part.payload)
        if not part.lines:
            return False
        want = normal_lines(part.payload).split(b"\n")
        if want and want[-1] == b"":
            want.pop()
        got = self.rebuilt.attachment
        return any(got[i:i + len(want)] == want
                   for i in range(len(got) - len(want) + 1))


def user_of(control):
    """The "C rmail userNN" line a rebuilt control file keeps."""
    for line in (control or b"").split(b"\n"):
        if line.startswith(b"C rmail "):
            return line
    return None


# ASCII spellings of characters code page 437 lacks, beyond a letter's
# own base letter.
SPELLED = {"\u20ac": "EUR", "\u201c": '"', "\u201d": '"', "\u2018": "'",
           "\u2019": "'", "\u2013": "-", "\u2014": "-", "\u2026": "...",
           "\u0153": "oe", "\u0152": "OE", "\u00f8": "o", "\u00d8": "O"}


def in_cp437(name):
    """A name as a DOS reader's code page 437 shows it: Python's codec for
    the characters the page holds, an ASCII spelling for the others."""
    out = b""
    for ch in name:
        try:
            out += ch.encode("cp437")
        except UnicodeEncodeError:
            if ch in SPELLED:
                out += SPELLED[ch].encode()
                continue
            base = "".join(c for c in unicodedata.normalize("NFD", ch)
                           if not unicodedata.combining(c))
            out += base.encode("ascii", "replace") if base else b"?"
    return out


def expected_names(part):
    """The footer names that fit a part: its decoded name in code page 437
    (raw 8-bit bytes as they are), A-Z lower-cased, cut to 50 bytes; a
    pattern for a nameless part."""
    if part.name is None:
        return None
    header = part.header if isinstance(part.header, bytes) else \
        part.header.encode("latin-1", "replace")
    # A name the header writes in raw 8-bit bytes declares no charset: its
    # bytes stay as they are.
    declared = b"=?" in header or b"*=" in header
    name = in_cp437(part.name) if declared else \
        part.name.encode("utf-8", "surrogateescape")
    full = name.translate(
        bytes.maketrans(b"ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                        b"abcdefghijklmnopqrstuvwxyz"))
    return {full[:50].rstrip(b" ")}


MADE_NAME = re.compile(rb"part\d+\.[a-z0-9]{1,4}|forward\.eml")


def footer_fits(part, orig_field):
    footer = (orig_field or b"").rstrip(b" ")
    names = expected_names(part)
    if names is None:
        return MADE_NAME.fullmatch(footer) is not None
    return footer in names


class Outcome:
    """The reader's figures for one message."""

    def __init__(self, case):
        self.case = case
        self.parts = []
        self.arrived = []
        self.unopened = []   # in a message left in the spool as it came
        self.lost = []       # only in the backup folder
        self.misnamed = []   # arrived under a footer name that does not fit


def check_case(case, spool, rebuilt):
    """Which files of a case reach the reader; marks the new messages that
    carry them (rebuilt.reader_used)."""
    outcome = Outcome(case)
    outcome.parts = case.parts
    mine = [Carried(r) for r in rebuilt
            if user_of(r.control) == user_of(case.control)]
    still_there = spool.get(case.spool_name.lower() + ".d", (0, None))[1] == \
        case.message
    for part in outcome.parts:
        for carried in mine:
            if not carried.taken and carried.carries(part):
                carried.taken = True
                carried.rebuilt.reader_used = True
                part.arrived_in = carried.rebuilt.name
                break
        if part.arrived_in:
            outcome.arrived.append(part)
            if not footer_fits(part, carried.rebuilt.orig_field):
                outcome.misnamed.append((part, carried.rebuilt.orig_field))
        elif still_there:
            outcome.unopened.append(part)
        else:
            outcome.lost.append(part)
    return outcome


def figures(outcomes):
    """{composer: [files, arrived, unopened, lost]} and the total row."""
    table = {}
    for outcome in outcomes:
        row = table.setdefault(outcome.case.composer, [0, 0, 0, 0])
        row[0] += len(outcome.parts)
        row[1] += len(outcome.arrived)
        row[2] += len(outcome.unopened)
        row[3] += len(outcome.lost)
    total = [sum(row[i] for row in table.values()) for i in range(4)]
    return table, total


def figure_lines(outcomes):
    table, total = figures(outcomes)
    lines = ["%-13s %5s %8s %9s %5s %8s" % ("composer", "files", "arrived",
                                            "unopened", "lost", "arrival")]
    for composer, row in list(table.items()) + [("all", total)]:
        share = 100.0 * row[1] / row[0] if row[0] else 100.0
        lines.append("%-13s %5d %8d %9d %5d %7.1f%%" % (
            composer, row[0], row[1], row[2], row[3], share))
    return lines
