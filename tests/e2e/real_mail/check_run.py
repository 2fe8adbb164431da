"""Checks the folders a finished run left against what the scan can name.

For every message: when the scan names none of its attachments, it must lie
in the spool exactly as it came and nowhere in the backup. Otherwise the
original must be in the backup byte for byte and gone from the spool, and
every named attachment must be in a rebuilt message: its footer names the
attachment, and its UU block decodes with sharutils' uudecode to the bytes
of the MIME part (a text attachment: the part's own lines stand there).
"""

import os
import subprocess
import tempfile

from scan_oracle import safe_short_name

FOOTER_NAME = b" Original attachment File Name: "
FOOTER_HEAD = b" This file attachment processed by:"


def read_folder(path):
    """{lower-cased name: (name, bytes)} of the regular files in a folder."""
    files = {}
    if os.path.isdir(path):
        for name in os.listdir(path):
            full = os.path.join(path, name)
            if os.path.isfile(full):
                with open(full, "rb") as f:
                    files[name.lower()] = (name, f.read())
            else:
                files[name.lower()] = (name + "/", None)
    return files


class Rebuilt:
    """A new message in the spool, cut at its footer."""

    def __init__(self, name, data, control):
        self.name = name
        self.data = data
        self.control = control
        self.used = False         # matched to a table entry
        self.reader_used = False  # carries a file of its message
        self.error = None
        lines = data.split(b"\n")
        if data.endswith(b"\n"):
            lines.pop()
        at = [i for i, line in enumerate(lines) if line.startswith(FOOTER_NAME)]
        if not at:
            self.error = "no footer line naming the attachment"
            self.orig_field, self.text_part, self.attachment = None, [], []
            return
        f = at[0]
        self.orig_field = lines[f][len(FOOTER_NAME):]
        if f < 4 or lines[f - 4] != b" " or lines[f - 3] != FOOTER_HEAD or \
                lines[f - 1] != b" " or f + 1 >= len(lines) or \
                lines[f + 1] != b" ":
            self.error = "the footer's six lines are not as they should be"
        self.text_part = lines[:max(f - 4, 0)]
        self.attachment = lines[f + 2:]


def uudecode(block):
    with tempfile.TemporaryDirectory(prefix="attxfer-uu-") as folder:
        source = os.path.join(folder, "in.uu")
        target = os.path.join(folder, "out.bin")
        with open(source, "wb") as f:
            f.write(b"\n".join(block) + b"\n")
        done = subprocess.run(["uudecode", "-o", target, source],
                              capture_output=True)
        if done.returncode != 0 or not os.path.exists(target):
            return None, done.stderr.decode(errors="replace").strip()
        with open(target, "rb") as f:
            return f.read(), ""


def show(name):
    return name.decode("utf-8", "backslashreplace")


def first_difference(got, want):
    for i, (a, b) in enumerate(zip(got, want)):
        if a != b:
            return i
    return min(len(got), len(want))


def check_uu(rebuilt, entry):
    block = rebuilt.attachment
    if not block or not block[0].startswith(b"begin 644 "):
        return "no 'begin 644' line right after the footer"
    if block[-1] != b"end":
        return "the UU block is not the end of the message (last line %r)" % (
            block[-1][:40],)
    decoded, error = uudecode(block)
    if decoded is None:
        return "uudecode failed: " + error
    if decoded != entry.expected:
        return "uudecode gives %d bytes, the part holds %d; first " \
               "difference at byte %d" % (len(decoded), len(entry.expected),
                                         first_difference(decoded,
                                                          entry.expected))
    name = block[0][len(b"begin 644 "):]
    if entry.short is not None and name != entry.short:
        return "the UU block is named %r, the short name is %r" % (
            name, entry.short)
    if entry.short is None and not safe_short_name(name):
        return "the UU block's name %r is not a safe short name" % (name,)
    return None


def contains_run(lines, run):
    if not run:
        return True
    for i in range(len(lines) - len(run) + 1):
        if lines[i] == run[0] and lines[i:i + len(run)] == run:
            return True
    return False


def check_text(rebuilt, entry):
    if any(line.startswith(b"begin 644 ") for line in rebuilt.attachment):
        return "a text attachment came out UU-encoded"
    if not contains_run(rebuilt.attachment, entry.raw_body):
        return "the part's %d body lines are not after the footer" % (
            len(entry.raw_body),)
    if entry.encoding in ("7bit", "8bit", ""):
        decoded = entry.expected.replace(b"\r\n", b"\n").split(b"\n")
        if not contains_run(rebuilt.attachment, decoded):
            return "the decoded lines are not after the footer"
    return None


def expected_control(original, code):
    """The control file rewrite: lines 2 and 3 end in the sequence code."""
    lines = original.split(b"\n")
    if original.endswith(b"\n"):
        lines.pop()
    lines = (lines + [b"", b"", b""])[:max(len(lines), 3)][:10]
    keep = max(len(lines[0]) - 9, 0) + 4
    for i in (1, 2):
        lines[i] = lines[i][:keep] + code
    return b"".join(line + b"\n" for line in lines if line)


def check_text_part(rebuilt, case, entry, tags):
    text = b"\n".join(rebuilt.text_part)
    for tag in tags:
        if tag != case.tag and tag.encode() in text:
            return "its text part holds the text of message %s" % tag
    if case.subject_line is not None and \
            case.subject_line < entry.text_lines and \
            case.tag.encode() not in text:
        return "its text part lacks the message's own Subject line"
    return None


