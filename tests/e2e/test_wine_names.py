"""The real stub under Wine: how entry names become file names. Empty names
and device names are refused before anything is created. Names stored in
UTF-8 (general purpose bit 11) land in the destination folder whole on the
NT family, and in the system's code page (1252 in the test prefix) on
Windows 98, with look-alikes of '.', '/' and '\\' kept apart from them and
no changed name landing on a file the run wrote."""

import os
import struct
import time
import unittest
import unittest.mock
import zlib

from sfxtest import BIN_DIR, full_matrix, make_stub, run
from stub_image import stub_with_archive
from wine_driver import (BOX_CAPTION, IDNO, IDOK, SCREENSHOTS, StubRun, WineStubCase,
                         answer_box, press, screenshot, wait_for, windows_path, wine_command)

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

    def extract(self, what, entries, buttons=(), as_is=False, exe_name="out.exe"):
        """Runs a stub of ENTRIES, named EXE_NAME, unattended into a fresh
        folder, answering its boxes with BUTTONS; the folder and the texts
        of the boxes. AS_IS puts the archive in as it is, names that mksfx
        refuses included."""
        case = self.case_folder(what)
        archive = write_named_archive(case / "archive.zip", entries)
        exe = (stub_with_archive if as_is else make_stub)(archive, case / exe_name)
        dest = case / "dest"
        # A refused name ends the run with its own exit code.
        stub_run, _ = self.unattended(exe, dest, buttons, code=4 if buttons else 0)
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
        # Each refusal ends its run; the host's name tests take every name,
        # and the default run here one of each kind: ANSI, in a folder with
        # a trailing dot and blank, UTF-8.
        self.assertRefusedWithNothingCreated(full_matrix(RESERVED_NAMES, [0, 2, 5]))


# Stored name; the name it gets on the NT family, which writes every name
# whole; the name it gets on Windows 98, in code page 1252 with every
# character the code page lacks as '_'. Under Windows 98 the last name,
# changed, meets a name the run wrote: the run stops there.
UTF8_NAMES = {
    "\u65e5\u672c\u8a9e.txt": ("\u65e5\u672c\u8a9e.txt", "___.txt"),
    "\u4e2d\u6587/\u6587\u4ef6.txt": ("\u4e2d\u6587/\u6587\u4ef6.txt", "__/__.txt"),
    "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.txt":
        ("\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.txt", "________.txt"),
    "\u0420\u0443\u0441\u0441\u043a\u0438\u0439.txt":
        ("\u0420\u0443\u0441\u0441\u043a\u0438\u0439.txt", "_______.txt"),
    "\u05e2\u05d1\u05e8\u05d9\u05ea.txt": ("\u05e2\u05d1\u05e8\u05d9\u05ea.txt", "_____.txt"),
    "\u0639\u0631\u0628\u064a.txt": ("\u0639\u0631\u0628\u064a.txt", "____.txt"),
    "\u0939\u093f\u0928\u094d\u0926\u0940.txt":
        ("\u0939\u093f\u0928\u094d\u0926\u0940.txt", "______.txt"),
    "\U0001f600.txt": ("\U0001f600.txt", "_.txt"),
    "e\u0301-decomposed.txt": ("e\u0301-decomposed.txt", "e_-decomposed.txt"),
    "\u00e9-precomposed.txt": ("\u00e9-precomposed.txt", "\u00e9-precomposed.txt"),
    "na\u00efve-\u20ac.txt": ("na\u00efve-\u20ac.txt", "na\u00efve-\u20ac.txt"),
    "\u00fcber/stra\u00dfe.txt": ("\u00fcber/stra\u00dfe.txt", "\u00fcber/stra\u00dfe.txt"),
    # Fullwidth full stops and solidus, a division slash, a fullwidth
    # reverse solidus: look-alikes, never '.', '/' or '\'.
    "\uff0e\uff0e\uff0fescape-1.txt": ("\uff0e\uff0e\uff0fescape-1.txt", "___escape-1.txt"),
    "..\u2215escape-2.txt": ("..\u2215escape-2.txt", ".._escape-2.txt"),
    "..\uff3cescape-3.txt": ("..\uff3cescape-3.txt", ".._escape-3.txt"),
    # Fullwidth "con": a best fit would make it the console device.
    "\uff43\uff4f\uff4e.log": ("\uff43\uff4f\uff4e.log", "___.log"),
    # No flag, from an MS-DOS host: the builder reads code page 437.
    b"caf\x82.txt": ("caf\u00e9.txt", "caf\u00e9.txt"),
    b"raw-\x8b.txt": ("raw-\u00ef.txt", "raw-\u00ef.txt"),
    "\ud55c\uad6d\uc5b4.txt": ("\ud55c\uad6d\uc5b4.txt", None),
}
CLASH_MESSAGE = ("The name \"<U+d55c><U+ad6d><U+c5b4>.txt\" in the Zip file becomes "
                 "\"___.txt\" on this system, the name of a file this unzip "
                 "operation has already written.  Unzip operation cancelled.")


