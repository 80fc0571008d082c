"""The real stub under Wine, driven like a user would: started unattended or
with its dialog, its boxes answered through boxbot, and the texts it showed
read back from Wine's trace channels."""

import os
import re
import signal
import subprocess
import time
import zipfile
from pathlib import Path

import wine_box
from sfxtest import BIN_DIR, REPO_DIR, ScratchFolderTest, run, wine_seconds
from wine_box import WINE_RUN, press, wait_for_window, window_controls, windows_path

MAIN_DIALOG = "Tarvex Self-Extractor - *"
BOX = "Tarvex Self-Extractor"
PASSWORD_DIALOG = "Tarvex Self-Extractor - Password"
FOLDER_BROWSER = "Browse for Folder"  # Wine's caption for SHBrowseForFolder

# Control ids of the main dialog and the password dialog.
UNZIP, CLOSE = 1, 2
HELP, FOLDER_FIELD, STATUS_LINE = 104, 106, 109
ABOUT, RUN_ARCHIVER, BROWSE = 112, 113, 115
PASSWORD_FIELD = 402

FIXED_DATE = (2021, 7, 15, 14, 34, 56)
# Waits for windows and processes: generous, since a loaded machine runs
# Wine slowly; a passing test never waits them out.
WINDOW_SECONDS = wine_seconds(30)
EXIT_SECONDS = wine_seconds(60)

# Wine cuts long texts in traces, ending them with "..." after the quote.
_TRACE = re.compile(r'trace:(msgbox:MSGBOX_OnInit|win:set_window_text) L"(.*)"(?:\.\.\.)?$')
_TRACE_ESCAPES = {"\\": "\\", "n": "\n", "r": "\r", "t": "\t", '"': '"'}


def wine_prefix():
    """The Unix folder of the prefix that scripts/wine-env.sh uses, made
    ready (created and running) first."""
    wait_for_window("no window has this caption", 0)
    return Path(os.environ.get("SFX_WINEPREFIX", REPO_DIR / "build" / "wineprefix"))


def make_stub(archive, out, *options):
    """A self-extracting file made by mksfx with the given options."""
    run([str(BIN_DIR / "mksfx"), *options, "-o", str(out), str(archive)])
    return out


