"""The real stub under Wine: where entries land below the destination
folder, which entry names are refused, the overwrite question, the folder
proposed by default, the buttons that do not unzip, and the password
dialog."""

import contextlib
import shutil
import unittest
import zipfile

from sfxtest import (BIN_DIR, file_digests, full_matrix, make_stub, mixed_bytes, run,
                     tree_snapshot, unzip_extract, write_file, write_zip)
from stub_image import stub_with_archive
from wine_driver import (ABORTED, ABOUT, ARCHIVER_COMMAND_KEY, BROWSE, CLOSE, FOLDER_BROWSER,
                         FOLDER_FIELD, HELP, IDCANCEL, IDNO, IDOK, IDYES, MAIN_DIALOG,
                         PASSWORD_DIALOG, RUN_ARCHIVER, STATUS_LINE, StubRun, UNZIP,
                         WineStubCase, answer_box, control_text, enter_password,
                         forget_archiver, main_dialog_open, press, set_text, succeeded, wait_for,
                         wait_for_file, window_controls, windows_path, wine_command)

HELP_TEXT = ("To unzip all files in {} press the \"Unzip\" button. Files will be "
             "unzipped to the folder specified in the \"Unzip To Folder\" field. "
             "This folder will be created if it does not exist.\n\nYou can also "
             "unzip this file with a standard zip utility like Tarvex or PKUNZIP.")


class WineCase(WineStubCase):

    def assertNothingBeside(self, dest, expected=("archive.zip", "out.exe")):
        """Nothing but the test's own files beside an empty or missing DEST."""
        self.assertLessEqual({p.name for p in dest.parent.iterdir()},
                             {*expected, dest.name})
        self.assertEqual(tree_snapshot(dest) if dest.exists() else {}, {})


# --- destination folders and the overwrite question -----------------------------

OLD, NEW = b"old contents\n", b"new contents\n"

# what, mksfx options, buttons pressed, keep.txt afterwards, next.txt
# extracted, last status
OVERWRITE_CASES = [
    ("box ticked: replaced silently", ["--overwrite-default"], [], NEW, True, succeeded(2)),
    ("Yes replaces", [], [IDYES], NEW, True, succeeded(2)),
    ("No skips, the run goes on", [], [IDNO], OLD, True, succeeded(1)),
    ("Cancel ends the run", [], [IDCANCEL], OLD, False, ABORTED),
]


class DestinationFolders(WineCase):

    def test_nested_and_folder_entries_land_below_the_destination(self):
        case = self.case_folder("nested")
        entries = [("top/", b""), ("top/mid/deep/file.txt", b"deep\n"),
                   ("a/b/c.txt", mixed_bytes(5000, 1)), ("existing/", b""),
                   ("new empty/", b"")]
        exe = self.stub_for(case, entries)
        # A folder entry for a folder that exists asks nothing, even with
        # the overwrite box clear.
        (case / "dest" / "existing").mkdir(parents=True)

        self.unattended(exe, case / "dest")
        unzip_extract(case / "archive.zip", case / "unzip")
        self.assertEqual(file_digests(case / "dest"), file_digests(case / "unzip"))

    def test_destination_on_a_drive_that_does_not_exist(self):
        self.assertFalse((self.prefix / "dosdevices" / "q:").exists())
        case = self.case_folder("no drive")
        exe = self.stub_for(case, [("sub/a.txt", b"a\n")])

        _, boxes = self.unattended(exe, r"Q:\out", [IDOK], code=7)
        self.assertEqual(boxes, ["Drive Q is not a valid drive, unzip operation cancelled."])
        self.assertEqual({p.name for p in case.iterdir()}, {"archive.zip", "out.exe"})

    def test_file_standing_where_a_folder_is_needed(self):
        case = self.case_folder("file in the way")
        exe = self.stub_for(case, [("sub/inner.txt", b"inner\n")])
        write_file(case / "dest" / "sub", OLD)

        # The path in the way is named, not the file that would go below it.
        _, boxes = self.unattended(exe, case / "dest", [IDOK], code=3)
        in_the_way = windows_path(case / "dest" / "sub")
        self.assertEqual(boxes, [f'Could not create "{in_the_way}" - unzip operation '
                                 'cancelled.'])
        self.assertEqual((case / "dest" / "sub").read_bytes(), OLD)

    def test_existing_file(self):
        for what, options, buttons, kept, next_extracted, status in OVERWRITE_CASES:
            with self.subTest(what):
                case = self.case_folder(what)
                dest = case / "dest"
                exe = self.stub_for(case, [("keep.txt", NEW), ("next.txt", NEW)], *options)
                write_file(dest / "keep.txt", OLD)

                stub_run, boxes = self.unattended(exe, dest, buttons,
                                                  trace_window_texts=True,
                                                  code=1 if status == ABORTED else 0)
                question = (f"File {windows_path(dest / 'keep.txt')} already exists."
                            "  Overwrite file?")
                self.assertEqual(boxes, [question] * len(buttons))
                self.assertEqual((dest / "keep.txt").read_bytes(), kept)
                self.assertEqual((dest / "next.txt").exists(), next_extracted)
                self.assertEqual(stub_run.window_texts[-1:], [status])


