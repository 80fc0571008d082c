"""The real stub under Wine in installer mode (mksfx --installer): the files
go to a new folder below TEMP, the --open program is started there, its exit
code becomes the self-extractor's, and once it and the processes it started
have ended, exactly what the run created is removed."""

import re
import time
import unittest

from sfxtest import BIN_DIR, make_stub, run, write_zip
from wine_driver import (IDCANCEL, IDOK, PASSWORD_DIALOG, StubRun, WineStubCase, answer_box,
                         press, wait_for, windows_path)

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


    def start_in(self, exe, temp):
        """A run of EXE with TEMP as its TEMP folder, which may hold letters
        beyond the ANSI code page: the environment is set in Windows, whose
        texts are wide. Only the exit code's low byte comes back."""
        temp.mkdir()
        folder = windows_path(temp)
        return StubRun(exe, environment={"TEMP": folder, "TMP": folder})

    def test_temp_beyond_ascii(self):
        """TEMP below folders named with letters beyond ASCII, within the
        ANSI code page and beyond it: the setup starts in the run's folder and
        its exit code comes back."""
        for label, name in (("zoe", "Zo\u00eb"), ("nihon", "\u65e5\u672c")):
            with self.subTest(label):
                case = self.case_folder(label)  # the program's own path stays ASCII
                with self.start_in(self.make(case, "write made.txt"), case / name) as stub_run:
                    self.finish(stub_run)
                self.assertEqual(stub_run.exit_code, 0, stub_run.boxes)
                self.assertEqual(stub_run.boxes, [])
                made = list((case / name).glob("sfx*/made.txt"))
                self.assertEqual(len(made), 1, self.left_in(case / name))

    def test_what_changed_while_the_setup_ran_stays(self):
        """While the setup runs (it has written kept.txt anew), the test puts
        a link in place of data/more, to a folder outside: the cleanup goes
        neither through the link nor removes it, says so, and keeps the
        setup's file."""
        case = self.case_folder("changed")
        temp, flag, victim = case / "t\u00ebmp", case / "flag", case / "victim"
        write_zip(case / "archive.zip", [
            ("setup.exe", (BIN_DIR / "installee.exe").read_bytes()),
            ("kept.txt", b"written by the run"), ("data/more/notes.txt", DATA)])
        exe = make_stub(case / "archive.zip", case / "out.exe", "--open", "setup.exe",
                        "--open-args", f'rewrite "{windows_path(flag)}"', "--installer")
        victim.mkdir()
        (victim / "notes.txt").write_bytes(b"not the run's")
        with self.start_in(exe, temp) as stub_run:
            kept = None
            while kept is None or kept.read_bytes() != b"written anew by the setup":
                self.assertFalse(stub_run.ended(), stub_run.boxes)
                kept = next(temp.glob("sfx*/kept.txt"), None)
                time.sleep(0.2)
            more = kept.parent / "data" / "more"
            more.rename(case / "moved")
            more.symlink_to(victim, target_is_directory=True)
            flag.write_text("go")
            box = answer_box(IDOK, stub_run)
            self.finish(stub_run)
        self.assertEqual(stub_run.exit_code, 0)
        self.assertIn("was replaced while the setup ran", box)
        self.assertIn("data\\more", box)
        self.assertEqual((victim / "notes.txt").read_bytes(), b"not the run's")
        self.assertEqual(kept.read_bytes(), b"written anew by the setup")
        self.assertTrue(more.is_symlink())
        self.assertFalse((kept.parent / "setup.exe").exists())

    def test_cancel_at_the_password_ends_the_program(self):
        case = self.case_folder("cancel")
        archive = write_zip(case / "archive.zip", [
            ("setup.exe", (BIN_DIR / "installee.exe").read_bytes())])
        exe = make_stub(archive, case / "out.exe", "--open", "setup.exe", "--open-args",
                        "exit 0", "--installer", "--password-prompt")
        with self.start_in(exe, case / "temp") as stub_run:
            wait_for(PASSWORD_DIALOG, stub_run)
            press(PASSWORD_DIALOG, IDCANCEL)
            self.finish(stub_run)
        self.assertEqual(stub_run.exit_code, 1)
        self.assertEqual(self.left_in(case / "temp"), [])


if __name__ == "__main__":
    unittest.main()
