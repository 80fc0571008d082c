"""The real stub under Wine on archives whose headers hold values the engine
must not trust: a size of 4 GB - 32 that is passed over, not read, and a
date that names no real day."""

import os
import struct
import time
import unittest

from sfxtest import FIXED_DATE, ScratchFolderTest, make_stub, write_zip
from stub_image import FIELD_ARCHIVE_START, config_word, patched
from wine_driver import BOX_CAPTION, IDOK, StubRun, press, wait_for_box, windows_path

READ_ERROR_TAIL = ".  Possible cause: bad disk or file transfer error. <9>"


def local_header(image, name):
    """Where the local header of entry NAME starts in the image."""
    start = config_word(image, FIELD_ARCHIVE_START)
    at = image.index(b"PK\x03\x04", start)
    while image[at + 30:at + 30 + len(name)] != name.encode():
        at = image.index(b"PK\x03\x04", at + 4)
    return at


class EngineFaults(ScratchFolderTest):

    def test_huge_size_passed_over_ends_with_a_read_error(self):
        # A signed 32-bit seek over 4 GB - 32 would go back onto the folder
        # entry's own header and walk it for ever.
        case = self.case_folder("huge folder size")
        archive = write_zip(case / "archive.zip", [("d/", b""), ("after.txt", b"after")])
        image_path = make_stub(archive, case / "setup.exe")
        image = image_path.read_bytes()
        size_at = local_header(image, "d/") + 18
        image_path.write_bytes(patched(image, size_at, struct.pack("<I", 0xFFFFFFE0)))
        with StubRun(image_path, "/auto", windows_path(case / "out")) as run:
            box = wait_for_box(seconds=60)
            press(BOX_CAPTION, IDOK)
            self.assertEqual(run.wait(), 2)  # a damaged archive
        self.assertTrue(box.text.startswith("Error reading "), box.text)
        self.assertTrue(box.text.endswith(READ_ERROR_TAIL), box.text)
        self.assertEqual(run.boxes, [box.text])
        self.assertTrue((case / "out" / "d").is_dir())
        self.assertFalse((case / "out" / "after.txt").exists())

    def test_february_30_keeps_the_time_the_system_gave(self):
        case = self.case_folder("february 30")
        # zipfile checks its dates; the one of "odd.txt" is changed after.
        archive = write_zip(case / "archive.zip",
                            [("odd.txt", b"odd"), ("fine.txt", b"fine")])
        image_path = make_stub(archive, case / "setup.exe")
        image = image_path.read_bytes()
        date_at = local_header(image, "odd.txt") + 12
        february_30 = (2024 - 1980) << 9 | 2 << 5 | 30
        image_path.write_bytes(patched(image, date_at, struct.pack("<H", february_30)))
        started = time.time()
        with StubRun(image_path, "/auto", windows_path(case / "out")) as run:
            self.assertEqual(run.wait(), 0)
        ended = time.time()
        self.assertEqual(run.boxes, [])
        odd = os.stat(case / "out" / "odd.txt").st_mtime
        fine = os.stat(case / "out" / "fine.txt").st_mtime
        self.assertGreaterEqual(odd, started - 2)
        self.assertLessEqual(odd, ended + 2)
        # The other entry still gets its own date.
        self.assertEqual(time.gmtime(fine)[:3], FIXED_DATE[:3])


if __name__ == "__main__":
    unittest.main()
