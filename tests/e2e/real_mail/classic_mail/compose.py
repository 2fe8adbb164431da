"""Writes the classic mail set: small messages from the real composers that
the classic rules name completely (every file's name stands on its
Content-Type line or the line after it, no encoded words, no encoded text
attachment), and a few whose unnamed parts the classic rules fail on.

The set and what the program made of it are kept in this folder (spool/,
expected/), so that classic_mail_test.py can show that such mail is
converted byte for byte as before. It was written once with

  python3 compose.py FOLDER

and the expected run recorded with "classic_mail_test.py --record"; run
again, the composers draw new boundaries and dates, so the files would
differ.
"""

import email.mime.application
import email.mime.image
import email.mime.multipart
import email.mime.text
import os
import random
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import generate_mail as g  # noqa: E402


def related_with_inline_image(case, scratch):
    """An HTML body whose image has no name (a Content-ID only) and a named
    PDF: the classic rules name the PDF and fail on the image."""
    related = email.mime.multipart.MIMEMultipart("related")
    related.attach(email.mime.text.MIMEText(
        '<p>See <img src="cid:logo@example.com"></p>\n', "html"))
    image = email.mime.image.MIMEImage(g.data(300, 201), "png")
    image["Content-ID"] = "<logo@example.com>"
    related.attach(image)
    outer = g.mime_message(case, [g.mime_app(case, "terms.pdf",
                                             g.data(400, 202), "pdf")],
                           alternative=related)
    return outer.as_bytes()


def signature_after_pdf(case, scratch):
    """A PDF, then an unnamed plain-text part (a signature): the classic
    text/plain marker fails on it."""
    outer = g.mime_message(case, [
        g.mime_app(case, "form.pdf", g.data(500, 203), "pdf"),
        email.mime.text.MIMEText("-- \nAlice Sender\n")])
    return outer.as_bytes()


def cases():
    found = []

    def add(composer, what, build):
        found.append(g.Case(composer, what, build))

    add("email.mime", "one small PDF", lambda c, s: g.as_bytes(
        g.mime_message(c, [g.mime_app(c, "a.pdf", g.data(700, 210), "pdf")])))
    add("email.mime", "a 7bit text attachment between two binaries",
        lambda c, s: g.as_bytes(g.mime_message(c, [
            g.mime_app(c, "first.bin", g.data(57, 211)),
            g.mime_text_attachment(c, "readme.txt",
                                   g.text_lines(6, 212).decode(), "us-ascii"),
            g.mime_app(c, "last.bin", g.data(58, 213))])))
    add("email.mime", "multipart/alternative inside multipart/mixed",
        lambda c, s: g.as_bytes(g.mime_message(c, [
            g.mime_app(c, "invoice.pdf", g.data(900, 214), "pdf")],
            alternative=g.alternative_part())))
    add("email.mime", "a long name with blanks, folded inside the quotes",
        lambda c, s: g.as_bytes(g.mime_message(c, [g.mime_app(
            c, "Quarterly financial report for the board of directors "
               "FINAL version.pdf", g.data(600, 215), "pdf")])))
    add("email.mime", "a single-part message", lambda c, s: g.as_bytes(
        g.single_part(c)))
    add("email.mime", "names the run itself uses", lambda c, s: g.as_bytes(
        g.mime_message(c, [g.mime_app(c, "temp.txt", g.data(100, 216)),
                           g.mime_app(c, "con.pdf", g.data(200, 217), "pdf"),
                           g.mime_app(c, "0abc.d", g.data(300, 218))])))
    add("email.mime", "an inline image without a name", related_with_inline_image)
    add("email.mime", "an unnamed text part after a PDF", signature_after_pdf)
    add("EmailMessage", "name= on the type line, below the disposition",
        lambda c, s: name_param(c))
    add("mpack", "a name with a blank and upper case",
        lambda c, s: g.run_mpack(c, s, "My Report.PDF", g.data(800, 220)))
    add("mpack", "an image with a description part",
        lambda c, s: g.run_mpack(c, s, "scan 001.png", g.data(900, 221),
                                 "image/png", b"The scan you asked for.\n"))
    add("s-nail", "7bit application and image attachments",
        lambda c, s: g.run_snail(c, s, [
            ("data.json", b'{"a": 1}\n', None),
            ("drawing.svg", b"<svg/>\n", None)]))
    add("s-nail", "no attachment at all", lambda c, s: g.run_snail(c, s, []))
    add("mutt", "a PDF (the name on the line after the type)",
        lambda c, s: g.run_mutt(c, s, [("slides.pdf", g.data(700, 222))]))
    add("mailutils", "-A files with raw UTF-8 names",
        lambda c, s: g.run_mailutils(c, s, [
            ("report.pdf", g.data(600, 223), []),
            ("\xdcbersicht M\xe4rz.xls", g.data(500, 224), [])]))
    add("MIME::Lite", "a PDF and a 7bit text (encoding above the type)",
        lambda c, s: g.run_perl(c, s, "lite", [
            {"type": "application/pdf", "data": g.data(700, 225),
             "filename": "brochure.pdf", "encoding": "base64",
             "disposition": "attachment"},
            {"type": "text/plain", "data": g.text_lines(4, 226),
             "filename": "words.txt", "encoding": "7bit",
             "disposition": "attachment"}]))
    add("MIME-tools", "a PDF and a GIF with plain names",
        lambda c, s: g.run_perl(c, s, "tools", [
            {"type": "application/pdf", "data": g.data(600, 227),
             "filename": "leaflet.pdf", "encoding": "base64",
             "disposition": "attachment"},
            {"type": "image/gif", "data": g.data(300, 228),
             "filename": "logo.gif", "encoding": "base64"}]))
    add("GMime", "a bare name= value", lambda c, s: g.run_gmime(c, s, [
        {"type": "application/pdf", "data": g.data(500, 229),
         "filename": "inner.pdf", "encoding": "base64",
         "disposition": "attachment"}]))
    return found


def name_param(case):
    msg = g.modern_message(case)
    g.modern_attach(case, msg, "Chart.SVG", g.data(400, 219), "image",
                    "svg+xml", params={"name": "Chart.SVG"})
    return msg.as_bytes()


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: compose.py FOLDER")
    out = sys.argv[1]
    spool = os.path.join(out, "spool")
    os.makedirs(spool)
    random.seed(20261225)
    scratch = os.path.join(out, "scratch")
    for number, case in enumerate(cases(), 1):
        case.tag = "[cm%02d]" % number
        case.subject = "%s %s test" % (case.tag, case.composer)
        case.message = case.build(case, scratch)
        if case.composer in g.SENDERS:
            case.message = g.ENVELOPE + case.message
        name = "0K%04d" % number
        with open(os.path.join(spool, name + ".d"), "wb") as f:
            f.write(case.message)
        with open(os.path.join(spool, name + ".x"), "wb") as f:
            f.write(g.control_file(number))
        print(name, case.composer, case.what)


if __name__ == "__main__":
    main()
