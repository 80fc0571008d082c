"""Spanned sets written by mksfx --span, run by the real stub under Wine from
drive A:, the test changing disks at the prompts: the files extracted match
what unzip extracts from the set joined again by zip itself."""

import random
import shutil
import unittest

from sfxtest import (BIN_DIR, SUMMER_TIME, mixed_bytes, run, run_shell, tree_snapshot,
                     unzip_extract, write_file)
from wine_driver import (BOX_CAPTION, FloppyDriveTest, IDCANCEL, IDOK, StubRun, press,
                         wait_for_box, windows_path)


FLOPPY_144 = 1457664
CLUSTER_144 = 512


def make_folder(root):
    """About 4 MB, mostly random bytes, so that it takes three 1.44M disks."""
    for number in range(3):
        write_file(root / f"data/part{number}.bin",
                   random.Random(40 + number).randbytes(1300000))
    write_file(root / "readme.txt", mixed_bytes(20000, 41))
    write_file(root / "docs/notes.txt", mixed_bytes(60000, 42), SUMMER_TIME)
    write_file(root / "docs/empty.txt", b"")
    return root


def insert_disk(number):
    return f"Please insert disk {number} in drive A:."


class BuilderSpan(FloppyDriveTest):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.source = make_folder(cls.work / "source")

    def build_set(self, archive, out, *options):
        """Runs mksfx --span 1.44M; returns the disk folders, each labelled
        the way LABELS.TXT says, and what mksfx printed."""
        result = run([str(BIN_DIR / "mksfx"), "--span", "1.44M", *options,
                      "-o", str(out / "SETUP.EXE"), str(archive)])
        disks = []
        for line in (out / "LABELS.TXT").read_text().splitlines():
            folder, label = line.split("\t")
            disk = out / folder
            (disk / ".windows-label").write_text(label)
            disks.append(disk)
            self.assertIn(f'{folder}: label "{label}"', result.stdout)
            used = sum(-(-f.stat().st_size // CLUSTER_144) * CLUSTER_144
                       for f in disk.iterdir() if f.name != ".windows-label")
            self.assertLessEqual(used, FLOPPY_144, folder)
        self.assertEqual([d.name for d in disks], ["disk1", "disk2", "disk3"])
        return disks

    def joined_by_zip(self, disks, extension, folder):
        """The volumes renamed as zip's split parts and joined by zip."""
        parts = folder / "parts"
        parts.mkdir()
        names = [f"set.z{n:02}" for n in range(1, len(disks))] + ["set.zip"]
        for disk, name in zip(disks, names):
            shutil.copy(disk / f"SETUP.{extension}", parts / name)
        run_shell("zip -q -s 0 set.zip --out ../joined.zip", cwd=parts)
        return folder / "joined.zip"

    def run_from_floppies(self, disks, out):
        self.point_drive(disks[0])
        shown = []
        with StubRun("A:\\SETUP.EXE", "/auto", windows_path(out)) as stub:
            for number, disk in enumerate(disks[1:], 2):
                box = wait_for_box(insert_disk(number), seconds=180)
                self.assertEqual((box.text, box.buttons),
                                 (insert_disk(number), [IDOK, IDCANCEL]))
                shown.append(box.text)
                self.point_drive(disk)
                press(BOX_CAPTION, IDOK)
            self.assertEqual(stub.wait(180), 0)
        self.assertEqual(stub.boxes, shown)

    def check_set(self, archive, folder, *options, extension):
        disks = self.build_set(archive, folder / "set", *options)
        expected = folder / "unzipped"
        unzip_extract(self.joined_by_zip(disks, extension, folder), expected)
        out = folder / "out"
        self.run_from_floppies(disks, out)
        self.assertEqual(tree_snapshot(out), tree_snapshot(expected))

    def test_exe_volumes_from_a_zip_archive(self):
        folder = self.case_folder("exe volumes")
        archive = folder / "in.zip"
        run(["zip", "-q", "-r", str(archive), "."], cwd=self.source)
        self.check_set(archive, folder, extension="EXE")

    def test_zip_volumes_from_a_split_set(self):
        folder = self.case_folder("zip volumes from split set")
        archive = folder / "split.zip"
        run(["zip", "-q", "-s", "1m", "-r", str(archive), "."], cwd=self.source)
        self.assertTrue((folder / "split.z03").exists())
        self.check_set(archive, folder, "--volumes", "zip", extension="ZIP")


if __name__ == "__main__":
    unittest.main()
