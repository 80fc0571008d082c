"""The real stub under Wine: unattended runs against unzip, start-up refusing
damaged images, the information text and the startup message, the command
line, the main dialog, the abort question of the busy loop and the meter,
seen through message boxes, dialog texts, Wine's traces and the screen."""

import random
import unittest
import zipfile

from sfxtest import (REPO_DIR, file_entry_count, info_zip, make_source_tree,
                     make_stub, mixed_bytes, place, python_zipfile, read_constants,
                     seven_zip, tree_snapshot, unzip_extract, write_file, write_zip)
from stub_image import (FIELD_ARCHIVE_START, FIELD_END_RECORD, FIELD_ENTRY_POINT,
                        FIELD_PAYLOAD_HEADER, FIELD_TOTAL_SIZE, TIME_STAMP_IN_NT_HEADERS,
                        config_word, flipped, nt_headers_start, section_raw_range,
                        with_config_word)
from wine_driver import (ABORT_QUESTION, ABORTED, BOX_CAPTION, CONTROL_IDS, IDCANCEL, IDNO,
                         IDOK, IDYES, StubRun, WineStubCase, click, succeeded,
                         dialog_texts, dialog_title, meter_on_screen, press,
                         send, show_control, wait_for_box, wait_for_path, wait_for_window,
                         window_rect, windows_path)


HEADER_CORRUPT = ("Tarvex Self-Extractor header corrupt.  Possible cause:  "
                  "bad disk or file transfer error")
DAMAGED = ("Zip file is damaged, truncated, or has been changed since it was "
           "created.   If you downloaded this file, try downloading again.")
INCOMPLETE = ("This is an incomplete self-extractor;\n"
              "please re-create the file and try again.")
INTRO_ID, FOLDER_ID, STATUS_ID = (CONTROL_IDS[name] for name in
                                  ("kIntroductionText", "kFolderField", "kStatusLine"))
# Images of these tests propose this folder, relative to their own folder.
OUT = "out"


def overwrite_question(name):
    return f"File {OUT}\\{name} already exists.  Overwrite file?"


def introduction(name):
    return (f"To unzip all files in {name} to the specified folder press "
            "the Unzip button.")


class StubTest(WineStubCase):
    """Runs of the stub with a scratch folder of their own."""


class UnattendedRuns(StubTest):

    MAKERS = [
        ("Info-ZIP, deflated", info_zip()),
        ("Info-ZIP, stored", info_zip("-0")),
        ("Info-ZIP, ZIP64 headers", info_zip("-fz")),
        ("Python zipfile, deflated", python_zipfile(zipfile.ZIP_DEFLATED)),
        ("Python zipfile, stored", python_zipfile(zipfile.ZIP_STORED)),
        ("7-Zip, deflated", seven_zip()),
    ]

    def test_same_files_as_unzip_and_no_box(self):
        source = make_source_tree(self.work / "source", big_size=400000)
        for what, make_archive in self.MAKERS:
            with self.subTest(what):
                case = self.case_folder(what)
                make_archive(source, case / "archive.zip")
                image = make_stub(case / "archive.zip", case / "setup.exe")
                with StubRun(image, "/auto", windows_path(case / "stub")) as run:
                    self.assertEqual(run.wait(), 0)
                self.assertEqual(run.boxes, [])
                unzip_extract(case / "archive.zip", case / "unzip")
                self.assertEqual(tree_snapshot(case / "stub"), tree_snapshot(case / "unzip"))


SAMPLE_ENTRIES = [
    ("readme.txt", b"A sample for the stub's tests.\n" * 20, zipfile.ZIP_DEFLATED),
    ("docs/guide.txt", mixed_bytes(6000, 21), zipfile.ZIP_DEFLATED),
    ("data.bin", random.Random(22).randbytes(3000), zipfile.ZIP_STORED),
]


