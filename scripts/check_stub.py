#!/usr/bin/env python3
"""Checks the built stub: prints its size and fails the build when it is over
budget, holds a ZIP record signature or a second copy of the configuration
block's marker, or imports a DLL other than the system ones."""
import codecs
import os
import re
import subprocess
import sys

BUDGET = 64 * 1024
AIM = 56 * 1024
SIGNATURES = {b"PK\x03\x04": "local header", b"PK\x01\x02": "central header",
              b"PK\x05\x06": "end record", b"PK\x07\x08": "spanning signature",
              b"PK00": "temporary spanning marker"}
FORMAT_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                             "stub", "payload", "sfx_format.h")
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll",
               "msvcrt.dll"}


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


def main(path):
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
    for problem in problems:
        print(f"{os.path.basename(path)}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