# --- entry names that would leave the destination ----------------------------------

UNSAFE_NAMES = [
    "../escaped.txt",
    "..\\escaped.txt",
    "docs/../../escaped.txt",
    "//server/share/escaped.txt",
    "C:escaped.txt",
    "c:/escaped.txt",
    "CON",
    "nul.txt",
    "dir/aux",
]


def unsafe_name_message(name):
    return (f"Zip contains the unsafe file name \"{name}\".  It would be written "
            "outside the destination folder or to a device.  Unzip operation "
            "cancelled.")


class EntryNames(WineCase):

    def test_unsafe_names_are_refused_and_nothing_leaves_the_destination(self):
        escaped_on_c = self.drive_c / "escaped.txt"
        self.assertFalse(escaped_on_c.exists())
        # Each refusal ends its run; the host's name tests take every name,
        # and the default run here one of each kind.
        for number, name in enumerate(full_matrix(UNSAFE_NAMES, [0, 1, 3, 4, 6])):
            with self.subTest(name):
                case = self.case_folder(f"unsafe {number}")
                # mksfx refuses them: the archive is put in as it is.
                exe = stub_with_archive(write_zip(case / "archive.zip", [(name, b"escaped\n")]),
                                        case / "out.exe")
                try:
                    _, boxes = self.unattended(exe, case / "dest", [IDOK], code=4)
                    self.assertEqual(boxes, [unsafe_name_message(name)])
                    self.assertNothingBeside(case / "dest")
                    self.assertFalse(escaped_on_c.exists())
                finally:
                    escaped_on_c.unlink(missing_ok=True)

    def test_names_that_only_look_unsafe_are_extracted(self):
        case = self.case_folder("look unsafe")
        names = {"/rooted.txt": "rooted.txt", "a..b/c..txt": "a..b/c..txt",
                 "console.txt": "console.txt", "auxiliary/nul-free.txt":
                 "auxiliary/nul-free.txt"}
        exe = self.stub_for(case, [(name, name.encode()) for name in names])

        self.unattended(exe, case / "dest")
        for name, target in names.items():
            self.assertEqual((case / "dest" / target).read_bytes(), name.encode())


# --- the folder proposed by default ---------------------------------------------------

# what, TMP and TEMP of the program (None: not set), the proposed folder
ENVIRONMENT_CASES = [
    ("TMP ending in a backslash", "C:\\TMP\\", "C:\\OTHER", "C:\\TMP"),
    ("TMP a drive's root", "C:\\", "C:\\OTHER", "C:\\"),
    ("no TMP, TEMP set", None, "C:\\TEMPDIR\\", "C:\\TEMPDIR"),
]
NO_ENVIRONMENT = {"TMP": None, "TEMP": None}


