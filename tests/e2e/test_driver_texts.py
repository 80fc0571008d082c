"""The test support's own readers, which every Wine test leans on: the texts
of Wine's trace, and the configuration block's marker as the format header
states it."""

import tempfile
import unittest
from pathlib import Path

from sfxtest import ScratchFolderTest, make_stub, write_zip
from stub_image import MARKER, c_string_bytes, read_marker
from wine_driver import traced_texts, unescape_trace


class TraceTexts(unittest.TestCase):

    # what, as Wine's trace writes it (between the quotes), the text
    ESCAPES = [
        ("plain text", "Unzip Aborted", "Unzip Aborted"),
        ("line feed", r"first;\nsecond", "first;\nsecond"),
        ("carriage return and tab", r"a\r\tb", "a\r\tb"),
        ("quote", r"name \"x\".", 'name "x".'),
        ("backslash", r"out\\big.bin", "out\\big.bin"),
        ("Latin-1 letter", r"caf\00e9", "caf\u00e9"),
        ("beyond Latin-1", r"\201cq\201d", "\u201cq\u201d"),
        ("control character", r"a\0001b", "a\x01b"),
        ("upper-case digits", r"\00C9", "\u00c9"),
        ("backslash before hex digits", r"C:\\abcd\\0123", "C:\\abcd\\0123"),
        ("escape after escape", r"\\\00e9\n", "\\\u00e9\n"),
    ]

    def test_escapes(self):
        for what, traced, text in self.ESCAPES:
            with self.subTest(what):
                self.assertEqual(unescape_trace(traced), text)

    def test_texts_of_one_event_in_order(self):
        trace = "\n".join([
            '0024:trace:msgbox:MSGBOX_OnInit L"first \\"box\\""',
            '0024:trace:win:set_window_text L"status"',
            '0024:fixme:msgbox:other L"not a box"',
            '0024:trace:msgbox:MSGBOX_OnInit L"cut short"...',
            '0024:trace:msgbox:MSGBOX_OnInit L""',
        ])
        self.assertEqual(traced_texts(trace, "msgbox:MSGBOX_OnInit"),
                         ['first "box"', "cut short", ""])
        self.assertEqual(traced_texts(trace, "win:set_window_text"), ["status"])


class Marker(ScratchFolderTest):

    # what, the body of the C literal, its bytes
    LITERALS = [
        ("plain", "sfx", b"sfx"),
        ("hex escapes", r"KXV\x01sfx\x02", b"KXV\x01sfx\x02"),
        ("octal escapes", r"\0\101\7", b"\0A\7"),
        ("simple escapes", r"\n\t\\\"", b"\n\t\\\""),
    ]

    def test_c_escapes(self):
        for what, literal, data in self.LITERALS:
            with self.subTest(what):
                self.assertEqual(c_string_bytes(literal), data)

    def test_the_define_among_other_lines(self):
        with tempfile.TemporaryDirectory() as folder:
            header = Path(folder) / "format.h"
            header.write_text('#pragma once\n#define SFX_CONFIG_MARKER_SIZE 8\n'
                              '#define SFX_CONFIG_MARKER "A\\x02"\n', encoding="ascii")
            self.assertEqual(read_marker(header), b"A\x02")

    def test_a_made_image_holds_the_marker_once(self):
        case = self.case_folder("made image")
        archive = write_zip(case / "archive.zip", [("a.txt", b"a\n")])
        image = make_stub(archive, case / "out.exe").read_bytes()
        self.assertEqual(image.count(MARKER), 1)


if __name__ == "__main__":
    unittest.main()