def write_raw_archive(path, entries):
    """A ZIP file of (name, data) entries whose names are stored exactly as
    given (Info-ZIP would clean up unsafe ones); names ending in '/' are
    folder entries."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as zf:
        for name, data in entries:
            zf.writestr(zipfile.ZipInfo(name, FIXED_DATE), data)
    return path


def wine_command(*args):
    """Runs a Windows program (reg, cmd...) under the prefix; its result."""
    return run([str(WINE_RUN), *map(str, args)], check=False)


def _unescape_trace(text):
    return re.sub(r"\\(.)", lambda m: _TRACE_ESCAPES.get(m.group(1), m.group(0)), text)


class StubRun:
    """One run of a self-extracting file under Wine, as a context manager:
    leaving it ends whatever of the run is still alive, by process id.

    After wait(): exit_code, boxes (the text of every message box shown) and
    window_texts (every text set on any window, with trace_window_texts;
    the status line's texts are among them)."""

    def __init__(self, exe, *args, environment=None, trace_window_texts=False):
        self.exe = Path(exe)
        self.args = [str(a) for a in args]
        self.environment = environment
        self.channels = "-all,+msgbox" + (",+win" if trace_window_texts else "")
        self.process = None
        self.exit_code = None
        self.boxes = []
        self.window_texts = []

    def _command(self):
        # By its Windows path, which is then also the process's first argument.
        program = windows_path(self.exe)
        if self.environment is None:
            return [program, *self.args]
        # Wine sets TMP and TEMP from the prefix's registry at every start
        # from Unix; a Windows parent passes its own environment on instead.
        sets = "".join(f"set {name}={value or ''}&& "
                       for name, value in self.environment.items())
        return ["cmd", "/c", sets + " ".join([program, *self.args])]

    def __enter__(self):
        env = dict(os.environ, WINEDEBUG=self.channels)
        self.process = subprocess.Popen(
            [str(WINE_RUN), *self._command()], env=env, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, text=True, errors="replace")
        return self

    def ended(self):
        return self.process.poll() is not None

    def wait(self, seconds=EXIT_SECONDS):
        """Waits for the program to end; its exit code."""
        _, err = self.process.communicate(timeout=seconds)
        self.exit_code = self.process.returncode
        for line in err.splitlines():
            match = _TRACE.search(line)
            if match:
                texts = self.boxes if match.group(1).startswith("msgbox") else self.window_texts
                texts.append(_unescape_trace(match.group(2)))
        return self.exit_code

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self._kill_stub_processes()
            self.process.send_signal(signal.SIGTERM)
        try:
            self.process.communicate(timeout=EXIT_SECONDS)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.communicate()
        return False

    def _kill_stub_processes(self):
        # Started through cmd the stub is no child of ours: it is found by
        # its first argument, its Windows path.
        program = windows_path(self.exe).encode()
        for cmdline in Path("/proc").glob("[0-9]*/cmdline"):
            try:
                if cmdline.read_bytes().split(b"\0")[0] == program:
                    os.kill(int(cmdline.parent.name), signal.SIGKILL)
            except (OSError, ValueError):
                pass


# --- the dialogs ---------------------------------------------------------------

def wait_for(caption, stub_run):
    """Waits for the window; fails at once when STUB_RUN has ended."""
    deadline = time.monotonic() + WINDOW_SECONDS
    while not wait_for_window(caption, 1):
        if stub_run.ended():
            raise AssertionError(f"the program ended without showing {caption!r}")
        if time.monotonic() > deadline:
            raise AssertionError(f"no window {caption!r} appeared")


def control_text(caption, control_id):
    for control in window_controls(caption):
        if control.id == control_id:
            return control.text
    raise AssertionError(f"window {caption!r} has no control {control_id}")


def set_text(caption, control_id, text):
    wine_box._boxbot_checked("settext", caption, control_id, text)


def answer_box(button, stub_run):
    """Waits for the program's message box, presses BUTTON; the box's text."""
    wait_for(BOX, stub_run)
    text = wine_box.message_text(BOX)
    press(BOX, button)
    return text


def enter_password(password, stub_run):
    wait_for(PASSWORD_DIALOG, stub_run)
    set_text(PASSWORD_DIALOG, PASSWORD_FIELD, password)
    press(PASSWORD_DIALOG, wine_box.IDOK)


def main_dialog_open():
    return wait_for_window(MAIN_DIALOG, 0)


class WineStubCase(ScratchFolderTest):
    """A scratch folder for the test class and the prefix's Unix folder."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.prefix = wine_prefix()
        cls.drive_c = cls.prefix / "drive_c"

    def stub_for(self, case, entries, *options):
        """A self-extracting file in CASE of the (name, data) entries."""
        archive = write_raw_archive(case / "archive.zip", entries)
        return make_stub(archive, case / "out.exe", *options)

    def finish(self, stub_run):
        """Waits for the program to end; a box still open is named."""
        try:
            return stub_run.wait()
        except Exception:
            open_box = wine_box.message_text(BOX) if wait_for_window(BOX, 0) else None
            raise AssertionError(f"the program did not end; open box: {open_box!r}")


# The registry key that names the archiver's open command.
ARCHIVER_KEY = "HKCR\\tarvex"
ARCHIVER_COMMAND_KEY = ARCHIVER_KEY + "\\shell\\open\\command"


def forget_archiver():
    wine_command("reg", "delete", ARCHIVER_KEY, "/f")


def wait_for_file(path, seconds=30):
    """PATH's contents once it exists, None when it did not appear."""
    deadline = time.monotonic() + wine_seconds(seconds)
    while not path.exists() and time.monotonic() < deadline:
        time.sleep(0.2)
    return path.read_bytes().decode(errors="replace") if path.exists() else None


DRIVES_KEY = r"HKLM\Software\Wine\Drives"


class FloppyDriveTest(ScratchFolderTest):
    """Tests that put disks into drive A: (a folder each, its label in
    .windows-label) with the floppy.exe helper, and leave the prefix's drive
    as they found it."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.drive_tool = BIN_DIR / "floppy.exe"
        cls.link = wine_prefix() / "dosdevices" / "a:"
        cls.old_target = os.readlink(cls.link) if os.path.islink(cls.link) else None
        cls.had_type = wine_command("reg", "query", DRIVES_KEY, "/v", "a:").returncode == 0

    @classmethod
    def tearDownClass(cls):
        try:
            if hasattr(cls, "link"):
                cls.point_drive(None)
                if not cls.had_type:
                    wine_command("reg", "delete", DRIVES_KEY, "/v", "a:", "/f")
                if cls.old_target is not None:
                    os.symlink(cls.old_target, cls.link)
        finally:
            super().tearDownClass()

    @classmethod
    def point_drive(cls, folder):
        """Puts the disk FOLDER into drive A:; None empties the drive."""
        if folder:
            run([str(WINE_RUN), str(cls.drive_tool), "a", str(folder)])
        else:
            # Wine may report a removal that it made as a failure.
            run([str(WINE_RUN), str(cls.drive_tool), "a"], check=False)
            if os.path.lexists(cls.link):
                raise AssertionError("drive A: is still defined")
