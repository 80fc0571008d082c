"""The real stub under Wine, where its windows once misled the user: the main
window closed in the middle of a run, Browse and Unzip sent in the middle of
a run, a folder after AUTO too long to hold or holding the letters of
"-info", and the fonts that the meter and the dialogs ask for on Japanese,
Korean and Chinese systems."""

import time
import unittest
import zipfile

from sfxtest import FULL_TESTS, ScratchFolderTest, make_stub, tree_snapshot
from wine_driver import (ABORT_QUESTION, ABORTED, BOX_CAPTION, BROWSE, CLOSE, FOLDER_BROWSER,
                         FOLDER_FIELD, IDNO, IDOK, IDYES, MAIN_DIALOG, StubRun, UNZIP, answer_box,
                         boxbot, main_dialog_open, press, press_later, set_text, succeeded,
                         wait_for, wait_for_box, wait_for_path, wait_for_window, windows_path)

FOLDER_TOO_LONG = ("The folder given on the command line is longer than 260 "
                   "characters.  Nothing was unzipped.")

WM_CLOSE, WM_COMMAND, WM_SYSKEYDOWN, WM_SYSCOMMAND = 0x10, 0x111, 0x104, 0x112
SC_CLOSE, VK_F4 = 0xF060, 0x73
# Alt+F4 as the keyboard queues it: context bit (Alt held) and F4's scan code.
ALT_F4_LPARAM = 0x20000000 | 0x3E << 16 | 1
SHIFTJIS_CHARSET = 128
# The character sets of Japanese, Korean, Simplified and Traditional Chinese.
CJK_CHARSETS = (SHIFTJIS_CHARSET, 129, 134, 136)


def post(caption, message, wparam=0, lparam=0):
    """Posts MESSAGE to the window with that caption, from another program."""
    boxbot("post", caption, message, wparam, lparam)


def close_by_message():
    post(MAIN_DIALOG, WM_CLOSE)


def close_from_window_menu():
    post(MAIN_DIALOG, WM_SYSCOMMAND, SC_CLOSE)


def close_by_alt_f4():
    post(MAIN_DIALOG, WM_SYSKEYDOWN, VK_F4, ALT_F4_LPARAM)


def close_button():
    # The click returns only once the question is answered.
    return press_later(MAIN_DIALOG, CLOSE)


def wait_until_no_box(seconds=30):
    deadline = time.monotonic() + seconds
    while wait_for_window(BOX_CAPTION, 0):
        if time.monotonic() > deadline:
            raise AssertionError("the box stays up")
        time.sleep(0.1)


# --- closing the window while a run writes ------------------------------------------

ZEROS = 1900 << 20  # deflated to a small archive; unzipping it takes a while even
                   # with large writes (below 2 GB: no ZIP64 needed)
# Two of them: a run must still be writing after a first question has been
# answered No and the window is closed again.
ZERO_FILES = ("zeros.bin", "more zeros.bin")


