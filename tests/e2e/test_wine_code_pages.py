"""The real stub under Wine as users of Japanese and Chinese Windows run it
(code pages 932, 936 and 950, which Wine takes from the Unix locale): the
second byte of many of their characters is 0x5C, the byte of '\\', in entry
names, in the program's own name and in a folder given to AUTO."""

import shutil
import unicodedata
import unittest

from sfxtest import ScratchFolderTest, full_matrix, make_stub, write_zip
from wine_driver import IDOK, StubRun, answer_box, windows_path

UNSUPPORTED_FOLDER = ("The selected folder contains unsupported\ncharacters, please "
                      "choose a different folder.")

# Unix locale, its Windows code page (as Python names it). The host engine's
# tests take each code page on every run; the default run here takes 932.
LOCALES = full_matrix([("ja_JP.UTF-8", "cp932"), ("zh_CN.UTF-8", "cp936"),
                       ("zh_TW.UTF-8", "cp950")], [0])


# Python's table of code page 950 has ツ at C6 5C; Windows' has not, and the
# program writes a character its code page cannot hold as '_'.
NOT_IN_WINDOWS_TABLES = {"\u30c4"}


def letters_ending_in_0x5c(codepage):
    """Every letter of the code page whose second byte is 0x5C."""
    letters = []
    for lead in range(0x81, 0xFF):
        try:
            character = bytes([lead, 0x5C]).decode(codepage)
        except UnicodeDecodeError:
            continue
        if (len(character) == 1 and unicodedata.category(character).startswith("L")
                and character not in NOT_IN_WINDOWS_TABLES):
            letters.append(character)
    return letters


def names_for(codepage):
    """Entry names with each such letter as a file name, and ending both a
    folder's name and a file's; one plain name after them all."""
    names = []
    for letter in letters_ending_in_0x5c(codepage):
        names += [f"{letter}.txt", f"dir{letter}/a{letter}"]
    return names + ["last.txt"]


def files_below(root):
    return {path.relative_to(root).as_posix(): path.read_bytes()
            for path in root.rglob("*") if path.is_file()}


class DoubleByteCodePages(ScratchFolderTest):

    def run_auto(self, exe, folder, locale):
        """Runs EXE unattended into FOLDER; the run, ended."""
        with StubRun(exe, "/auto", folder, locale=locale) as stub_run:
            stub_run.wait()
        return stub_run

    def test_entry_names_are_written_exactly(self):
        for locale, codepage in LOCALES:
            with self.subTest(locale):
                case = self.case_folder(locale)
                entries = {name: name.encode() for name in names_for(codepage)}
                archive = write_zip(case / "names.zip", list(entries.items()))
                exe = make_stub(archive, case / "names.exe")
                stub_run = self.run_auto(exe, windows_path(case / "out"), locale)
                self.assertEqual((stub_run.exit_code, stub_run.boxes), (0, []))
                self.assertEqual(files_below(case / "out"), entries)

    def test_program_named_with_such_letters_starts_and_extracts(self):
        # ソフト.exe in a folder 表: its path, its folder (where a relative
        # destination lies) and its long name.
        locale = "ja_JP.UTF-8"
        case = self.case_folder("program name")
        archive = write_zip(case / "small.zip", [("a.txt", b"a\n")])
        exe = case / "\u8868" / "\u30bd\u30d5\u30c8.exe"
        exe.parent.mkdir()
        shutil.copy(make_stub(archive, case / "small.exe"), exe)
        stub_run = self.run_auto(exe, "out", locale)
        self.assertEqual((stub_run.exit_code, stub_run.boxes), (0, []))
        self.assertEqual(files_below(exe.parent / "out"), {"a.txt": b"a\n"})

    def test_auto_folder_with_such_a_letter_ends_after_its_box(self):
        for locale, codepage in LOCALES:
            with self.subTest(locale):
                case = self.case_folder("auto " + locale)
                archive = write_zip(case / "small.zip", [("a.txt", b"a\n")])
                exe = make_stub(archive, case / "small.exe")
                folder = case / ("out" + letters_ending_in_0x5c(codepage)[0])
                with StubRun(exe, "/auto", windows_path(folder),
                             locale=locale) as stub_run:
                    self.assertEqual(answer_box(IDOK, stub_run), UNSUPPORTED_FOLDER)
                    # No dialog waits for a user who is not there; the refused
                    # folder's exit code tells why.
                    self.assertEqual(stub_run.wait(), 7)
                self.assertEqual(stub_run.boxes, [UNSUPPORTED_FOLDER])
                self.assertFalse(folder.exists())


if __name__ == "__main__":
    unittest.main()
