"""The real stub under Wine as deployment tools and publishers start it: the
silent switches of other makers' setup programs unzip unattended into the
default folder, whose environment variables are expanded where the file
runs; "/?" shows the help box; --elevate asks for an administrator in the
manifest; --icon and --version-info give the file the publisher's icon and
version, read back with the tests' own PE reader and with icoutils."""

import os
import re
import shutil
import struct
import unittest

from sfxtest import BIN_DIR, file_digests, make_stub, mixed_bytes, run, unzip_extract, write_zip
from test_wine_folders_and_launch import HELP_TEXT
from wine_driver import (IDOK, MAIN_DIALOG, StubRun, WineStubCase, answer_box, wait_for_window,
                         windows_path)

ENTRIES = [("readme.txt", b"read me\n"), ("bin/tool.dat", mixed_bytes(70000, 3)),
           ("empty/", b"")]


class DeploymentSwitches(WineStubCase):

    def landed(self, name):
        """The one folder NAME below the prefix's drive C:, removed afterwards."""
        found = [p for p in self.drive_c.rglob(name) if p.is_dir()]
        self.assertEqual(len(found), 1, found)
        self.addCleanup(shutil.rmtree, found[0])
        return found[0]

    def silent_run(self, exe, switch):
        with StubRun(exe, switch) as stub_run:
            self.assertEqual(self.finish(stub_run), 0, stub_run.boxes)
        self.assertEqual(stub_run.boxes, [])

    def test_silent_switches_unzip_into_the_expanded_default_folder(self):
        case = self.case_folder("silent")
        archive = write_zip(case / "archive.zip", ENTRIES)
        unzip_extract(archive, case / "unzip")
        expected = file_digests(case / "unzip")
        name = f"sfx-e2e-{os.getpid()}"
        # variable, switch, what the folder holding the files is named
        cases = [("ProgramFiles", "/S", "program files"), ("TEMP", "/quiet", "temp")]
        for variable, switch, parent in cases:
            with self.subTest(switch):
                exe = make_stub(archive, case / f"{switch[1:]}.exe", "--elevate",
                                "--default-folder", f"%{variable}%\\{name}-{switch[1:]}")
                manifest = exe.read_bytes()
                self.assertIn(b'level="requireAdministrator"', manifest)
                self.assertNotIn(b"asInvoker", manifest)
                self.silent_run(exe, switch)
                folder = self.landed(f"{name}-{switch[1:]}")
                self.assertTrue(folder.parent.name.lower().startswith(parent), folder)
                self.assertEqual(file_digests(folder), expected)
                # Nothing named after the variable beside the program.
                self.assertFalse([p for p in case.iterdir() if "%" in p.name])

    def test_question_mark_shows_the_help_and_nothing_else(self):
        case = self.case_folder("help")
        name = "setup-help.exe"
        exe = make_stub(write_zip(case / "archive.zip", ENTRIES), case / name,
                        "--auto-unzip", "--default-folder", "out")
        with StubRun(exe, "/?") as stub_run:
            self.assertEqual(answer_box(IDOK, stub_run), HELP_TEXT.format(name))
            self.assertEqual(self.finish(stub_run), 0)
        self.assertFalse(wait_for_window(MAIN_DIALOG, 0))
        self.assertEqual({p.name for p in case.iterdir()}, {"archive.zip", name})


# --- the publisher's icon and version --------------------------------------------

