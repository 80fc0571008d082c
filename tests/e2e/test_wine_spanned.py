"""Archives spanned over floppy disks, run by the real stub under Wine: the
program starts as A:\\SETUP.EXE, drive A: is one folder per disk (its label
in .windows-label), and disks are changed while the program's disk prompt
is up."""

import random
import unittest
import zipfile
from collections import namedtuple

from sfxtest import mixed_bytes, tree_snapshot, unzip_extract, write_zip
from stub_image import (FIELD_ARCHIVE_START, FLAG_SPANNED, FLAG_VOLUMES_EXE,
                        config_word, spanned_program)
from wine_driver import (BOX_CAPTION, FloppyDriveTest, IDABORT, IDCANCEL, IDIGNORE, IDNO,
                         IDOK, IDRETRY, StubRun, press, wait_for_box, windows_path)


BIG = "big.bin"
ENTRIES = [
    ("readme.txt", mixed_bytes(3000, 31)),
    (BIG, random.Random(32).randbytes(300000)),
    ("docs/notes.txt", mixed_bytes(5000, 33)),
    ("docs/last.txt", b"the last entry\n"),
]
SPANNING_SIGNATURE = b"PK\x07\x08"
HEADER_CORRUPT = ("Tarvex Self-Extractor header corrupt.  Possible cause:  "
                  "bad disk or file transfer error")


# Where the mount manager records the drive's type.


def insert_disk(number):
    return f"Please insert disk {number} in drive A:."


def no_disk(number):
    return ("The disk in the drive appears to be\nmissing or has an incorrect "
            f"label.\nInsert disk number {number}.")


OK_CANCEL = [IDOK, IDCANCEL]
ABORT_RETRY_IGNORE = [IDABORT, IDRETRY, IDIGNORE]

# At a prompt: the box expected, what goes into drive A: (a disk number of
# the set, a label for a copy of disk 2, "" for a copy without a label, or
# None for an empty drive), and the button pressed.
Step = namedtuple("Step", "text buttons disk button")
# A case: the volume extension, where the archive is cut (places in the
# archive, see Spanned.cut), the labels of disks 2 and up, the prompts, and
# whether the run completes.
Case = namedtuple("Case", "what extension cuts labels steps completes")

CASES = [
    Case("two disks, cut inside an entry's data", "ZIP",
         [("data", BIG, 100000)], ["PKBACK# 002"],
         [Step(insert_disk(2), OK_CANCEL, 2, IDOK)], True),
    Case("three disks, a cut between entries, a wrong disk first, other label forms",
         "ZIP", [("data", BIG, 1), ("header", "docs/notes.txt", 0)],
         ["PKBACK#.2", "PKBACK# 003X"],
         [Step(insert_disk(2), OK_CANCEL, 3, IDOK),
          Step(insert_disk(2), OK_CANCEL, 2, IDOK),
          Step(insert_disk(3), OK_CANCEL, 3, IDOK)], True),
    Case("EXE volumes, the first one the program itself", "EXE",
         [("data", BIG, 200001)], ["PKBACK# 002"],
         [Step(insert_disk(2), OK_CANCEL, 2, IDOK)], True),
    Case("lower-case label is no disk of the set, Retry with the right disk", "ZIP",
         [("data", BIG, 150000)], ["PKBACK# 002"],
         [Step(insert_disk(2), OK_CANCEL, "pkback# 002", IDOK),
          Step(no_disk(2), ABORT_RETRY_IGNORE, 2, IDRETRY)], True),
    Case("label without blank or point, Ignore takes the disk", "ZIP",
         [("data", BIG, 150000)], ["PKBACK# 002"],
         [Step(insert_disk(2), OK_CANCEL, "PKBACK#2", IDOK),
          Step(no_disk(2), ABORT_RETRY_IGNORE, "PKBACK#2", IDIGNORE)], True),
    Case("Cancel at the prompt", "ZIP", [("data", BIG, 100000)], ["PKBACK# 002"],
         [Step(insert_disk(2), OK_CANCEL, 2, IDCANCEL)], False),
    Case("unlabelled disk, Abort", "ZIP", [("data", BIG, 100000)], ["PKBACK# 002"],
         [Step(insert_disk(2), OK_CANCEL, "", IDOK),
          Step(no_disk(2), ABORT_RETRY_IGNORE, 2, IDABORT)], False),
    Case("empty drive, Ignore: the volume file cannot be opened", "ZIP",
         [("data", BIG, 100000)], ["PKBACK# 002"],
         [Step(insert_disk(2), OK_CANCEL, None, IDOK),
          Step(no_disk(2), ABORT_RETRY_IGNORE, None, IDIGNORE),
          Step(HEADER_CORRUPT, [IDOK], None, IDOK)], False),
]


