#!/usr/bin/env python3
"""Writes the hostile seeds into the fuzz corpora: deep nesting, many
attributes, long text, entities, truncated and invalid UTF-8 files, frames
and lines without an end, and zero-filled input standing in for /dev/zero.
Sizes stay just past each reader's bound so that runs stay fast."""
import os

here = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    os.makedirs(os.path.join(here, target), exist_ok=True)
    with open(os.path.join(here, target, name), "wb") as f:
        f.write(data)


valid_map = b'<!DOCTYPE KXML>\n<KXML version="13">\n <Foo a="1">text</Foo>\n</KXML>\n'
maps = {
    "hostile-deep.map": b'<KXML version="13"><Foo>' + b"<a>" * 300 + b"</a>" * 300 + b"</Foo></KXML>",
    "hostile-attributes.map": b'<KXML version="13"><Foo' + b"".join(b' a%d="1"' % i for i in range(600))
    + b"/></KXML>",
    "hostile-text.map": b'<KXML version="13"><Foo>' + b"x" * 60000 + b"</Foo></KXML>",
    "hostile-entities.map": b'<!DOCTYPE KXML [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">]>'
    b'<KXML version="13"><Foo>&b;&b;&b;</Foo></KXML>',
    "hostile-truncated.map": valid_map[: len(valid_map) // 2],
    "hostile-utf8.map": b'<KXML version="13"><Foo a="\xff\xfe\x80"/></KXML>',
}
for name, data in maps.items():
    put("mapfile", name, data)
    put("sitefiles", name, b"\x00" + data)  # first byte 0: the map reader

json_hostile = {
    "hostile-deep.json": b'{"data":' + b"[" * 3000 + b"]" * 3000 + b"}",
    "hostile-truncated.json": b'{"data":{"type":"sites","id":"5","attributes":{"name":"Ha',
    "hostile-utf8.json": b'{"data":{"type":"sites","id":"5","attributes":{"name":"\xff\xfe\x80"}}}',
    "hostile-zeros.json": b"\x00" * 4096,
}
for name, data in json_hostile.items():
    put("jsonapi_records", name, data)

# Gateway frames: a body without an end, an escape at the end, zeros.
put("pt7frame", "hostile-endless", b"\x08\x01" + b"A" * 8192)
put("pt7frame", "hostile-escape-end", b"\x08\x01\x7d")
put("pt7frame", "hostile-zeros", b"\x00" * 4096)
put("framedecoder", "hostile-endless", b"\x00\x3f" + b"A" * 4096)
put("framedecoder", "hostile-escapes", b"\x01\x07" + b"\x7d" * 2048 + b"\x7e")
put("framedecoder", "hostile-overlong-then-frame", b"\x02\x01" + b"x" * 100 + b"\x7e\x08\x01\x7e")
put("framedecoder", "frames", b"\xff\x03\x08\x01\x7e\x08\x08\x32\x02\x08\x01\x7e\x7d\x5e\x7d\x5d\x7e")
put("framedecoder", "hostile-zeros", b"\x10\x3f" + b"\x00" * 4096)

# Serial lines: no end, long lines between ends, invalid UTF-8, zero bytes.
put("linereader", "hostile-endless", b"\x7f\x3f" + b"A" * 4096)
put("linereader", "hostile-overlong-then-line", b"\x01\x00" + b"x" * 100 + b"\rOK\r\n")
put("linereader", "replies", b"\xff\x02G0002: 0A123456\r\n  OK  \r\nDATA 1A2B,0,12:T: name\r\nERROR: 01\n")
put("linereader", "hostile-utf8", b"\x04\x05" + b"T: Caf\xc3" + b"\xa9\xff\xfe\x80\r")
put("linereader", "hostile-zeros", b"\x08\x3f" + b"AB\x00CD\r" * 100)

# ASH: bytes without a flag byte, a lone escape, cancel bytes.
put("ash", "hostile-endless", b"\x41" * 4096)
put("ash", "hostile-escapes", b"\x7d" * 1024 + b"\x7e")
put("ash", "hostile-zeros", b"\x00" * 4096)

# EZSP frames and firmware packages: truncated and zero-filled.
with open(os.path.join(here, "ezspframe", "setup8"), "rb") as f:
    put("ezspframe", "hostile-truncated", f.read()[:3])
put("ezspframe", "hostile-zeros", b"\x00" * 4096)
with open(os.path.join(here, "firmwarepackage", "zip-archive"), "rb") as f:
    archive = f.read()
put("firmwarepackage", "hostile-truncated", archive[: len(archive) // 2])
put("firmwarepackage", "hostile-zeros", b"\x00" * 4096)
