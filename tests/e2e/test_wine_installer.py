"""The real stub under Wine in installer mode (mksfx --installer): the files
go to a new folder below TEMP, the --open program is started there, its exit
code becomes the self-extractor's, and once it and the processes it started
have ended, exactly what the run created is removed."""

import re
import unittest

from sfxtest import BIN_DIR, make_stub, run, write_zip
from wine_driver import IDOK, StubRun, WineStubCase, answer_box, windows_path

DATA = b"data of the setup\n" * 200


class InstallerMode(WineStubCase):

    def make(self, case, open_args, damaged=False):
        setup = (BIN_DIR / "installee.exe").read_bytes()
        archive = write_zip(case / "archive.zip", [
            ("setup.exe", setup), ("data/more/notes.txt", DATA)])
        # A damaged entry is found by the run, not by the image check first.
        options = ("--no-crc",) if damaged else ()
        exe = make_stub(archive, case / "out.exe", "--open", "setup.exe",
                        "--open-args", open_args, "--installer", *options)
        if damaged:
            image = bytearray(exe.read_bytes())
            image[image.index(b"data of the setup")] ^= 1
            exe.write_bytes(bytes(image))
        return exe

    def run_installer(self, exe, temp, answers=()):
        """Runs EXE with TEMP as its TEMP folder, answering its boxes; the
        exit code and the texts of the boxes. A batch file starts it and
        records the code: Wine hands only its low byte on to Unix."""
        temp.mkdir()
        folder = windows_path(temp)
        record = exe.with_name("exit_code.txt")
        batch = exe.with_name("run.bat")
        batch.write_text(f"set TEMP={folder}\r\nset TMP={folder}\r\n"
                         f'"{windows_path(exe)}"\r\n'
                         f'> "{windows_path(record)}" echo %ERRORLEVEL%\r\n')
        with StubRun("cmd", "/c", windows_path(batch)) as stub_run:
            texts = [answer_box(button, stub_run) for button in answers]
            self.finish(stub_run)
        return int(record.read_text()), texts

    def left_in(self, temp):
        return sorted(str(p.relative_to(temp)) for p in temp.rglob("*"))

    def test_the_setup_runs_and_nothing_of_the_run_stays(self):
        cases = [
            # what, the setup's arguments, exit code
            ("its exit code comes back", "exit 3010", 3010),
            ("it fails", "exit 1603", 1603),
        ]
        for what, open_args, code in cases:
            with self.subTest(what):
                case = self.case_folder(what)
                exit_code, _ = self.run_installer(self.make(case, open_args),
                                                  case / "temp")
                self.assertEqual(exit_code, code)
                self.assertEqual(self.left_in(case / "temp"), [])

    def test_a_child_that_runs_on_is_waited_for(self):
        case = self.case_folder("child")
        record = case / "record.txt"
        exe = self.make(case, f'child "{windows_path(record)}"')
        exit_code, _ = self.run_installer(exe, case / "temp")
        self.assertEqual(exit_code, 3010)
        # The child wrote its record before the self-extractor ended, while
        # its own file was still there.
        self.assertEqual(record.read_text(), "present")
        self.assertEqual(self.left_in(case / "temp"), [])

    def test_a_file_the_setup_wrote_stays_with_its_folder(self):
        case = self.case_folder("written")
        exit_code, _ = self.run_installer(self.make(case, "write made.txt"),
                                          case / "temp")
        self.assertEqual(exit_code, 0)
        left = self.left_in(case / "temp")
        self.assertEqual(len(left), 2, left)
        folder, made = left
        self.assertEqual(made, folder + "/made.txt")
        self.assertEqual((case / "temp" / made).read_bytes(), b"written by the setup")

    def test_a_damaged_archive_leaves_nothing(self):
        case = self.case_folder("damaged")
        exe = self.make(case, "exit 0", damaged=True)
        exit_code, texts = self.run_installer(exe, case / "temp", answers=(IDOK,))
        self.assertEqual(exit_code, 2)
        self.assertTrue(texts[0].startswith("ZIP damaged: file "), texts)
        self.assertEqual(self.left_in(case / "temp"), [])

    def test_the_builders_temp_limit_is_the_programs(self):
        """mksfx warns of the longest TEMP path at which the record of what
        the run creates holds every path: with a TEMP path that long nothing
        stays, one byte longer the paths beyond the record stay."""
        case = self.case_folder("record")
        names = [f"{i:04d}".rjust(100, "n") for i in range(1100)]
        archive = write_zip(case / "archive.zip", [
            ("setup.exe", (BIN_DIR / "installee.exe").read_bytes())] +
            [(name, b"") for name in names])
        built = run([str(BIN_DIR / "mksfx"), "--open", "setup.exe", "--open-args", "exit 0",
                     "--installer", "-o", str(case / "out.exe"), str(archive)])
        longest = int(re.search(r"longer than (\d+) bytes", built.stderr).group(1))
        for extra, stays in ((0, False), (1, True)):
            with self.subTest(extra=extra):
                base = case / f"t{extra}"
                base.mkdir()
                # GetTempPath adds the final '\\' to TEMP.
                pad = longest + extra - 1 - len(windows_path(base)) - 1
                temp = base / ("p" * pad)
                self.assertEqual(len(windows_path(temp)) + 1, longest + extra)
                exit_code, _ = self.run_installer(case / "out.exe", temp)
                self.assertEqual(exit_code, 0)
                left = self.left_in(temp)
                self.assertEqual(bool(left), stays, left[:3])
                if stays:  # the last written, not the first
                    files = [name.rpartition("/")[2] for name in left]
                    self.assertIn(names[-1], files)
                    self.assertNotIn(names[0], files)


if __name__ == "__main__":
    unittest.main()