class Spanned(FloppyDriveTest):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.archive = cls.work / "archive.zip"
        write_zip(cls.archive, ENTRIES)
        unzip_extract(cls.archive, cls.work / "unzipped")
        cls.unzipped = tree_snapshot(cls.work / "unzipped")
        cls.bytes = cls.archive.read_bytes()
        with zipfile.ZipFile(cls.archive) as zf:
            cls.infos = {info.filename: info for info in zf.infolist()}
            cls.central = zf.start_dir
        # With .ZIP volumes the program's own archive is never read: an entry
        # of it in the output shows a read from the wrong file.
        cls.decoy = cls.work / "decoy.zip"
        write_zip(cls.decoy, [("decoy.txt", b"wrong file\n")])

    def cut(self, place):
        """An archive offset: ("data", NAME, N) is N bytes into the entry's
        data, ("header", NAME, 0) the start of its local header."""
        kind, name, offset = place
        info = self.infos[name]
        start = info.header_offset
        if kind == "data":
            start += 30 + len(info.filename.encode()) + len(info.extra)
        return start + offset

    def make_disks(self, case, folder):
        """Disk folders by number."""
        if case.extension == "EXE":
            # Disk 1 holds the program itself, its archive cut at the first cut.
            built = spanned_program(self.archive, folder / "built.exe",
                                    FLAG_SPANNED | FLAG_VOLUMES_EXE).read_bytes()
            start = config_word(built, FIELD_ARCHIVE_START)
            first, data = built[:start], built[start:]
            self.assertEqual(data[:self.central], self.bytes[:self.central])
        else:
            first, data = SPANNING_SIGNATURE, self.bytes
        cuts = [self.cut(place) for place in case.cuts]
        self.assertLess(cuts[-1], self.central)
        bounds = [0, *cuts, len(data)]
        volumes = [data[a:b] for a, b in zip(bounds, bounds[1:])]
        volumes[0] = first + volumes[0]
        labels = ["PKBACK# 001", *case.labels]
        disks = {}
        for number, (volume, label) in enumerate(zip(volumes, labels), 1):
            disk = folder / f"disk{number}"
            disk.mkdir()
            (disk / f"SETUP.{case.extension}").write_bytes(volume)
            (disk / ".windows-label").write_text(label)
            disks[number] = disk
        if case.extension == "ZIP":
            spanned_program(self.decoy, disks[1] / "SETUP.EXE", FLAG_SPANNED)
        return disks

    def odd_disk(self, folder, label, copy_of):
        """A disk with COPY_OF's files and LABEL ("" for none)."""
        disk = folder / f"label {len(list(folder.glob('label *')))}"
        disk.mkdir()
        for path in copy_of.iterdir():
            if path.name != ".windows-label":
                (disk / path.name).write_bytes(path.read_bytes())
        if label:
            (disk / ".windows-label").write_text(label)
        return disk

    def test_spanned_sets(self):
        for case in CASES:
            with self.subTest(case.what):
                folder = self.case_folder(case.what)
                disks = self.make_disks(case, folder)
                out = folder / "out"
                self.point_drive(disks[1])
                shown = []
                with StubRun("A:\\SETUP.EXE", "/auto", windows_path(out)) as stub:
                    for step in case.steps:
                        box = wait_for_box()
                        self.assertEqual((box.text, box.buttons), (step.text, step.buttons))
                        shown.append(box.text)
                        if step.disk is None:
                            self.point_drive(None)
                        elif isinstance(step.disk, int):
                            self.point_drive(disks[step.disk])
                        else:
                            self.point_drive(self.odd_disk(folder, step.disk, disks[2]))
                        press(BOX_CAPTION, step.button)
                    self.assertEqual(stub.wait(), 0)
                self.assertEqual(stub.boxes, shown)
                if case.completes:
                    self.assertEqual(tree_snapshot(out), self.unzipped)
                else:
                    self.assert_stopped_in_big(out)

    def test_a_kept_file_whose_data_go_on_on_the_next_disk(self):
        """big.bin is kept at the overwrite question, and its data run on
        into disk 2: the rest of them is passed over there, and the run goes
        on with the entries after it."""
        folder = self.case_folder("kept file across disks")
        disks = self.make_disks(CASES[0], folder)
        out = folder / "out"
        out.mkdir()
        (out / BIG).write_bytes(b"kept\n")
        self.point_drive(disks[1])
        with StubRun("A:\\SETUP.EXE", "/auto", windows_path(out)) as stub:
            box = wait_for_box()
            self.assertEqual(box.text, f"File {windows_path(out / BIG)} already exists."
                                       "  Overwrite file?")
            press(BOX_CAPTION, IDNO)
            box = wait_for_box()
            self.assertEqual((box.text, box.buttons), (insert_disk(2), OK_CANCEL))
            self.point_drive(disks[2])
            press(BOX_CAPTION, IDOK)
            self.assertEqual(stub.wait(), 0)
        self.assertEqual((out / BIG).read_bytes(), b"kept\n")
        extracted = tree_snapshot(out)
        del extracted[BIG]
        self.assertEqual(extracted, {name: value for name, value in self.unzipped.items()
                                     if name != BIG})

    def assert_stopped_in_big(self, out):
        """The run ended at the change of disk inside big.bin: the entries
        before it whole, big.bin a beginning of its data, none after it."""
        self.assertEqual((out / "readme.txt").read_bytes(), ENTRIES[0][1])
        written = (out / BIG).read_bytes()
        self.assertLess(len(written), len(ENTRIES[1][1]))
        self.assertEqual(written, ENTRIES[1][1][:len(written)])
        self.assertFalse((out / "docs").exists())


if __name__ == "__main__":
    unittest.main()