class WithSample(StubTest):
    """Images of a small archive, and what unzip makes of that archive."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.archive = write_zip(cls.work / "sample.zip", SAMPLE_ENTRIES)
        unzip_extract(cls.archive, cls.work / "unzipped")
        cls.unzipped = tree_snapshot(cls.work / "unzipped")

    def sample_image(self, case, *options, name="sample.exe"):
        return make_stub(self.archive, case / name, "--default-folder", OUT, *options)

    def assert_unzipped_into(self, folder):
        self.assertEqual(tree_snapshot(folder), self.unzipped)


# --- start-up ----------------------------------------------------------------------

def time_stamp_changed(image):
    return flipped(image, nt_headers_start(image) + TIME_STAMP_IN_NT_HEADERS)


def last_byte_of(section):
    return lambda image: flipped(image, section_raw_range(image, section)[1] - 1)


def middle_byte_of(section):
    def change(image):
        start, end = section_raw_range(image, section)
        return flipped(image, (start + end) // 2)
    return change


def payload_header_changed(image):
    return flipped(image, config_word(image, FIELD_PAYLOAD_HEADER))


def archive_cut(image):
    start = config_word(image, FIELD_ARCHIVE_START)
    return image[:(start + len(image)) // 2]


def entry_point_changed(image):
    return with_config_word(image, FIELD_ENTRY_POINT,
                            config_word(image, FIELD_ENTRY_POINT) + 0x10)


class StartupBoxes(WithSample):

    def run_to_one_box(self, image, *args, caption=BOX_CAPTION, answer=IDOK, code=0):
        """Runs the image, answers the first box it shows and waits for the
        end, which must come with exit code CODE; returns that box and the
        texts of every box shown."""
        with StubRun(image, *args) as run:
            box = wait_for_box(caption=caption)
            press(caption, answer)
            self.assertEqual(run.wait(), code)
        return box, run.boxes

    # what, builder options, change to the image, text of the one box
    DAMAGE = [
        ("PE time stamp", [], time_stamp_changed, HEADER_CORRUPT),
        ("code section", [], last_byte_of(".text"), HEADER_CORRUPT),
        ("code section, headers outside the CRC", ["--crc-skip-headers"],
         last_byte_of(".text"), HEADER_CORRUPT),
        ("read-only data", [], middle_byte_of(".rdata"), HEADER_CORRUPT),
        ("payload header", [], payload_header_changed, HEADER_CORRUPT),
        ("archive cut short", [], archive_cut, DAMAGED),
        ("entry point", [], entry_point_changed, DAMAGED),
        ("incomplete image", ["--incomplete"], None, INCOMPLETE),
    ]

    def test_damaged_images_show_one_box_and_stop(self):
        for what, options, change, text in self.DAMAGE:
            with self.subTest(what):
                case = self.case_folder(what)
                image = self.sample_image(case, *options)
                if change:
                    image.write_bytes(change(image.read_bytes()))
                # Damaged: 2; incomplete: 8.
                box, shown = self.run_to_one_box(image, "/auto", windows_path(case / OUT),
                                                 code=8 if text == INCOMPLETE else 2)
                self.assertEqual(box.text, text)
                self.assertEqual(box.buttons, [IDOK])
                self.assertEqual(shown, [text])
                self.assertFalse((case / OUT).exists())

    def test_time_stamp_outside_the_crc_passes(self):
        case = self.case_folder("time stamp outside the CRC")
        image = self.sample_image(case, "--crc-skip-headers")
        image.write_bytes(time_stamp_changed(image.read_bytes()))
        with StubRun(image, "/auto", windows_path(case / OUT)) as run:
            self.assertEqual(run.wait(), 0)
        self.assertEqual(run.boxes, [])
        self.assert_unzipped_into(case / OUT)

    def test_info_shows_only_the_information_text(self):
        case = self.case_folder("info")
        image = self.sample_image(case, "--info", "Made by the tests",
                                  "--startup-message", "Go on?")
        # "-info" counts as a word of its own anywhere, here after AUTO's folder.
        box, shown = self.run_to_one_box(image, "/auto", windows_path(case / "dest"),
                                         "-info")
        self.assertEqual(box, ("Made by the tests", [IDOK]))
        self.assertEqual(shown, ["Made by the tests"])
        self.assertFalse((case / "dest").exists())

    MESSAGE = "Unpack the sample?"
    # what, builder options, caption, buttons, answer, goes on
    STARTUP_MESSAGES = [
        ("OK only", [], BOX_CAPTION, [IDOK], IDOK, True),
        ("Yes answered", ["--startup-query"], BOX_CAPTION, [IDYES, IDNO], IDYES, True),
        ("No answered", ["--startup-query"], BOX_CAPTION, [IDYES, IDNO], IDNO, False),
        ("Cancel answered", ["--startup-query", "--startup-okcancel"], BOX_CAPTION,
         [IDOK, IDCANCEL], IDCANCEL, False),
        ("OK/Cancel flag alone", ["--startup-okcancel"], BOX_CAPTION, [IDOK], IDOK, True),
        ("custom title", ["--custom-title", "--title", "Sample Setup"], "Sample Setup",
         [IDOK], IDOK, True),
    ]

    def test_startup_message(self):
        for what, options, caption, buttons, answer, goes_on in self.STARTUP_MESSAGES:
            with self.subTest(what):
                case = self.case_folder(what)
                image = self.sample_image(case, "--startup-message", self.MESSAGE, *options)
                box, shown = self.run_to_one_box(image, "/auto", windows_path(case / OUT),
                                                 caption=caption, answer=answer,
                                                 code=0 if goes_on else 1)
                self.assertEqual(box, (self.MESSAGE, buttons))
                self.assertEqual(shown, [self.MESSAGE])
                if goes_on:
                    self.assert_unzipped_into(case / OUT)
                else:
                    self.assertFalse((case / OUT).exists())


class CommandLine(WithSample):

    # what, builder options, arguments ({case}: the case folder), destination
    # below the case folder, or None when the dialog must wait for the user
    RUNS = [
        ("NOAUTO undoes the flag", ["--auto-unzip"], ["/noauto"], None),
        ("unattended flag alone", ["--auto-unzip"], [], OUT),
        ("quoted folder with blanks, then more", [],
         ["/auto", "{case}\\path with blanks\\out", "extra"], "path with blanks/out"),
        ("AUTO in capitals after a dash", [], ["-AUTO", "{case}\\caps"], "caps"),
    ]

    def test_auto_and_noauto(self):
        for what, options, args, destination in self.RUNS:
            with self.subTest(what):
                case = self.case_folder(what)
                image = self.sample_image(case, *options)
                args = [arg.replace("{case}", windows_path(case)) for arg in args]
                with StubRun(image, *args) as run:
                    if destination is None:
                        self.assertTrue(wait_for_window(dialog_title(image), 30))
                        press(dialog_title(image), IDCANCEL)
                    self.assertEqual(run.wait(), 0)
                self.assertEqual(run.boxes, [])
                if destination is None:
                    self.assertFalse((case / OUT).exists())
                else:
                    self.assert_unzipped_into(case / destination)


# --- the main dialog ---------------------------------------------------------------

NAME_24 = "a" * 20 + ".exe"
NAME_25 = "a" * 21 + ".exe"


class MainDialog(WithSample):

    # file name, builder options, title, name in the introduction
    DIALOGS = [
        (NAME_24, [], f"{BOX_CAPTION} - {NAME_24}", NAME_24),
        (NAME_25, [], f"{BOX_CAPTION} - {NAME_25}", "this self-extractor file"),
        (NAME_25, ["--setup-title", "--custom-title", "--title", "Sample Setup"],
         "Sample Setup", "this self-extractor file"),
        (NAME_25, ["--setup-title"], "Setup", "this self-extractor file"),
    ]

    def test_title_and_introduction(self):
        for name, options, title, named in self.DIALOGS:
            with self.subTest(title=title, options=options):
                case = self.case_folder(f"{title} {len(name)}")
                image = self.sample_image(case, *options, name=name)
                with StubRun(image) as run:
                    self.assertTrue(wait_for_window(title, 30), f"no dialog {title!r}")
                    texts = dialog_texts(title)
                    press(title, IDCANCEL)
                    self.assertEqual(run.wait(), 0)
                self.assertEqual(texts[INTRO_ID], introduction(named))
                self.assertEqual(texts[FOLDER_ID], OUT)
                self.assertEqual(texts[STATUS_ID], "")
                self.assertEqual(run.boxes, [])

    def test_unzip_reports_the_count_and_close_ends(self):
        case = self.case_folder("unzip")
        image = self.sample_image(case)
        with StubRun(image, trace_window_texts=True) as run:
            title = self.start_unzip(image)
            status = self.finish_unzip(run, title, len(SAMPLE_ENTRIES))
        self.assertEqual(status, succeeded(len(SAMPLE_ENTRIES)))
        self.assertEqual(run.boxes, [succeeded(len(SAMPLE_ENTRIES))])
        self.assert_unzipped_into(case / OUT)
        # A run this short ends before the meter's timer fires.
        self.assertEqual(run.times_meter_shown(), 0)


# --- runs in progress: the abort question and the meter ---------------------------

BIG_FIRST = 30 << 20


def big_entries():
    """Stored, so that the image is large and a run takes a while."""
    return [
        ("first.txt", b"first\n", zipfile.ZIP_STORED),
        ("big1.bin", random.Random(31).randbytes(BIG_FIRST), zipfile.ZIP_STORED),
        ("mid.txt", b"middle\n", zipfile.ZIP_STORED),
        ("big2.bin", random.Random(32).randbytes(10 << 20), zipfile.ZIP_STORED),
    ]


def zero_entries():
    """Deflated zeros: a small image whose run writes much, so that it lasts
    well beyond the meter's half-second timer even on a fast machine."""
    return [
        ("first.txt", b"first\n", zipfile.ZIP_DEFLATED),
        ("zeros.bin", bytes(400 << 20), zipfile.ZIP_DEFLATED),
        ("last.txt", b"last\n", zipfile.ZIP_DEFLATED),
    ]


