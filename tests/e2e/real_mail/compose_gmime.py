"""Writes one message with GMime 3 (through GObject introspection) to
standard output, as a program using GMime would.

Run with Debian's own interpreter, which has the gi module:

  /usr/bin/python3 compose_gmime.py LAYOUT.json

The layout: {"subject": ..., "body": ..., "parts": [...]} where a part is
{"type": "text/csv", "path": FILE, "filename": NAME or absent,
"encoding": "base64" | "quoted-printable" | "7bit" | "8bit",
"disposition": "attachment" or absent, "rfc2047": true or absent} or a
forwarded message {"type": "message/rfc822", "message": SPEC}.
"""

import json
import sys

import gi

gi.require_version("GMime", "3.0")
from gi.repository import GMime  # noqa: E402

ENCODINGS = {
    "base64": GMime.ContentEncoding.BASE64,
    "quoted-printable": GMime.ContentEncoding.QUOTEDPRINTABLE,
    "7bit": getattr(GMime.ContentEncoding, "7BIT"),
    "8bit": getattr(GMime.ContentEncoding, "8BIT"),
}


def leaf(layout):
    maintype, subtype = layout["type"].split("/")
    part = GMime.Part.new_with_type(maintype, subtype)
    with open(layout["path"], "rb") as f:
        data = f.read()
    stream = GMime.StreamMem.new_with_buffer(data)
    part.set_content(GMime.DataWrapper.new_with_stream(
        stream, GMime.ContentEncoding.DEFAULT))
    part.set_content_encoding(ENCODINGS[layout.get("encoding", "base64")])
    if layout.get("disposition"):
        part.set_disposition(layout["disposition"])
    if layout.get("filename") is not None:
        part.set_filename(layout["filename"])
    if layout.get("rfc2047"):
        # Names as RFC 2047 encoded words instead of RFC 2231 parameters.
        for params in (part.get_content_type().get_parameters(),
                       part.get_content_disposition().get_parameters()):
            for i in range(params.length()):
                params.get_parameter_at(i).set_encoding_method(
                    GMime.ParamEncodingMethod.RFC2047)
    return part


def message(layout, top):
    msg = GMime.Message.new(True)
    msg.set_subject(layout["subject"], "utf-8")
    if top:
        msg.add_mailbox(GMime.AddressType.FROM, "Alice Sender",
                        "alice@example.com")
        msg.add_mailbox(GMime.AddressType.TO, "", "user@example.org")
    mixed = GMime.Multipart.new_with_subtype("mixed")
    body = GMime.TextPart.new_with_subtype("plain")
    body.set_text(layout["body"])
    mixed.add(body)
    for part in layout["parts"]:
        if part["type"] == "message/rfc822":
            forwarded = GMime.MessagePart.new_with_message(
                "rfc822", message(part["message"], False))
            if part.get("disposition"):
                forwarded.set_disposition(part["disposition"])
            mixed.add(forwarded)
        else:
            mixed.add(leaf(part))
    msg.set_mime_part(mixed)
    return msg


def main():
    GMime.init()
    with open(sys.argv[1], encoding="utf-8") as f:
        layout = json.load(f)
    stream = GMime.StreamMem.new()
    message(layout, True).write_to_stream(GMime.FormatOptions.new(), stream)
    sys.stdout.buffer.write(bytes(stream.get_byte_array()))


if __name__ == "__main__":
    main()
