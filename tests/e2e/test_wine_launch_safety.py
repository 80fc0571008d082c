"""Where the stub loads or starts code other than its own: DLLs planted
beside it under system names, the archiver's command from the registry, and
the application manifest that keeps current Windows from taking it for an
installer."""

import shutil
import struct
import unittest
import xml.etree.ElementTree as ElementTree

from sfxtest import BIN_DIR, ScratchFolderTest, make_stub, write_zip
from stub_image import nt_headers_start
from wine_driver import (ARCHIVER_COMMAND_KEY, CLOSE, IDOK, MAIN_DIALOG, RUN_ARCHIVER,
                         StubRun, WINDOW_SECONDS, WineStubCase, answer_box,
                         forget_archiver, main_dialog_open, press, wait_for,
                         wait_for_file, wait_for_window, windows_path, wine_command)

ENTRIES = [("a.txt", b"a\n"), ("sub/b.txt", b"b\n")]


# --- DLLs planted beside the program ----------------------------------------------

# Loaded from the program's folder by Wine unless the search is restricted:
# Shell32 imports it, and the stub loads Shell32 at start-up.
PLANTED_DLLS = ["shcore.dll"]


class PlantedDlls(WineStubCase):

    def test_planted_dlls_are_never_loaded(self):
        case = self.case_folder("planted")
        exe = self.stub_for(case, ENTRIES)
        for name in PLANTED_DLLS:
            shutil.copy(BIN_DIR / "planted.dll", case / name)

        with StubRun(exe, "/auto", windows_path(case / "dest")) as stub_run:
            self.finish(stub_run)
        self.assertEqual(stub_run.boxes, [])
        self.assertEqual((case / "dest" / "sub" / "b.txt").read_bytes(), b"b\n")
        loaded = sorted(p.name for p in case.glob("*.loaded"))
        self.assertEqual(loaded, [])


# --- the archiver's command ----------------------------------------------------------

NOT_FOUND = "Tarvex not found on your system.\n\n"
REAL = "C:\\Program Files\\Tarvex Dir\\tarvex.exe"

# what, registered command, where copies of recorder.exe stand (on C:, or
# by a bare name beside the stub), the one that must start (None: none, and
# the "not found" box instead)
ARCHIVER_CASES = [
    ("bare name", 'tarvex.exe "%1"', ["tarvex.exe"], None),
    ("quoted bare name", '"tarvex.exe" "%1"', ["tarvex.exe"], None),
    ("unquoted path with blanks", REAL + ' "%1"',
     [REAL, "C:\\Program.exe", "C:\\Program Files\\Tarvex.exe"], REAL),
]


def record_of(program):
    """Where recorder.exe, copied to PROGRAM, writes its command line."""
    return program.with_name(program.name + ".cmdline")


