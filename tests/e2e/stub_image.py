"""Self-extracting images as files of bytes: the configuration block the
builder writes (found by the marker of stub/base/sfx_format.h), its
fields, the PE headers, and the image patched the way damage would leave it."""

import re
import struct
import zipfile
import zlib
from pathlib import Path

from sfxtest import REPO_DIR, make_stub, read_constants

FORMAT_HEADER = REPO_DIR / "stub" / "base" / "sfx_format.h"

_C_ESCAPES = {"a": 7, "b": 8, "f": 12, "n": 10, "r": 13, "t": 9, "v": 11,
              "\\": 92, "'": 39, '"': 34, "?": 63}
_C_ESCAPE = re.compile(r"\\(x[0-9a-fA-F]+|[0-7]{1,3}|.)")


def c_string_bytes(literal):
    """The bytes of the body of a C string literal (without its quotes)."""
    def byte(match):
        code = match.group(1)
        if code[0] == "x":
            return bytes([int(code[1:], 16)])
        if code[0] in "01234567":
            return bytes([int(code, 8)])
        return bytes([_C_ESCAPES[code]])
    out, at = bytearray(), 0
    for match in _C_ESCAPE.finditer(literal):
        out += literal[at:match.start()].encode("ascii") + byte(match)
        at = match.end()
    return bytes(out + literal[at:].encode("ascii"))


def read_marker(header=FORMAT_HEADER):
    """The configuration block's marker as the stub and the builder see it."""
    define = re.search(r'^#define SFX_CONFIG_MARKER "((?:[^"\\]|\\.)*)"\s*$',
                       header.read_text(encoding="ascii"), re.M)
    assert define, f"no SFX_CONFIG_MARKER in {header}"
    return c_string_bytes(define.group(1))


MARKER = read_marker()
_FORMAT = read_constants(FORMAT_HEADER)
# Byte offsets of configuration block fields, and one flag.
FIELD_IMAGE_CRC = _FORMAT["kFieldImageCrc"]
FIELD_ARCHIVE_START = _FORMAT["kFieldArchiveStart"]
FIELD_PAYLOAD_HEADER = _FORMAT["kFieldPayloadHeader"]
FIELD_END_RECORD = _FORMAT["kFieldEndRecord"]
FIELD_TOTAL_SIZE = _FORMAT["kFieldTotalSize"]
FIELD_FLAGS = _FORMAT["kFieldFlags"]
FIELD_ENTRY_POINT = _FORMAT["kFieldEntryPoint"]
FLAG_CRC_SKIP_HEADERS = _FORMAT["SFX_CRC_SKIP_HEADERS"]
FLAG_SPANNED = _FORMAT["SFX_SPANNED"]
FLAG_VOLUMES_EXE = _FORMAT["SFX_VOLUMES_EXE"]

NT_HEADERS_SIZE = _FORMAT["kNtHeadersSize"]
TIME_STAMP_IN_NT_HEADERS = 8


def config_start(image):
    at = image.find(MARKER)
    assert at >= 0, "no configuration block"
    return at


def config_word(image, field):
    return struct.unpack_from("<I", image, config_start(image) + field)[0]


def nt_headers_start(image):
    return struct.unpack_from("<I", image, 0x3C)[0]


def patched(image, at, new):
    return image[:at] + new + image[at + len(new):]


def flipped(image, at):
    return patched(image, at, bytes([image[at] ^ 0xFF]))


def resealed(image):
    """The image with its CRC recomputed over the prefix, as the builder
    computes it, so that a changed field passes the CRC check."""
    crc_at = config_start(image) + FIELD_IMAGE_CRC
    prefix = bytearray(image[:config_word(image, FIELD_ARCHIVE_START)])
    prefix[crc_at:crc_at + 4] = bytes(4)
    start = 0
    if config_word(image, FIELD_FLAGS) & FLAG_CRC_SKIP_HEADERS:
        start = nt_headers_start(image) + NT_HEADERS_SIZE
    return patched(image, crc_at, struct.pack("<I", zlib.crc32(prefix[start:])))


def with_config_word(image, field, value):
    at = config_start(image) + field
    return resealed(patched(image, at, struct.pack("<I", value)))


def section_raw_range(image, name):
    """File offsets (start, end) of a PE section's raw data."""
    nt = nt_headers_start(image)
    count = struct.unpack_from("<H", image, nt + 6)[0]
    optional_size = struct.unpack_from("<H", image, nt + 20)[0]
    table = nt + 24 + optional_size
    for index in range(count):
        entry = table + 40 * index
        if image[entry:entry + 8].rstrip(b"\0") == name.encode():
            size, start = struct.unpack_from("<II", image, entry + 16)
            return start, start + size
    raise AssertionError(f"no section {name}")


def stub_with_archive(archive, out, *options):
    """A self-extracting file OUT that carries ARCHIVE exactly as it is, for
    names and entries that mksfx refuses but the stub must handle safely: a
    file built around a one-entry archive, whose archive is replaced by
    ARCHIVE with its offsets moved to their place and the block resealed."""
    placeholder = out.with_name(out.name + ".placeholder.zip")
    with zipfile.ZipFile(placeholder, "w") as zf:
        zf.writestr("placeholder.txt", b"x")
    make_stub(placeholder, out, *options)
    placeholder.unlink()
    image = out.read_bytes()
    start = config_word(image, FIELD_ARCHIVE_START)
    zip_bytes = bytearray(Path(archive).read_bytes())
    end = zip_bytes.rindex(b"PK\x05\x06")
    entries, size, offset = struct.unpack_from("<HII", zip_bytes, end + 10)
    total = 0
    at = offset
    for _ in range(entries):
        uncompressed, name, extra, comment = struct.unpack_from("<I3H", zip_bytes, at + 24)
        local = struct.unpack_from("<I", zip_bytes, at + 42)[0]
        struct.pack_into("<I", zip_bytes, at + 42, local + start)
        total += uncompressed
        at += 46 + name + extra + comment
    struct.pack_into("<I", zip_bytes, end + 16, offset + start)
    image = image[:start] + bytes(zip_bytes)
    image = patched(image, config_start(image) + FIELD_TOTAL_SIZE, struct.pack("<I", total))
    image = with_config_word(image, FIELD_END_RECORD, start + end)
    out.write_bytes(image)
    return out


def spanned_program(archive, out, flags):
    """A program for a spanned set cut by hand: OUT built from ARCHIVE, with
    FLAGS (FLAG_SPANNED and others) set in its block and the block resealed,
    as mksfx refuses the spanned flag outside the sets it writes itself."""
    image = make_stub(archive, out).read_bytes()
    out.write_bytes(with_config_word(image, FIELD_FLAGS, flags))
    return out