def resource_records(image):
    """{(type, id, language): bytes} of a PE image's resource section."""
    nt = struct.unpack_from("<I", image, 0x3C)[0]
    optional = nt + 24
    sections = optional + struct.unpack_from("<H", image, nt + 20)[0]
    root, _ = struct.unpack_from("<II", image, optional + 96 + 16)

    def file_offset(rva):
        for i in range(struct.unpack_from("<H", image, nt + 6)[0]):
            size, address, _, raw = struct.unpack_from("<IIII", image, sections + 40 * i + 8)
            if address <= rva < address + size:
                return raw + rva - address
        raise AssertionError(f"RVA {rva:#x} in no section")

    base = file_offset(root)

    def entries(at):
        named, ids = struct.unpack_from("<HH", image, base + at + 12)
        return [struct.unpack_from("<II", image, base + at + 16 + 8 * i)
                for i in range(named + ids)]

    records = {}
    for kind, names in entries(0):
        for ident, languages in entries(names & 0x7FFFFFFF):
            for language, record in entries(languages & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", image, base + record)
                records[kind, ident, language] = image[file_offset(rva):file_offset(rva) + size]
    return records


def version_blocks(data, at, end):
    """(key, value, first child, end) of each VS_VERSIONINFO block in data[at:end]."""
    while at < end:
        length, value_length, kind = struct.unpack_from("<HHH", data, at)
        key_end = at + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        value_at = (key_end + 2 + 3) & ~3
        value = data[value_at:value_at + value_length * (2 if kind == 1 else 1)]
        yield (data[at + 6:key_end].decode("utf-16-le"), value,
               (value_at + len(value) + 3) & ~3, at + length)
        at = (at + length + 3) & ~3


def version_strings(resource):
    """The strings of a VS_VERSIONINFO (US English, Unicode) and its numeric
    file and product versions."""
    [(key, fixed, children, end)] = version_blocks(resource, 0, len(resource))
    assert key == "VS_VERSION_INFO" and struct.unpack_from("<I", fixed)[0] == 0xFEEF04BD
    words = struct.unpack_from("<4I", fixed, 8)
    numbers = [f"{w[0] >> 16}.{w[0] & 0xFFFF}.{w[1] >> 16}.{w[1] & 0xFFFF}"
               for w in (words[:2], words[2:])]
    strings = {}
    for key, _, first, last in version_blocks(resource, children, end):
        if key == "StringFileInfo":
            for table, _, first_string, table_end in version_blocks(resource, first, last):
                assert table == "040904B0"
                for name, value, _, _ in version_blocks(resource, first_string, table_end):
                    strings[name] = value.decode("utf-16-le").rstrip("\0")
    return strings, numbers


VERSION = {"ProductName": "Acme Räder", "ProductVersion": "4.2.0.17",
           "FileVersion": "4.2.0.18", "CompanyName": "Acme Ltd.",
           "FileDescription": "Acme setup", "LegalCopyright": "© 2026 Acme Ltd."}


class PublisherResources(WineStubCase):

    def test_icon_and_version_signed_verified_and_extracting(self):
        case = self.case_folder("resources")
        icon = case / "acme.ico"
        run(["convert", "-size", "256x256", "gradient:navy-gold",
             "-define", "icon:auto-resize=256,48,32,16", str(icon)])
        key, cert = case / "key.pem", case / "cert.pem"
        run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
             "-subj", "/CN=Acme test publisher", "-keyout", str(key), "-out", str(cert)])
        archive = write_zip(case / "archive.zip", ENTRIES)
        version = [a for k, v in VERSION.items() for a in ("--version-info", f"{k}={v}")]
        exe = make_stub(archive, case / "acme-setup.exe", "--icon", str(icon), *version,
                        "--sign", str(cert), "--key", str(key))

        image = exe.read_bytes()
        records = resource_records(image)
        self.assertIn((24, 1, 0x409), records)  # the manifest stays
        strings, numbers = version_strings(records[16, 1, 0x409])
        self.assertEqual(strings, VERSION)
        self.assertEqual(numbers, ["4.2.0.18", "4.2.0.17"])
        group = case / "group.ico"
        run(["wrestool", "-x", "-t14", "-o", str(group), str(exe)])
        listed = run(["icotool", "-l", str(group)]).stdout
        self.assertEqual(sorted(int(w) for w in re.findall(r"--width=(\d+)", listed)),
                         [16, 32, 48, 256])
        self.assertIn("--bit-depth=32", listed)
        self.assertIn("Succeeded", run(["osslsigncode", "verify", "-CAfile", str(cert),
                                        str(exe)]).stdout)
        self.assertEqual(run([str(BIN_DIR / "mksfx"), "--verify", str(exe)]).stdout,
                         f"{exe}: valid\n")

        unzip_extract(archive, case / "unzip")
        with StubRun(exe, "/auto", windows_path(case / "stub")) as stub_run:
            self.assertEqual(self.finish(stub_run), 0)
        self.assertEqual(stub_run.boxes, [])
        self.assertEqual(file_digests(case / "stub"), file_digests(case / "unzip"))


if __name__ == "__main__":
    unittest.main()