def write_long_archive(path):
    """Four entries: two large files of zeros, written in chunks, between
    two small ones."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as zf:
        zf.writestr("first.txt", b"first\n")
        for name in ZERO_FILES:
            large = zipfile.ZipInfo(name)
            large.compress_type = zipfile.ZIP_DEFLATED
            with zf.open(large, "w") as out:
                chunk = bytes(1 << 20)
                for _ in range(ZEROS // len(chunk)):
                    out.write(chunk)
        zf.writestr("last.txt", b"last\n")
    return path


class ClosingDuringARun(ScratchFolderTest):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.archive = write_long_archive(cls.work / "zeros.zip")

    def start_run(self, case, stub_run):
        """Presses Unzip in the dialog and waits until the large file is
        being written."""
        wait_for(MAIN_DIALOG, stub_run)
        self.addCleanup(press_later(MAIN_DIALOG, UNZIP).wait, 60)
        wait_for_path(case / "out" / "zeros.bin")

    def exe_in(self, case):
        return make_stub(self.archive, case / "long.exe", "--default-folder",
                         windows_path(case / "out"))

    # what, how the window is asked to close
    WAYS = [
        ("WM_CLOSE from another program", close_by_message),
        ("Close of the window menu", close_from_window_menu),
        ("Alt+F4", close_by_alt_f4),
        ("the Close button", close_button),
    ]

    def ask_and_answer(self, close, answer, stub_run):
        """Asks the window to close in the way CLOSE does, checks that the
        abort question comes and answers it; after No the run goes on."""
        clicked = close()
        self.assertEqual(answer_box(answer, stub_run), ABORT_QUESTION)
        if clicked:
            clicked.wait(60)
        if answer == IDNO:
            wait_until_no_box()
            self.assertTrue(main_dialog_open())
            self.assertFalse(stub_run.ended())

    def test_every_way_of_closing_asks_and_no_goes_on(self):
        # One run: the question is the same whichever way asked for it, and
        # the run is paused while it is up.
        case = self.case_folder("every way")
        with StubRun(self.exe_in(case), trace_window_texts=True) as stub_run:
            self.start_run(case, stub_run)
            for what, close in self.WAYS:
                with self.subTest(what):
                    self.ask_and_answer(close, IDNO, stub_run)
            self.ask_and_answer(close_by_message, IDYES, stub_run)
            self.assertEqual(stub_run.wait(), 1)  # ends by itself: a cancel
        self.assertEqual(stub_run.boxes, [ABORT_QUESTION] * (len(self.WAYS) + 1))
        self.assertIn(ABORTED, stub_run.window_texts)
        self.assertFalse((case / "out" / "last.txt").exists())

    @unittest.skipUnless(FULL_TESTS, "a run for each way of closing: SFX_FULL_TESTS=1")
    def test_each_way_of_closing_asks_no_goes_on_yes_ends(self):
        for what, close in self.WAYS:
            with self.subTest(what):
                case = self.case_folder(what)
                with StubRun(self.exe_in(case), trace_window_texts=True) as stub_run:
                    self.start_run(case, stub_run)
                    for answer in (IDNO, IDYES):
                        self.ask_and_answer(close, answer, stub_run)
                    self.assertEqual(stub_run.wait(), 1)
                self.assertEqual(stub_run.boxes, [ABORT_QUESTION] * 2)
                self.assertIn(ABORTED, stub_run.window_texts)
                self.assertFalse((case / "out" / "last.txt").exists())

    def test_no_lets_the_run_finish_in_its_window(self):
        case = self.case_folder("no, to the end")
        with StubRun(self.exe_in(case)) as stub_run:
            self.start_run(case, stub_run)
            close_by_message()
            self.assertEqual(answer_box(IDNO, stub_run), ABORT_QUESTION)
            # The success box shows over the dialog, which is still there.
            wait_for_box(succeeded(4), seconds=300)
            self.assertTrue(main_dialog_open())
            press(BOX_CAPTION, IDOK)
            press(MAIN_DIALOG, CLOSE)
            self.assertEqual(stub_run.wait(), 0)
        self.assertEqual(stub_run.boxes, [ABORT_QUESTION, succeeded(4)])
        for name in ZERO_FILES:
            self.assertEqual((case / "out" / name).stat().st_size, ZEROS)
        self.assertEqual((case / "out" / "last.txt").read_bytes(), b"last\n")

    def test_browse_and_unzip_sent_during_a_run_do_nothing(self):
        # Another program can send both, whatever the buttons show.
        case = self.case_folder("browse and unzip")
        with StubRun(self.exe_in(case)) as stub_run:
            self.start_run(case, stub_run)
            # A folder typed now is neither this run's nor a second run's.
            set_text(MAIN_DIALOG, FOLDER_FIELD, windows_path(case / "moved"))
            post(MAIN_DIALOG, WM_COMMAND, BROWSE)
            post(MAIN_DIALOG, WM_COMMAND, UNZIP)
            # Messages arrive in order: once the question for this close is
            # up, both commands above have been handled.
            close_by_message()
            self.assertEqual(answer_box(IDYES, stub_run), ABORT_QUESTION)
            self.assertFalse(wait_for_window(FOLDER_BROWSER, 0))
            self.assertEqual(stub_run.wait(), 1)  # the abort: a cancel
        self.assertEqual(stub_run.boxes, [ABORT_QUESTION])
        self.assertFalse((case / "moved").exists())
        self.assertEqual({p.name for p in (case / "out").iterdir()},
                         {"first.txt", "zeros.bin"})


# --- a folder after AUTO too long to hold -----------------------------------------------

LONG_FOLDER = "C:\\" + "d" * 258  # 261 characters


class FolderTooLong(ScratchFolderTest):

    # what, the image proposes its own default folder
    DEFAULTS = [
        ("default folder of the image", True),
        ("default folder from TMP and TEMP", False),
    ]

    def test_refused_out_loud_and_nothing_unzipped(self):
        for what, own_default in self.DEFAULTS:
            with self.subTest(what):
                case = self.case_folder(what)
                temp = case / "temp"
                temp.mkdir()
                archive = case / "small.zip"
                with zipfile.ZipFile(archive, "w") as zf:
                    zf.writestr("a.txt", b"a\n")
                options = ["--default-folder", windows_path(case / "default")] if own_default else []
                exe = make_stub(archive, case / "small.exe", *options)
                environment = {"TMP": windows_path(temp), "TEMP": windows_path(temp)}
                with StubRun(exe, "/auto", LONG_FOLDER, environment=environment) as stub_run:
                    self.assertEqual(answer_box(IDOK, stub_run), FOLDER_TOO_LONG)
                    self.assertEqual(stub_run.wait(), 6)  # a bad command line
                self.assertEqual(stub_run.boxes, [FOLDER_TOO_LONG])
                self.assertEqual(tree_snapshot(temp), {})
                self.assertFalse((case / "default").exists())


# --- "-info" inside a folder after AUTO ------------------------------------------------

class InfoLettersInAFolder(ScratchFolderTest):

    def test_folder_holding_the_letters_is_the_destination(self):
        case = self.case_folder("info in the folder")
        archive = case / "small.zip"
        with zipfile.ZipFile(archive, "w") as zf:
            zf.writestr("a.txt", b"a\n")
        exe = make_stub(archive, case / "small.exe")
        dest = case / "my-info" / "dest"
        with StubRun(exe, "/auto", windows_path(dest)) as stub_run:
            self.assertEqual(stub_run.wait(), 0)
        self.assertEqual(stub_run.boxes, [])
        self.assertEqual((dest / "a.txt").read_bytes(), b"a\n")


# --- the meter's font -----------------------------------------------------------------

def font_for(face, charset, text):
    """The face Wine gives a program asking for FACE in CHARSET, and how many
    characters of TEXT it would draw as empty boxes."""
    chosen, missing = boxbot("glyphs", face, charset, text).rstrip("\n").split("\t")
    return chosen, int(missing)


class MeterFont(unittest.TestCase):

    def test_latin_letters_of_the_progress_text_are_drawn(self):
        # The meter asks for a Japanese "MS Sans Serif", as on Windows.
        chosen, missing = font_for("MS Sans Serif", SHIFTJIS_CHARSET,
                                   "Unzipping README_2.txt")
        self.assertEqual(missing, 0, f"no Latin letters in {chosen!r}")

    def test_dialog_labels_are_drawn_on_every_cjk_system(self):
        # The dialogs ask for "MS Sans Serif" in the system's character set.
        for charset in CJK_CHARSETS:
            with self.subTest(charset=charset):
                chosen, missing = font_for("MS Sans Serif", charset,
                                           "Unzip To Folder: Browse...")
                self.assertEqual(missing, 0, f"no Latin letters in {chosen!r}")


if __name__ == "__main__":
    unittest.main()