class ArchiverCommand(WineStubCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        forget_archiver()

    def tearDown(self):
        forget_archiver()

    def place_recorders(self, case, places):
        """Copies of recorder.exe at PLACES, as {place: Unix path}; what is
        made on drive C: is removed at the end of the test."""
        made = {}
        for place in places:
            on_c = place.startswith("C:\\")
            path = (self.drive_c.joinpath(*place[3:].split("\\")) if on_c
                    else case / place)
            if not path.parent.exists():
                path.parent.mkdir(parents=True)
                self.addCleanup(shutil.rmtree, path.parent)
            self.assertFalse(path.exists(), path)
            shutil.copy(BIN_DIR / "recorder.exe", path)
            self.addCleanup(path.unlink, missing_ok=True)
            self.addCleanup(record_of(path).unlink, missing_ok=True)
            made[place] = path
        return made

    def test_only_a_program_named_by_its_full_path_starts(self):
        for what, command, places, started in ARCHIVER_CASES:
            with self.subTest(what):
                case = self.case_folder(what)
                exe = self.stub_for(case, ENTRIES)
                recorders = self.place_recorders(case, places)
                wine_command("reg", "add", ARCHIVER_COMMAND_KEY, "/ve", "/d", command, "/f")

                with StubRun(exe) as stub_run:
                    # One long wait first: on a loaded machine a fresh Wine
                    # process can take longer than wait_for's polling allows.
                    wait_for_window(MAIN_DIALOG, WINDOW_SECONDS)
                    wait_for(MAIN_DIALOG, stub_run)
                    press(MAIN_DIALOG, RUN_ARCHIVER)
                    if started is None:
                        text = answer_box(IDOK, stub_run)
                        self.assertTrue(text.startswith(NOT_FOUND), text)
                        self.assertTrue(main_dialog_open())
                        press(MAIN_DIALOG, CLOSE)
                    self.finish(stub_run)  # a started archiver ends the dialog

                if started is not None:
                    recorded = wait_for_file(record_of(recorders[started]))
                    self.assertEqual(recorded, f'"{started}" "{windows_path(exe)}"')
                ran = [place for place, path in recorders.items() if record_of(path).exists()]
                self.assertEqual(ran, [started] if started else [])


# --- the application manifest ---------------------------------------------------------

RT_MANIFEST = 24
RESOURCE_TABLE_IN_NT_HEADERS = 24 + 96 + 2 * 8  # data directory entry 2
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
SUPPORTED_SYSTEMS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  # Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11
}


def file_offset(image, rva):
    """The file offset of an address relative to the image base."""
    nt = nt_headers_start(image)
    count, = struct.unpack_from("<H", image, nt + 6)
    optional_size, = struct.unpack_from("<H", image, nt + 20)
    for index in range(count):
        entry = nt + 24 + optional_size + 40 * index
        virtual_size, address, raw_size, raw_start = struct.unpack_from("<IIII", image, entry + 8)
        if address <= rva < address + max(virtual_size, raw_size):
            return raw_start + rva - address
    raise AssertionError(f"no section holds address {rva:#x}")


def resource(image, kind, number):
    """The bytes of resource KIND/NUMBER (its first language), or None."""
    rva, _ = struct.unpack_from("<II", image, nt_headers_start(image) +
                                RESOURCE_TABLE_IN_NT_HEADERS)
    if rva == 0:
        return None
    root = file_offset(image, rva)

    def entry_for(directory, wanted):
        named, numbered = struct.unpack_from("<HH", image, directory + 12)
        for index in range(named + numbered):
            key, target = struct.unpack_from("<II", image, directory + 16 + 8 * index)
            if wanted is None or key == wanted:
                return target
        return None

    level = root
    for wanted in (kind, number, None):
        target = entry_for(level, wanted)
        if target is None:
            return None
        level = root + (target & 0x7FFFFFFF)
    data_rva, size = struct.unpack_from("<II", image, level)
    start = file_offset(image, data_rva)
    return image[start:start + size]


class ApplicationManifest(ScratchFolderTest):

    def test_stub_and_made_file_run_as_invoker_on_the_systems_they_name(self):
        case = self.case_folder("manifest")
        archive = write_zip(case / "archive.zip", ENTRIES)
        for what, path in [("stub", BIN_DIR / "sfxstub.exe"),
                           ("made file", make_stub(archive, case / "setup.exe"))]:
            with self.subTest(what):
                manifest = resource(path.read_bytes(), RT_MANIFEST, 1)
                self.assertIsNotNone(manifest, "no manifest resource")
                assembly = ElementTree.fromstring(manifest)
                levels = [element.get("level") for element in
                          assembly.iter(ASM_V3 + "requestedExecutionLevel")]
                self.assertEqual(levels, ["asInvoker"])
                systems = {element.get("Id") for element in
                           assembly.iter(COMPATIBILITY + "supportedOS")}
                self.assertEqual(systems, SUPPORTED_SYSTEMS)


if __name__ == "__main__":
    unittest.main()
