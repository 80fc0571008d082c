#!/usr/bin/env python3
"""Checks the built stub: prints its size (split by origin when given the
linker's map) and fails the build when it is over budget, holds a ZIP record
signature or a second copy of the configuration block's marker, or imports a
DLL other than the system ones (no C runtime among them).

usage: check_stub.py STUB [MAP]"""
import codecs
import os
import re
import subprocess
import sys

BUDGET = 56 * 1024
AIM = 38 * 1024
SIGNATURES = {b"PK\x03\x04": "local header", b"PK\x01\x02": "central header",
              b"PK\x05\x06": "end record", b"PK\x07\x08": "spanning signature",
              b"PK00": "temporary spanning marker"}
FORMAT_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                             "stub", "base", "sfx_format.h")
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll"}
# Where a piece of the image comes from, by the input file the map names.
ORIGINS = [(re.compile(r"stub_zlib"), "zlib"),
           (re.compile(r"libgcc"), "libgcc"),
           (re.compile(r"\.a\("), "imports"),  # the system DLLs' import libraries
           (re.compile(r"\.res$|compressed_resources"), "resources"),
           (re.compile(r"^dll stuff$"), "relocations"),
           (re.compile(r"^LONG "), None)]  # linker fill: left to the padding
SPLIT = ["our code", "zlib", "libgcc", "imports", "resources", "relocations"]
# Sections that take no bytes of the file.
UNSTORED = {".bss", ".tls"}


def config_marker():
    """The marker as the shared format header defines it."""
    with open(FORMAT_HEADER) as header:
        text = re.search(r'^#define SFX_CONFIG_MARKER "(.*)"$', header.read(),
                         re.M).group(1)
    return codecs.escape_decode(text)[0]


def imported_dlls(path):
    dump = subprocess.run(["i686-w64-mingw32-objdump", "-p", path], check=True,
                          capture_output=True, text=True).stdout
    return {name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)}


def origin_of(source):
    for pattern, origin in ORIGINS:
        if pattern.search(source):
            return origin
    return "our code"


def split_by_origin(map_path):
    """Bytes per (origin, output section) from a GNU ld map of the image."""
    sizes = {}
    section = None
    pending = None  # an input section name whose numbers follow on the next line
    piece = re.compile(r"^ (\S+)?\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$")
    for line in open(map_path, encoding="utf-8", errors="replace"):
        line = line.rstrip("\n")
        top = re.match(r"^(\.\w+)\s", line) or re.match(r"^(\.\w+)$", line)
        if top:
            section = top.group(1)
            continue
        if section is None or section in UNSTORED or section.startswith(".debug"):
            continue
        match = piece.match(line)
        if match and (match.group(1) or pending):
            size = int(match.group(2), 16)
            origin = origin_of(match.group(3))
            if size and origin:
                key = (origin, section)
                sizes[key] = sizes.get(key, 0) + size
            pending = None
        elif re.match(r"^ \S+$", line):
            pending = line.strip()
    return sizes


def print_split(image_size, sizes):
    accounted = 0
    for origin in SPLIT:
        parts = {sec: n for (o, sec), n in sizes.items() if o == origin}
        total = sum(parts.values())
        accounted += total
        detail = ", ".join(f"{sec} {n}" for sec, n in sorted(parts.items()))
        print(f"  {origin:<20} {total:>6} bytes  {detail}")
    print(f"  {'headers and padding':<20} {image_size - accounted:>6} bytes")


def main(path, map_path=None):
    image = open(path, "rb").read()
    problems = []
    for signature, what in SIGNATURES.items():
        if signature in image:
            problems.append(f"holds a {what} signature at {image.find(signature):#x}")
    markers = image.count(config_marker())
    if markers != 1:
        problems.append(f"holds the configuration marker {markers} times")
    foreign = imported_dlls(path) - SYSTEM_DLLS
    if foreign:
        problems.append("imports " + ", ".join(sorted(foreign)))
    if len(image) > BUDGET:
        problems.append(f"is {len(image)} bytes, over the {BUDGET}-byte budget")
    print(f"stub size: {len(image)} bytes ({len(image) / 1024:.1f} KB; "
          f"budget {BUDGET // 1024} KB, aim {AIM // 1024} KB)")
    if map_path:
        print_split(len(image), split_by_origin(map_path))
    for problem in problems:
        print(f"{os.path.basename(path)}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
