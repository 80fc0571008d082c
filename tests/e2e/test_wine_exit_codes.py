"""The real stub under Wine: the exit code tells a script how a run ended,
one code for each kind of outcome (README.md lists them), while the boxes
the user sees stay as they were."""

import contextlib
import subprocess
import unittest

from sfxtest import make_stub, write_file, write_zip
from stub_image import stub_with_archive
from wine_driver import (IDCANCEL, IDOK, StubRun, WineStubCase, answer_box,
                         enter_password, windows_path)

CONTENTS = b"contents of a\n" * 100


@contextlib.contextmanager
def small_disk(folder, size="64k"):
    """FOLDER as a tmpfs of SIZE bytes while the block runs."""
    folder.mkdir()
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs",
                    str(folder)], check=True)
    try:
        yield folder
    finally:
        subprocess.run(["umount", str(folder)], check=True)


class ExitCodeTest(WineStubCase):

    def run_case(self, exe, args, answers=(), password=None):
        """Runs EXE with ARGS, enters PASSWORD when asked, answers the boxes
        with ANSWERS in turn; the boxes' texts and the exit code."""
        with StubRun(exe, *args) as stub_run:
            if password is not None:
                enter_password(password, stub_run)
            texts = [answer_box(button, stub_run) for button in answers]
            return texts, self.finish(stub_run)

    def test_each_outcome_has_its_own_exit_code(self):
        big = bytes(range(256)) * 800  # 200 KB, more than the small disk holds
        cases = [
            # what, entries, mksfx options, destination, answers, first box, code
            ("success", [("a.txt", CONTENTS)], (), "dest", (), None, 0),
            ("cancel at the overwrite question", [("a.txt", CONTENTS)], (),
             "existing", (IDCANCEL,), "File ", 1),
            ("damaged archive", [("a.txt", CONTENTS)], ("--no-crc",), "dest",
             (IDOK,), "ZIP damaged: file ", 2),
            ("full disk", [("big.bin", big)], (), "small", (IDOK,),
             "Error writing to ", 3),
            ("unsafe name", [("../evil.txt", CONTENTS)], (), "dest", (IDOK,),
             "Zip contains the unsafe file name ", 4),
            ("wrong password", "encrypted", ("--password-prompt",), "dest",
             (IDOK,), "Incorrect password specified", 5),
            ("/auto folder too long", [("a.txt", CONTENTS)], (), "long",
             (IDOK,), "The folder given on the command line is longer", 6),
            ("/auto folder on no drive", [("a.txt", CONTENTS)], (), "Q:",
             (IDOK,), "Drive Q is not a valid drive", 7),
        ]
        for what, entries, options, dest, answers, first_box, code in cases:
            with self.subTest(what):
                case = self.case_folder(what)
                if entries == "encrypted":
                    write_file(case / "a.txt", CONTENTS)
                    archive = case / "archive.zip"
                    subprocess.run(["zip", "-q", "-P", "right", "-j", str(archive),
                                    str(case / "a.txt")], check=True)
                else:
                    archive = write_zip(case / "archive.zip", entries)
                # mksfx refuses the unsafe name: that archive is carried as it is.
                build = stub_with_archive if what == "unsafe name" else make_stub
                exe = build(archive, case / "out.exe", *options)
                if what == "damaged archive":
                    image = bytearray(exe.read_bytes())
                    image[image.index(CONTENTS)] ^= 1
                    exe.write_bytes(bytes(image))
                folder = windows_path(case / "dest")
                if dest == "existing":
                    write_file(case / "dest" / "a.txt", b"old")
                elif dest == "long":
                    folder = "C:\\" + "x" * 300
                elif dest == "Q:":
                    folder = "Q:\\out"
                with contextlib.ExitStack() as stack:
                    if dest == "small":
                        stack.enter_context(small_disk(case / "dest"))
                    password = "wrong" if entries == "encrypted" else None
                    texts, exit_code = self.run_case(exe, ["/auto", folder], answers,
                                                     password)
                if first_box is not None:
                    self.assertTrue(texts[0].startswith(first_box), texts)
                self.assertEqual(exit_code, code)


if __name__ == "__main__":
    unittest.main()