def check_entry(case, entry, rebuilt_list, tags):
    """Finds the rebuilt message of one entry; returns (problem, summary)."""
    if entry.oracle_error:
        return "test oracle: " + entry.oracle_error, ""
    field = entry.orig.ljust(50)
    candidates = [r for r in rebuilt_list
                  if not r.used and r.orig_field == field]
    if not candidates:
        return "no rebuilt message names %r in its footer" % (
            show(entry.orig),), ""
    problems = []
    for rebuilt in candidates:
        check = check_text if entry.type == "-text-" else check_uu
        problem = rebuilt.error or check(rebuilt, entry) or \
            check_text_part(rebuilt, case, entry, tags)
        if problem is None and rebuilt.control != expected_control(
                case.control, rebuilt.name[1:].encode()):
            problem = "its control file is %r" % (rebuilt.control,)
        if problem is None:
            rebuilt.used = True
            kind = "text" if entry.type == "-text-" else \
                "UU %d bytes" % len(entry.expected)
            if entry.type == "-text-" and entry.encoding not in \
                    ("7bit", "8bit", ""):
                kind += ", raw %s lines" % entry.encoding
            return None, "%s -> %s %s" % (
                show(entry.orig), rebuilt.name, kind)
        problems.append("%s: %s" % (rebuilt.name, problem))
    return "%r: %s" % (show(entry.orig), "; ".join(problems)), ""


DUMP_HEAD = b" 'msg name' 'file    ' 'ext' '-type-' ' # ' ' ## ' " \
    b"'filenam.ext'"


def scan_dump(log):
    """The entry lines of the scan dump in the run log (lines as bytes)."""
    if DUMP_HEAD not in log:
        return []
    lines = []
    for line in log[log.index(DUMP_HEAD) + 1:]:
        if not line.startswith(b" '"):
            break
        lines.append(line)
    return lines


def check_dump(case, dump):
    """The table's lines for this message against the replayed scan."""
    mine = [line for line in dump
            if line.startswith(b" '" + case.spool_name.encode().ljust(8))]
    if len(mine) != len(case.entries):
        return ["the scan dump has %d entries for it, the naming rule "
                "gives %d" % (len(mine), len(case.entries))]
    return ["scan dump line %r, expected %r" % (line, entry.dump.pattern)
            for line, entry in zip(mine, case.entries)
            if not entry.dump.fullmatch(line)]


def where_the_original_is(case, spool, backup, rebuilt):
    """A rebuilt message's original is in the backup byte for byte and gone
    from the spool; any other lies in the spool untouched and nowhere in
    the backup."""
    d, x = case.spool_name.lower() + ".d", case.spool_name.lower() + ".x"
    problems = []
    if not rebuilt:
        if spool.get(d, (0, None))[1] != case.message:
            problems.append("the message is not in the spool untouched")
        if spool.get(x, (0, None))[1] != case.control:
            problems.append("its control file is not in the spool untouched")
        if d in backup or x in backup:
            problems.append("it is in the backup folder")
        return problems
    if backup.get(d, (0, None))[1] != case.message:
        problems.append("the original is not in the backup byte for byte")
    if backup.get(x, (0, None))[1] != case.control:
        problems.append("its control file is not in the backup byte for byte")
    if d in spool or x in spool:
        problems.append("the original is still in the spool")
    return problems


def check_read_case(case, spool, backup, dump):
    """Returns (problems, summary) for a message the classic rules alone do
    not handle: one table entry per file it carries; rebuilt (in the backup
    byte for byte, gone from the spool) when it carries one, untouched
    otherwise. Whether each file arrives is the reader's check."""
    mine = [line for line in dump
            if line.startswith(b" '" + case.spool_name.encode().ljust(8))]
    problems = []
    if len(mine) != len(case.parts):
        problems.append("the scan dump has %d entries for it, the message "
                        "carries %d files" % (len(mine), len(case.parts)))
    problems += where_the_original_is(case, spool, backup, bool(case.parts))
    if not case.parts:
        return problems, "no file: left in the spool untouched"
    names = [line[-51:-1].rstrip(b" ") for line in mine]
    return problems, "%d files named from their headers: %s" % (
        len(mine), ", ".join(show(name) for name in names))


def check_case(case, spool, backup, rebuilt_list, tags, dump):
    """Returns (problems, summary) for one message."""
    problems = check_dump(case, dump)
    problems += where_the_original_is(case, spool, backup, bool(case.entries))
    if not case.entries:
        why = "; ".join(f.why for f in case.failures) or (
            "no attachment header the scan looks for (text/plain counts "
            "only after another attachment header)" if case.sources
            else "no attachment")
        return problems, "left in the spool untouched: " + why
    done = []
    for entry in case.entries:
        problem, summary = check_entry(case, entry, rebuilt_list, tags)
        if problem:
            problems.append(problem)
        else:
            done.append(summary)
    summary = "%d named: %s" % (len(case.entries), "; ".join(done))
    if case.entries[0].att_no > 1:
        summary += " (its first named attachment is number %d, with a " \
            "text part of %d lines)" % (case.entries[0].att_no,
                                        case.entries[0].text_lines)
    if case.failures:
        summary += "; not named: " + "; ".join(f.why for f in case.failures)
    if case.unseen:
        summary += "; not looked at: " + ", ".join(case.unseen)
    return problems, summary
