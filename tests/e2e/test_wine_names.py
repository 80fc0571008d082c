"""The real stub under Wine: how entry names become file names. Empty names
and device names are refused before anything is created, and names stored
in UTF-8 (general purpose bit 11) land in the destination folder in the
system's code page (1252 in the test prefix), with look-alikes of '.', '/'
and '\\' kept apart from them."""

import os
import struct
import unittest
import unittest.mock
import zlib

from sfxtest import BIN_DIR, make_stub, run
from stub_image import stub_with_archive
from wine_driver import IDOK, StubRun, WineStubCase, answer_box, windows_path

UTF8_FLAG = 0x800
DOS_TIME, DOS_DATE = 0x7456, 0x52EF  # 2021-07-15 14:34:44


def write_named_archive(path, entries):
    """A ZIP file of stored (name, data) entries. A name given as text is
    stored in UTF-8 with bit 11 set; one given as bytes is stored as they
    are, without the flag (the way archivers store names in a code page)."""
    local, central = bytearray(), bytearray()
    for name, data in entries:
        flags = UTF8_FLAG if isinstance(name, str) else 0
        stored = name.encode() if isinstance(name, str) else name
        fields = struct.pack("<HHHHIIIHH", flags, 0, DOS_TIME, DOS_DATE,
                             zlib.crc32(data), len(data), len(data), len(stored), 0)
        central += (b"PK\x01\x02" + struct.pack("<HH", 20, 20) + fields +
                    struct.pack("<HHHII", 0, 0, 0, 0, len(local)) + stored)
        local += b"PK\x03\x04" + struct.pack("<H", 20) + fields + stored + data
    end = struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, len(entries), len(entries),
                      len(central), len(local), 0)
    path.write_bytes(bytes(local + central + end))
    return path


def shown_name(name):
    """The text of a name as the program shows it: the builder reads bytes
    from an MS-DOS host in code page 437."""
    return name.decode("cp437") if isinstance(name, bytes) else name


def unsafe_name_message(name):
    return (f"Zip contains the unsafe file name \"{shown_name(name)}\".  It would be "
            "written outside the destination folder or to a device.  Unzip "
            "operation cancelled.")


class NameCase(WineStubCase):

    def extract(self, what, entries, buttons=(), as_is=False):
        """Runs a stub of ENTRIES unattended into a fresh folder, answering
        its boxes with BUTTONS; the folder and the texts of the boxes. AS_IS
        puts the archive in as it is, names that mksfx refuses included."""
        case = self.case_folder(what)
        archive = write_named_archive(case / "archive.zip", entries)
        exe = (stub_with_archive if as_is else make_stub)(archive, case / "out.exe")
        dest = case / "dest"
        stub_run, _ = self.unattended(exe, dest, buttons)
        return dest, stub_run.boxes

    def assertRefusedWithNothingCreated(self, names):
        for number, name in enumerate(names):
            with self.subTest(name):
                dest, boxes = self.extract(f"refused {number}", [(name, b"data\n")],
                                           [IDOK], as_is=True)
                self.assertEqual(boxes, [unsafe_name_message(name)])
                self.assertFalse(dest.exists())
                self.assertEqual({p.name for p in dest.parent.iterdir()},
                                 {"archive.zip", "out.exe"})


class EmptyNames(NameCase):

    def test_empty_names_are_refused(self):
        self.assertRefusedWithNothingCreated([b"", b"/"])


# Device names Windows reserves beyond CON, PRN, AUX, NUL, COM1-9 and
# LPT1-9. The builder stores names beyond ASCII in UTF-8, so ¹ ² ³ reach the
# program that way and become 0xB9, 0xB2, 0xB3 in 1252; the engine's own
# tests cover those bytes in names stored without the flag.
RESERVED_NAMES = [
    b"CONIN$", b"conout$.txt", b"sub/CLOCK$ .", b"COM0", b"lpt0.log",
    "COM\u00b9", "docs/lpt\u00b2.txt", "Com\u00b3 ",
]


class ReservedNames(NameCase):

    def test_further_device_names_are_refused(self):
        self.assertRefusedWithNothingCreated(RESERVED_NAMES)