# The end-record offset from which the main dialog shows the meter at once.
METER_AT_ONCE = read_constants(REPO_DIR / "stub" / "ui" / "main_dialog.cc")["kLargeArchiveEnd"]


def existing_targets(case, *names):
    for name in names:
        write_file(case / OUT / name, b"older\n")


class RunsInProgress(StubTest):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.big_image = cls.image_of("big", big_entries())
        cls.big_files = file_entry_count(cls.work / "big.zip")
        unzip_extract(cls.work / "big.zip", cls.work / "unzipped")
        cls.big_unzipped = tree_snapshot(cls.work / "unzipped")
        cls.zero_image = cls.image_of("zeros", zero_entries())
        cls.zero_files = file_entry_count(cls.work / "zeros.zip")

    @classmethod
    def image_of(cls, name, entries):
        archive = write_zip(cls.work / f"{name}.zip", entries)
        return make_stub(archive, cls.work / f"{name}.exe", "--default-folder", OUT)

    def ask_to_abort(self, image):
        """Starts the run from the dialog and clicks the dialog while the
        first big file is being written; returns the title once the abort
        question is up."""
        title = self.start_unzip(image)
        wait_for_path(image.parent / OUT / "big1.bin")
        dialog = window_rect(title)
        click(dialog.x + dialog.width // 10, dialog.y + dialog.height // 5)  # the introduction
        self.assertEqual(wait_for_box(ABORT_QUESTION).buttons, [IDYES, IDNO])
        return title

    def test_no_to_the_abort_question_lets_the_run_finish(self):
        image = place(self.big_image, self.case_folder("abort no"))
        with StubRun(image) as run:
            title = self.ask_to_abort(image)
            press(BOX_CAPTION, IDNO)
            status = self.finish_unzip(run, title, self.big_files)
        self.assertEqual(status, succeeded(self.big_files))
        self.assertEqual(run.boxes, [ABORT_QUESTION, succeeded(self.big_files)])
        self.assertEqual(tree_snapshot(image.parent / OUT), self.big_unzipped)

    def test_yes_to_the_abort_question_ends_the_run(self):
        image = place(self.big_image, self.case_folder("abort yes"))
        with StubRun(image, trace_window_texts=True) as run:
            self.ask_to_abort(image)
            press(BOX_CAPTION, IDYES)
            self.assertEqual(run.wait(), 1)  # the dialog closes by itself: a cancel
        self.assertEqual(run.boxes, [ABORT_QUESTION])
        self.assertIn(ABORTED, run.window_texts)
        extracted = tree_snapshot(image.parent / OUT)
        self.assertEqual(extracted["first.txt"], self.big_unzipped["first.txt"])
        self.assertNotIn("big2.bin", extracted)

    def meter_at_questions(self, image, first, second, files):
        """Runs the image with FIRST and SECOND already in place, so that
        the run stops at their overwrite questions; the meter's row of
        pixels at each question (answered Yes)."""
        existing_targets(image.parent, first, second)
        rows = []
        with StubRun(image) as run:
            title = self.start_unzip(image)
            for name in (first, second):
                wait_for_box(overwrite_question(name))
                rows.append(meter_on_screen(title))
                press(BOX_CAPTION, IDYES)
            self.finish_unzip(run, title, files)
        return rows

    def test_meter_of_a_large_image_shows_at_once_and_splits_at_the_position(self):
        image = place(self.big_image, self.case_folder("meter at once"))
        self.assertGreaterEqual(config_word(image.read_bytes(), FIELD_END_RECORD), METER_AT_ONCE)
        at_start, midway = self.meter_at_questions(image, "first.txt", "mid.txt",
                                                   self.big_files)
        self.assertRegex(at_start, "^R+$")
        # Highlight on the left up to the share written, highlight text after it.
        self.assertRegex(midway, "^D+R+$")
        position = BIG_FIRST * 100 // config_word(image.read_bytes(), FIELD_TOTAL_SIZE)
        self.assertAlmostEqual(midway.count("D"), len(midway) * position // 100, delta=1)

    # what, total size written into the image, meter shown by the timer
    DELAYED = [
        ("little written at the timer", 0xFFFFFFFF, True),
        ("a third written before the timer", 2, False),
    ]

    def test_meter_of_a_small_image_waits_for_the_timer(self):
        self.assertLess(config_word(self.zero_image.read_bytes(), FIELD_END_RECORD),
                        METER_AT_ONCE)
        for what, total, shows in self.DELAYED:
            with self.subTest(what):
                case = self.case_folder(what)
                image = case / self.zero_image.name
                image.write_bytes(with_config_word(self.zero_image.read_bytes(),
                                                   FIELD_TOTAL_SIZE, total))
                at_start, at_end = self.meter_at_questions(image, "first.txt", "last.txt",
                                                           self.zero_files)
                self.assertEqual(at_start, "")
                if shows:
                    self.assertRegex(at_end, "^D*R+$")
                else:
                    self.assertEqual(at_end, "")


# --- the meter's painting, driven directly ------------------------------------------

class MeterPainting(WithSample):
    """The meter of an idle dialog, shown and set through messages, painted
    for ranges and positions a run does not reach."""

    METER_ID = CONTROL_IDS["kMeter"]
    SETRANGE, GETRANGE, SETPOS, GETPOS = range(0x400, 0x404)

    # what, range, position, range and position read back, percent painted
    # in the done colour
    CASES = [
        ("nothing done", 100, 0, 100, 0, 0),
        ("half done", 100, 50, 100, 50, 50),
        ("all done", 100, 100, 100, 100, 100),
        ("range 0", 0, 0, 0, 0, 0),
        ("position beyond the range", 10, 25, 10, 25, 100),
        ("range 0 with a position", 0, 30, 0, 30, 0),
        ("range above 16 bits", 65636, 50, 100, 50, 50),
        ("position above 16 bits", 100, 65561, 100, 25, 25),
        ("a quarter of a small range", 4, 1, 4, 1, 25),
    ]

    def test_split_follows_range_and_position(self):
        image = self.sample_image(self.case_folder("meter"))
        title = dialog_title(image)
        with StubRun(image) as run:
            self.assertTrue(wait_for_window(title, 30), f"no dialog {title!r}")
            self.assertEqual(meter_on_screen(title), "")
            show_control(title, self.METER_ID)
            pictures = []
            for what, to_range, to_position, *read_back, percent in self.CASES:
                send(title, self.METER_ID, self.SETRANGE, to_range)
                send(title, self.METER_ID, self.SETPOS, to_position)
                read = [send(title, self.METER_ID, self.GETRANGE),
                        send(title, self.METER_ID, self.GETPOS)]
                pictures.append((what, read, read_back, meter_on_screen(title), percent))
            press(title, IDCANCEL)
            self.assertEqual(run.wait(), 0)
        self.assertEqual(run.boxes, [])
        # Each case follows one with another picture, so a stale meter shows.
        width = len(pictures[0][3])
        self.assertGreater(width, 20, "no meter on the screen")
        for what, read, read_back, columns, percent in pictures:
            with self.subTest(what):
                self.assertEqual(read, read_back)
                self.assertEqual(len(columns), width, columns)
                if percent == 0:
                    self.assertRegex(columns, "^R+$")
                elif percent == 100:
                    self.assertRegex(columns, "^D+$")
                else:
                    self.assertRegex(columns, "^D+R+$")
                    self.assertAlmostEqual(columns.count("D"), width * percent // 100,
                                           delta=2)


if __name__ == "__main__":
    unittest.main()