def names_seen_by_windows(folder):
    """Every file below FOLDER as Windows names it (listnames.exe, through
    the wide calls), as paths relative to FOLDER with '/'."""
    result = wine_command(BIN_DIR / "listnames.exe", windows_path(folder))
    return set(result.stdout.splitlines())


class Utf8Names(NameCase):

    def check_landed(self, dest, expected):
        """Each stored name's file holds its stored name, under the name
        EXPECTED gives it, as Windows lists it, with the archive's time."""
        self.assertEqual(names_seen_by_windows(dest), set(expected.values()))
        landed = {p.relative_to(dest).as_posix(): p for p in dest.rglob("*")
                  if p.is_file()}
        self.assertEqual({name: path.read_bytes() for name, path in landed.items()},
                         {target: shown_name(name).encode()
                          for name, target in expected.items()})
        for path in landed.values():
            self.assertEqual(time.localtime(path.stat().st_mtime)[:6],
                             (2021, 7, 15, 14, 34, 44), path)

    def test_names_land_whole_on_the_nt_family(self):
        entries = [(name, shown_name(name).encode()) for name in UTF8_NAMES]
        dest, _ = self.extract("nt", entries)
        self.check_landed(dest, {name: nt for name, (nt, _) in UTF8_NAMES.items()})
        self.assertEqual({p.name for p in dest.parent.iterdir()},
                         {"archive.zip", "out.exe", "dest"})

    def test_names_change_on_windows_98_and_overwrite_nothing(self):
        entries = [(name, shown_name(name).encode()) for name in UTF8_NAMES]
        wine_command("reg", "add", "HKCU\\Software\\Wine\\AppDefaults\\out98.exe",
                     "/v", "Version", "/d", "win98", "/f")
        dest, boxes = self.extract("98", entries, [IDOK], exe_name="out98.exe")
        self.assertEqual(boxes, [CLASH_MESSAGE])
        self.check_landed(dest, {name: w98 for name, (_, w98) in UTF8_NAMES.items()
                                 if w98})


class OverwriteQuestion(NameCase):

    def test_question_names_the_file_whole(self):
        """The question about an existing 日本語.txt shows its name; a
        screenshot of it is kept in the build folder."""
        case = self.case_folder("question")
        name = "\u65e5\u672c\u8a9e.txt"
        archive = write_named_archive(case / "archive.zip", [(name, b"new\n")])
        exe = make_stub(archive, case / "out.exe")
        dest = case / "dest"
        dest.mkdir()
        (dest / name).write_bytes(b"old\n")
        with StubRun(exe, "/auto", windows_path(dest)) as stub_run:
            wait_for(BOX_CAPTION, stub_run)
            SCREENSHOTS.mkdir(exist_ok=True)
            screenshot(SCREENSHOTS / "overwrite-question-utf8.png")
            press(BOX_CAPTION, IDNO)
            stub_run.wait()
        self.assertEqual(stub_run.boxes, [
            f"File {windows_path(dest)}\\{name} already exists.  Overwrite file?"])
        self.assertEqual((dest / name).read_bytes(), b"old\n")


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
        self.assertEqual(built.returncode, 0, built.stderr)
        # Only the list of names that Windows 95, 98 and Me write changed.
        self.assertTrue(built.stderr.startswith(
            "mksfx: warning: Windows 95, 98 and Me write these names changed"), built.stderr)
        self.assertNotIn("--name-codepage", built.stderr)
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