# Stored name, the name it gets in the destination folder.
UTF8_NAMES = {
    "na\u00efve-\u20ac.txt": "na\u00efve-\u20ac.txt",
    "\u00fcber/stra\u00dfe.txt": "\u00fcber/stra\u00dfe.txt",
    # Fullwidth full stops and solidus, a division slash, a fullwidth
    # reverse solidus: look-alikes, never '.', '/' or '\'.
    "\uff0e\uff0e\uff0fescape-1.txt": "___escape-1.txt",
    "..\u2215escape-2.txt": ".._escape-2.txt",
    "..\uff3cescape-3.txt": ".._escape-3.txt",
    # Fullwidth "con": a best fit would make it the console device.
    "\uff43\uff4f\uff4e.txt": "___.txt",
    "\u65e5\u672c.txt": "__.txt",
    # No flag, from an MS-DOS host: the builder reads code page 437.
    b"caf\x82.txt": "caf\u00e9.txt",
    b"raw-\x8b.txt": "raw-\u00ef.txt",
}


class Utf8Names(NameCase):

    def test_names_land_in_the_folder_in_the_code_page(self):
        entries = [(name, shown_name(name).encode()) for name in UTF8_NAMES]
        dest, _ = self.extract("utf-8", entries)
        landed = {p.relative_to(dest).as_posix(): p for p in dest.rglob("*")}
        self.assertEqual({name: path.read_bytes() for name, path in landed.items()
                          if path.is_file()},
                         {target: shown_name(name).encode()
                          for name, target in UTF8_NAMES.items()})
        self.assertEqual({name for name, path in landed.items() if path.is_dir()},
                         {"\u00fcber"})
        self.assertEqual({p.name for p in dest.parent.iterdir()},
                         {"archive.zip", "out.exe", "dest"})

# Names as Japanese Windows tools store them: code page 932, no flag, from an
# MS-DOS host. None has a trail byte 0x5C ('\\' in ASCII): those need the
# program's double-byte handling of separators.
CP932_NAMES = ["\u65e5\u672c.txt", "\u8cc7\u6599/", "\u8cc7\u6599/\u4e00\u89a7.txt"]


class CodePage932Names(NameCase):

    def mksfx(self, case, *options):
        return run([str(BIN_DIR / "mksfx"), *options, "-o", str(case / "out.exe"),
                    str(case / "archive.zip")], check=False)

    def test_names_of_a_japanese_archive_land_exactly(self):
        case = self.case_folder("cp932")
        entries = [(name.encode("cp932"), b"" if name.endswith("/") else name.encode())
                   for name in CP932_NAMES]
        self.assertFalse(any(b"\\" in name for name, _ in entries))
        write_named_archive(case / "archive.zip", entries)
        built = self.mksfx(case)
        self.assertEqual(built.returncode, 0, built.stderr)
        self.assertIn("--name-codepage 932", built.stderr)

        built = self.mksfx(case, "--name-codepage", "932")
        self.assertEqual((built.returncode, built.stderr), (0, ""))
        with unittest.mock.patch.dict(os.environ, LANG="ja_JP.UTF-8", LC_ALL="ja_JP.UTF-8"):
            with StubRun(case / "out.exe", "/auto", windows_path(case / "dest")) as stub_run:
                stub_run.wait()
        self.assertEqual((stub_run.exit_code, stub_run.boxes), (0, []))
        dest = case / "dest"
        self.assertEqual({p.relative_to(dest).as_posix() + ("/" if p.is_dir() else ""):
                          p.read_bytes() if p.is_file() else b"" for p in dest.rglob("*")},
                         {name: data for name, (_, data) in zip(CP932_NAMES, entries)})

    def test_a_trail_byte_read_as_a_separator_is_refused(self):
        case = self.case_folder("cp932 separator")
        write_named_archive(case / "archive.zip", [("\u8868.txt".encode("cp932"), b"x")])
        built = self.mksfx(case)
        self.assertEqual(built.returncode, 1)
        self.assertIn("--name-codepage 932", built.stderr)
        self.assertIn("holds '\\'", built.stderr)
        self.assertEqual(self.mksfx(case, "--name-codepage", "932").returncode, 0)


if __name__ == "__main__":
    unittest.main()