class DefaultFolder(WineCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        case = cls.work / "stub"
        case.mkdir()
        archive = write_zip(case / "archive.zip", [("a.txt", b"a\n")])
        cls.exe = make_stub(archive, case / "out.exe")

    def proposed_folder(self, stub_run):
        wait_for(MAIN_DIALOG, stub_run)
        return control_text(MAIN_DIALOG, FOLDER_FIELD)

    def close(self, stub_run):
        press(MAIN_DIALOG, CLOSE)
        self.finish(stub_run)

    def test_folder_from_the_environment(self):
        for what, tmp, temp, proposed in ENVIRONMENT_CASES:
            with self.subTest(what):
                with StubRun(self.exe, environment={"TMP": tmp, "TEMP": temp}) as stub_run:
                    self.assertEqual(self.proposed_folder(stub_run), proposed)
                    self.close(stub_run)

    @contextlib.contextmanager
    def windows_temp_put_aside(self):
        """The Windows folder without its TEMP folder, put back afterwards."""
        windows = self.drive_c / "windows"
        saved = windows / "temp.put-aside-by-test"
        if saved.exists() and not (windows / "temp").exists():
            saved.rename(windows / "temp")  # left by an interrupted run
        originals = [p for p in windows.iterdir() if p.name.lower() == "temp"]
        self.assertEqual(len(originals), 1)
        originals[0].rename(saved)
        try:
            yield windows
        finally:
            for made in [p for p in windows.iterdir() if p.name.lower() == "temp"]:
                shutil.rmtree(made) if made.is_dir() else made.unlink()
            saved.rename(originals[0])

    def test_windows_temp_folder_created_when_missing(self):
        with self.windows_temp_put_aside() as windows:
            with StubRun(self.exe, environment=NO_ENVIRONMENT) as stub_run:
                self.assertEqual(self.proposed_folder(stub_run), "C:\\windows\\TEMP")
                self.close(stub_run)
            self.assertTrue((windows / "TEMP").is_dir())

    def test_file_named_temp_leaves_no_default(self):
        with self.windows_temp_put_aside() as windows:
            write_file(windows / "TEMP", b"not a folder\n")
            with StubRun(self.exe, environment=NO_ENVIRONMENT) as stub_run:
                self.assertEqual(self.proposed_folder(stub_run), "")
                press(MAIN_DIALOG, UNZIP)
                self.assertEqual(answer_box(IDOK, stub_run), "No folder specified.")
                self.assertTrue(main_dialog_open())
                self.close(stub_run)
            self.assertTrue((windows / "TEMP").is_file())


# --- Help, About, Browse and Run Tarvex ----------------------------------------------------


# what, where the archiver is, registered command, its expected first word
ARCHIVER_CASES = [
    ("quoted path with blanks", "C:\\Program Files\\Tarvex\\tarvex.exe",
     '"{}" "%1"', '"{}"'),
    ("plain path", "C:\\tarvex-e2e\\tarvex.exe", '{} "%1"', "{}"),
]


class ButtonsThatDoNotUnzip(WineCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        forget_archiver()

    @classmethod
    def tearDownClass(cls):
        forget_archiver()
        super().tearDownClass()

    def test_help_about_missing_archiver_and_cancelled_browse(self):
        case = self.case_folder("buttons")
        name = "a-rather-long-file-name-for-help.exe"
        archive = write_zip(case / "archive.zip", [("a.txt", b"a\n")])
        exe = make_stub(archive, case / name)
        with StubRun(exe) as stub_run:
            wait_for(MAIN_DIALOG, stub_run)
            with self.subTest("Help"):
                press(MAIN_DIALOG, HELP)
                self.assertEqual(answer_box(IDOK, stub_run), HELP_TEXT.format(name))
            with self.subTest("About"):
                press(MAIN_DIALOG, ABOUT)
                self.assertIn("Tarvex Self-Extractor", answer_box(IDOK, stub_run))
            with self.subTest("Run Tarvex, none registered"):
                press(MAIN_DIALOG, RUN_ARCHIVER)
                text = answer_box(IDOK, stub_run)
                self.assertTrue(text.startswith("Tarvex not found on your system.\n\n"), text)
                self.assertTrue(main_dialog_open())
            with self.subTest("Browse, cancelled"):
                set_text(MAIN_DIALOG, FOLDER_FIELD, "C:\\before browsing")
                press(MAIN_DIALOG, BROWSE)
                wait_for(FOLDER_BROWSER, stub_run)
                texts = [control.text for control in window_controls(FOLDER_BROWSER)]
                self.assertIn("Unzip to Folder:", texts)
                press(FOLDER_BROWSER, IDCANCEL)
                self.assertEqual(control_text(MAIN_DIALOG, FOLDER_FIELD),
                                 "C:\\before browsing")
            press(MAIN_DIALOG, CLOSE)
            self.finish(stub_run)

    def test_registered_archiver_gets_the_quoted_own_path(self):
        for what, program, command, first_word in ARCHIVER_CASES:
            with self.subTest(what):
                case = self.case_folder(what)
                exe = self.stub_for(case, [("a.txt", b"a\n")])
                unix_program = self.drive_c.joinpath(*program[3:].split("\\"))
                self.assertFalse(unix_program.parent.exists())
                unix_program.parent.mkdir(parents=True)
                try:
                    shutil.copy(BIN_DIR / "recorder.exe", unix_program)
                    wine_command("reg", "add", ARCHIVER_COMMAND_KEY, "/ve", "/d",
                                 command.format(program), "/f")
                    with StubRun(exe) as stub_run:
                        wait_for(MAIN_DIALOG, stub_run)
                        press(MAIN_DIALOG, RUN_ARCHIVER)
                        self.finish(stub_run)  # the dialog ends
                    recorded = wait_for_file(unix_program.with_name("tarvex.exe.cmdline"))
                    self.assertEqual(recorded,
                                     f'{first_word.format(program)} "{windows_path(exe)}"')
                    self.assertEqual(stub_run.boxes, [])
                finally:
                    forget_archiver()
                    shutil.rmtree(unix_program.parent)


# --- the password dialog ---------------------------------------------------------------

PASSWORD = "secret"


def rejected_password(archive):
    """A wrong password that the first entry's check byte refuses (one in 256
    wrong passwords would pass it and fail later, on the CRC)."""
    with zipfile.ZipFile(archive) as zf:
        first = next(info for info in zf.infolist() if not info.is_dir())
        for candidate in (f"wrong{n}" for n in range(100)):
            try:
                zf.read(first, pwd=candidate.encode())
            except RuntimeError as error:
                if "Bad password" in str(error):
                    return candidate
            except Exception:  # passed the check byte, failed on the data
                continue
    raise AssertionError("no wrong password is refused at once")


class PasswordDialog(WineCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        source = cls.work / "source"
        write_file(source / "notes.txt", mixed_bytes(9000, 2))
        write_file(source / "sub" / "random.bin", mixed_bytes(3000, 3))
        cls.archive = cls.work / "encrypted.zip"
        run(["zip", "-q", "-P", PASSWORD, "-r", str(cls.archive), "."], cwd=source)
        cls.wrong_password = rejected_password(cls.archive)

    def encrypted_stub(self, case, *options):
        return make_stub(self.archive, case / "out.exe", *options)

    def test_right_password_extracts_what_unzip_does(self):
        case = self.case_folder("right")
        exe = self.encrypted_stub(case, "--password-prompt")
        with StubRun(exe) as stub_run:
            wait_for(MAIN_DIALOG, stub_run)
            set_text(MAIN_DIALOG, FOLDER_FIELD, windows_path(case / "dest"))
            press(MAIN_DIALOG, UNZIP)
            enter_password(PASSWORD, stub_run)
            self.assertEqual(answer_box(IDOK, stub_run), succeeded(2))
            press(MAIN_DIALOG, CLOSE)
            self.finish(stub_run)
        run(["unzip", "-q", "-P", PASSWORD, str(self.archive), "-d", str(case / "unzip")])
        self.assertEqual(file_digests(case / "dest"), file_digests(case / "unzip"))

    def test_wrong_password_ends_the_run(self):
        case = self.case_folder("wrong")
        exe = self.encrypted_stub(case, "--password-prompt")
        with StubRun(exe, "/auto", windows_path(case / "dest"),
                     trace_window_texts=True) as stub_run:
            enter_password(self.wrong_password, stub_run)
            self.assertEqual(answer_box(IDOK, stub_run), "Incorrect password specified")
            self.finish(stub_run)
        self.assertEqual(stub_run.window_texts[-1:], [ABORTED])

    def test_cancel_starts_no_run(self):
        case = self.case_folder("cancel")
        exe = self.encrypted_stub(case, "--password-prompt")
        with StubRun(exe, "/auto", windows_path(case / "dest")) as stub_run:
            wait_for(PASSWORD_DIALOG, stub_run)
            press(PASSWORD_DIALOG, IDCANCEL)
            self.assertTrue(main_dialog_open())
            self.assertEqual(control_text(MAIN_DIALOG, STATUS_LINE), "")
            press(MAIN_DIALOG, CLOSE)
            self.finish(stub_run)
        self.assertEqual(stub_run.boxes, [])
        self.assertNothingBeside(case / "dest", expected=["out.exe"])

    def test_encrypted_archive_without_the_prompt(self):
        case = self.case_folder("no prompt")
        exe = self.encrypted_stub(case)
        _, boxes = self.unattended(exe, case / "dest", [IDOK], code=5)
        self.assertEqual(boxes, ["No password specified"])


if __name__ == "__main__":
    unittest.main()
