"""The real stub under Wine: the file named by mksfx --open is opened after a
successful run, through its association, by its full path below the
destination folder, and only when the run wrote it; the About box shows the
publisher's text."""

import re
import shutil
import unittest

from sfxtest import BIN_DIR, make_stub, write_file, write_zip
from wine_driver import (ABOUT, CLOSE, CONTROL_IDS, FOLDER_FIELD, IDNO, IDOK, SCREENSHOTS, StubRun,
                         UNZIP, WINDOW_SECONDS, WineStubCase, answer_box, dialog_texts,
                         dialog_title, grab, press, press_later, send, set_text, succeeded,
                         wait_for, wait_for_file, wait_for_window, window_rect, windows_path,
                         wine_command)

RUN_AFTER_BOX, RUN_AFTER_TEXT = CONTROL_IDS["kRunAfterBox"], CONTROL_IDS["kRunAfterText"]
BM_GETCHECK, BM_SETCHECK = 0xF0, 0xF1
LABEL = "When &done unzipping open: "


def record_of(program):
    """Where recorder.exe, copied to PROGRAM, writes its command line."""
    return program.with_name(program.name + ".cmdline")


class OpenAfterUnzip(WineStubCase):
    """A copy of recorder.exe is the prefix's handler of .txt files; it
    records the verb the registry gave it and the file."""

    ASSOCIATIONS = [("HKCR\\.txt", "tarvextest.txtfile"),
                    ("HKCR\\tarvextest.txtfile\\shell\\open\\command", "open")]

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.handler = cls.work / "handler.exe"
        shutil.copy(BIN_DIR / "recorder.exe", cls.handler)
        cls.old_txt = wine_command("reg", "query", "HKCR\\.txt", "/ve").stdout
        for key, value in cls.ASSOCIATIONS:
            if key.endswith("command"):
                value = f'"{windows_path(cls.handler)}" {value} "%1"'
            wine_command("reg", "add", key, "/ve", "/d", value, "/f")

    @classmethod
    def tearDownClass(cls):
        wine_command("reg", "delete", "HKCR\\tarvextest.txtfile", "/f")
        old = cls.old_txt.split("REG_SZ", 1)
        if len(old) == 2:
            wine_command("reg", "add", "HKCR\\.txt", "/ve", "/d", old[1].strip(), "/f")
        super().tearDownClass()

    def setUp(self):
        record_of(self.handler).unlink(missing_ok=True)

    def handled(self, started=True):
        """The handler's record: 'VERB "FILE"', or None when it did not run
        (STARTED: it is waited for, else only looked for; the program that
        starts it has ended by then)."""
        record = record_of(self.handler)
        text = wait_for_file(record) if started or record.exists() else None
        return text.split(" ", 1)[1] if text else None

    def make(self, case, entries, *options):
        return make_stub(write_zip(case / "archive.zip", entries), case / "out.exe",
                         *options)

    def run_dialog(self, exe, dest, tick=True, about=False):
        """Opens the dialog, reads box 111 and static 103, unticks the box
        unless TICK, presses Unzip and answers the success box. Returns
        (label, checked, long text) as first shown and the run."""
        title = dialog_title(exe)
        with StubRun(exe) as stub_run:
            wait_for_window(title, WINDOW_SECONDS)
            wait_for(title, stub_run)
            texts = dialog_texts(title)
            checked = send(title, RUN_AFTER_BOX, BM_GETCHECK)
            if about:
                clicker = press_later(title, ABOUT)
                about_text = answer_box(IDOK, stub_run)
                clicker.wait()
            SCREENSHOTS.mkdir(parents=True, exist_ok=True)
            picture = grab(window_rect(title))
            (SCREENSHOTS / f"open-after-{exe.parent.name}.ppm").write_bytes(
                b"P6 %d %d 255\n" % (picture.width, picture.height) + picture.pixels)
            if not tick:
                send(title, RUN_AFTER_BOX, BM_SETCHECK, 0)
            set_text(title, FOLDER_FIELD, windows_path(dest))
            clicker = press_later(title, UNZIP)
            done = answer_box(IDOK, stub_run)
            clicker.wait()
            self.assertEqual(done, succeeded(1))
            if not tick:  # nothing to open: the dialog stays
                wait_for(title, stub_run)
                press(title, CLOSE)
            exit_code = self.finish(stub_run)
        shown = (texts[RUN_AFTER_BOX], checked, texts[RUN_AFTER_TEXT])
        return (shown, exit_code, about_text) if about else (shown, exit_code)

    def test_the_ticked_box_opens_the_document_it_names(self):
        case = self.case_folder("readme")
        exe = self.make(case, [("readme.txt", b"read me\n")], "--open", "readme.txt",
                        "--about", "Demo 1.0 by Example Ltd.")
        shown, code, about = self.run_dialog(exe, case / "dest", about=True)
        self.assertEqual(shown, (LABEL + "readme.txt", 1, ""))
        self.assertTrue(about.endswith("\n\nDemo 1.0 by Example Ltd."), about)
        self.assertEqual(code, 0)
        self.assertEqual(self.handled(),
                         f'open "{windows_path(case / "dest" / "readme.txt")}"')

    def test_an_unticked_box_opens_nothing(self):
        case = self.case_folder("unticked")
        exe = self.make(case, [("readme.txt", b"read me\n")], "--open", "readme.txt")
        shown, code = self.run_dialog(exe, case / "dest", tick=False)
        self.assertEqual(shown[1], 1)
        self.assertEqual(code, 0)
        self.assertIsNone(self.handled(started=False))

    def test_a_long_command_is_shown_below_the_box(self):
        case = self.case_folder("long")
        name = "documents/a rather long name for the notes to read first.txt"
        exe = self.make(case, [(name, b"notes\n")], "--open", name)
        shown, code = self.run_dialog(exe, case / "dest")
        self.assertEqual(shown, (LABEL, 1, name))
        self.assertEqual(self.handled(), 'open "%s"' % windows_path(
            case / "dest" / "documents" / "a rather long name for the notes to read first.txt"))

    def test_only_the_setup_program_the_run_wrote_is_started(self):
        # Wine starts a program itself whatever the verb: its trace shows the
        # verb the program asked for. The run writes into a folder named
        # beyond ASCII: the shell gets its path whole, through the wide call.
        recorder = (BIN_DIR / "recorder.exe").read_bytes()
        for what, declined in [("written", False), ("declined", True)]:
            with self.subTest(what):
                record_of(self.handler).unlink(missing_ok=True)
                case = self.case_folder("setup " + what)
                exe = self.make(case, [("setup.exe", recorder)], "--open", "setup.exe",
                                "--open-args", "/quiet", "--install-verb")
                caller = case / "caller"
                dest = case / ("dest" if declined else "d\u00ebst")
                planted = [case / "setup.exe", caller / "setup.exe"]
                if declined:
                    planted.append(dest / "setup.exe")
                for path in planted:
                    write_file(path, recorder)
                with StubRun(exe, "/auto", windows_path(dest), cwd=caller,
                             trace_shell=True) as stub_run:
                    if declined:
                        answer_box(IDNO, stub_run)
                        text = answer_box(IDOK, stub_run)
                        self.assertEqual(text, "Error 2 running command setup.exe")
                    code = self.finish(stub_run)
                self.assertEqual(code, 9 if declined else 0)
                target = windows_path(dest / "setup.exe")
                starts = re.findall(r":trace:exec:SHELL_execute .*? verb=(.*?) file=(.*?) "
                                    r"parm=(.*?) dir=", stub_run.trace)
                # The trace escapes '\\' and writes the letter beyond ASCII
                # as an escape of its own.
                before, _, after = target.replace("\\", "\\\\").partition("\u00eb")
                self.assertEqual(len(starts), 0 if declined else 1, starts)
                if not declined:
                    verb, file, parameters = starts[0]
                    self.assertEqual((verb, parameters), ('L"Install"', 'L"/quiet"'))
                    self.assertTrue(file.startswith('L"' + before), file)
                    self.assertTrue(file.endswith(after + '"'), file)
                    self.assertIn("00eb", file)
                    # The recorder writes its command line in code page 1252.
                    line = f'"{target}" /quiet'.encode("cp1252").decode(errors="replace")
                    self.assertEqual(wait_for_file(record_of(dest / "setup.exe")), line)
                started = [p for p in planted if record_of(p).exists()]
                self.assertEqual(started, [])


if __name__ == "__main__":
    unittest.main()
