"""The real stub under Wine, driven the way a user would: Windows programs run
under the project's prefix (scripts/wine-run.sh), started unattended or
with the dialog, their windows read and answered through boxbot.exe, the
texts they showed read back from Wine's trace, the prefix's registry and
drive A:, and the Xvfb screen (pictures of the dialog, mouse clicks)."""

import atexit
import fcntl
import os
import re
import select
import signal
import subprocess
import tempfile
import time
from collections import namedtuple
from pathlib import Path

from sfxtest import (BIN_DIR, REPO_DIR, WINDOWS_TIME_ZONE, ScratchFolderTest, after_each_case,
                     make_stub, read_constants, run, use_time_zone, write_zip)

# Every module that runs Windows programs works in the fixed offset
# (sfxtest's note on time zones).
use_time_zone(WINDOWS_TIME_ZONE)

WINE_RUN = REPO_DIR / "scripts" / "wine-run.sh"
WINE_STOP = REPO_DIR / "scripts" / "wine-stop.sh"


def prefix_folder():
    """The Unix folder of the prefix that scripts/wine-env.sh uses: the one
    SFX_WINEPREFIX names, else the one of the slot ctest gave this module
    (CTEST_RESOURCE_GROUP_0_WINE="id:a,slots:1"), else the project's."""
    if os.environ.get("SFX_WINEPREFIX"):
        return Path(os.environ["SFX_WINEPREFIX"])
    slot = re.match(r"id:([a-z0-9]+),", os.environ.get("CTEST_RESOURCE_GROUP_0_WINE", ""))
    return REPO_DIR / "build" / (f"wineprefix-{slot.group(1)}" if slot else "wineprefix")


# Held while this module uses its prefix: two modules on one prefix would
# answer each other's boxes (ctest not given the slots file runs
# them side by side on the same one).
_prefix_lock = None


def _under_wine(*args, stream=False):
    """The command line that runs a Windows program with ARGS under the
    module's prefix and display, which the first one starts; with STREAM
    its output comes as it writes it."""
    global _prefix_lock
    if _prefix_lock is None:
        prefix = prefix_folder()
        prefix.parent.mkdir(parents=True, exist_ok=True)
        _prefix_lock = open(f"{prefix}.module-lock", "w")
        fcntl.flock(_prefix_lock, fcntl.LOCK_EX)
    return [str(WINE_RUN), *(["--stream"] if stream else []), *map(str, args)]


def _stop_wine():
    """Ends the prefix's wineserver and Xvfb when this module's run started
    them. Under ctest the Wine modules share them (SFX_WINE_SHARED=1), and
    the wine_shutdown test ends them after the last."""
    if _prefix_lock is not None and os.environ.get("SFX_WINE_SHARED") != "1":
        subprocess.run([str(WINE_STOP)], check=False,
                       env=dict(os.environ, SFX_WINEPREFIX=str(prefix_folder())))


atexit.register(_stop_wine)

# Where the kernel runs no i386 code, Wine's 32-bit side runs under QEMU's
# user-mode emulator (scripts/install-deps.sh registers it): several times
# slower, so every wait for a Wine program is stretched by this factor.
WINE_SLOWDOWN = 8 if Path("/proc/sys/fs/binfmt_misc/tarvex-i386").exists() else 1


def wine_seconds(seconds):
    """A wait for a Wine program of SECONDS on a machine that runs i386 code."""
    return seconds * WINE_SLOWDOWN


# Waits for windows and processes: generous, since a loaded machine runs
# Wine slowly; a passing test never waits them out.
WINDOW_SECONDS = wine_seconds(30)

BOX_CAPTION = "Tarvex Self-Extractor"
MAIN_DIALOG = BOX_CAPTION + " - *"
PASSWORD_DIALOG = BOX_CAPTION + " - Password"
FOLDER_BROWSER = "Browse for Folder"  # Wine's caption for SHBrowseForFolder


def dialog_title(image):
    return f"{BOX_CAPTION} - {image.name}"


CONTROL_IDS_HEADER = REPO_DIR / "stub" / "resources" / "control_ids.h"


# Control ids of the main dialog and the password dialog; Unzip and Close
# are the system's IDOK and IDCANCEL.
CONTROL_IDS = read_constants(CONTROL_IDS_HEADER)
UNZIP, CLOSE = 1, 2
HELP, FOLDER_FIELD, STATUS_LINE = (CONTROL_IDS[name] for name in
                                   ("kHelpButton", "kFolderField", "kStatusLine"))
ABOUT, RUN_ARCHIVER, BROWSE = (CONTROL_IDS[name] for name in
                               ("kAboutButton", "kArchiverButton", "kBrowseButton"))
PASSWORD_FIELD = CONTROL_IDS["kPasswordField"]

# Button ids of message boxes, and the id of a message box's text.
IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO = range(1, 8)
MESSAGE_TEXT_ID = 0xFFFF


def windows_path(path):
    """The name under which Wine's drive Z: shows a Unix path."""
    return "Z:" + str(path).replace("/", "\\")


def wine_prefix():
    """prefix_folder(), made ready (created and running) first."""
    wait_for_window("no window has this caption", 0)
    return prefix_folder()


def wine_command(*args):
    """Runs a Windows program (reg, cmd...) under the prefix; its result."""
    return run(_under_wine(*args), check=False)


# --- boxbot: windows read and answered -------------------------------------------
# A CAPTION ending in '*' matches every caption that begins with the rest.

# One line of "boxbot text": id None is the window itself.
Control = namedtuple("Control", "id class_name text")

_BOXBOT_ESCAPES = {"\\": "\\", "t": "\t", "r": "\r", "n": "\n"}


def _unescape_boxbot(text):
    out = []
    chars = iter(text)
    for c in chars:
        out.append(_BOXBOT_ESCAPES.get(next(chars, ""), "") if c == "\\" else c)
    return "".join(out)


def _parse_control(line):
    control_id, class_name, text = line.split("\t", 2)
    return Control(None if control_id == "-" else int(control_id), class_name,
                   _unescape_boxbot(text))


def _boxbot_command(*args):
    return _under_wine(BIN_DIR / "boxbot.exe", *args)


_BOXBOT_ESCAPING = {c: "\\" + letter for letter, c in _BOXBOT_ESCAPES.items()}


def _escape_word(word):
    return "".join(_BOXBOT_ESCAPING.get(c, c) for c in str(word))


class _BoxbotServer:
    """One "boxbot serve" process for the module's commands, started with
    the first and again after it has died (a prefix shut down, a command
    timed out)."""

    def __init__(self):
        self.process = None
        self.errors = None  # its standard error, a file it shares with us
        self.errors_read = 0
        self.pending = b""

    def _start(self):
        self.errors = tempfile.TemporaryFile()
        self.errors_read = 0
        self.pending = b""
        self.process = subprocess.Popen(_under_wine(BIN_DIR / "boxbot.exe", "serve",
                                                    stream=True),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.errors)

    def _new_errors(self):
        # The server flushes its errors before it answers. pread leaves the
        # file's position, which the server writes at, where it is.
        new = os.pread(self.errors.fileno(), 1 << 20, self.errors_read)
        self.errors_read += len(new)
        return new.decode(errors="replace").strip()

    def stop(self):
        if self.process is not None:
            self.process.kill()
            self.process.wait()
            self.process = None

    def _read_line(self, deadline):
        """The next line of the server's answer, without its end; None when
        none came before DEADLINE."""
        fd = self.process.stdout.fileno()
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                return None
            chunk = os.read(fd, 65536)
            if not chunk:
                errors = self._new_errors()
                self.stop()
                raise AssertionError(f"boxbot ended: {errors}")
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode(errors="replace").rstrip("\r")

    def call(self, args, timeout):
        """The command's result as a CompletedProcess; TimeoutExpired when
        no answer came within TIMEOUT seconds."""
        if self.process is None or self.process.poll() is not None:
            self._start()
        self.process.stdin.write(("\t".join(map(_escape_word, args)) + "\n").encode())
        self.process.stdin.flush()
        deadline = time.monotonic() + timeout
        lines = []
        while True:
            line = self._read_line(deadline)
            if line is None:
                self.stop()
                raise subprocess.TimeoutExpired(["boxbot", *map(str, args)], timeout)
            if line.startswith("\x1e"):
                return subprocess.CompletedProcess(
                    args, int(line[1:]), "".join(f"{text}\n" for text in lines),
                    self._new_errors())
            lines.append(line)


_boxbot_server = _BoxbotServer()
atexit.register(_boxbot_server.stop)


def _boxbot(*args, timeout=60):
    return _boxbot_server.call(args, wine_seconds(timeout))


def boxbot(*args):
    """Runs one boxbot command; its output. A failure fails the test."""
    result = _boxbot(*args)
    if result.returncode != 0:
        raise AssertionError(f"boxbot {' '.join(map(str, args))}: "
                             f"exit {result.returncode}: {result.stderr.strip()}")
    return result.stdout


def wait_for_window(caption, seconds=10):
    """True once a visible top-level window with that caption exists, False
    when none appeared within SECONDS."""
    return _boxbot("wait", caption, wine_seconds(seconds),
                   timeout=seconds + 60).returncode == 0


def window_controls(caption):
    """The window (id None) and its child controls with their texts."""
    return [_parse_control(line) for line in boxbot("text", caption).splitlines()]


def dialog_texts(caption):
    """Control id -> text of a dialog; the key None holds its title."""
    return {c.id: c.text for c in window_controls(caption)}


def control_text(caption, control_id):
    texts = dialog_texts(caption)
    if control_id not in texts:
        raise AssertionError(f"window {caption!r} has no control {control_id}")
    return texts[control_id]


def press(caption, button_id):
    boxbot("press", caption, button_id)


def press_later(caption, button_id):
    """Presses a button from a second program and does not wait for the
    click to be handled (Unzip returns only when its run ends); returns
    that program's Popen."""
    return subprocess.Popen(_boxbot_command("press", caption, button_id),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def close(caption):
    boxbot("close", caption)


def set_text(caption, control_id, text):
    boxbot("settext", caption, control_id, text)


def show_control(caption, control_id):
    """Shows a control of the window (ShowWindow with SW_SHOW)."""
    boxbot("show", caption, control_id)


def send(caption, control_id, message, wparam=0):
    """Sends MESSAGE with WPARAM (lParam 0) to a control of the window;
    returns the result."""
    return int(boxbot("send", caption, control_id, message, wparam))


Box = namedtuple("Box", "text buttons")


def read_box(caption=BOX_CAPTION):
    """The text and the button ids of the message box with that caption."""
    controls = window_controls(caption)
    text = next((c.text for c in controls if c.id == MESSAGE_TEXT_ID), None)
    buttons = sorted(c.id for c in controls if c.class_name == "Button")
    return Box(text, buttons)


def message_text(caption=BOX_CAPTION):
    """The text of the message box with that caption."""
    text = read_box(caption).text
    if text is None:
        raise AssertionError(f"window {caption!r} has no message text")
    return text


def wait_for_box(text=None, caption=BOX_CAPTION, seconds=30):
    """The message box with that caption once it is up and, when TEXT is
    given, shows TEXT (the box before it may still be closing)."""
    deadline = time.monotonic() + wine_seconds(seconds)
    box = None
    while time.monotonic() < deadline:
        if wait_for_window(caption, 1):
            try:
                box = read_box(caption)
            except AssertionError:  # gone between the two calls
                continue
            if text is None or box.text == text:
                return box
        time.sleep(0.2)
    raise AssertionError(f"no box {caption!r} with {text!r} (last seen: {box})")


# --- Wine's trace ------------------------------------------------------------------
# Wine writes a traced text as L"..." with \n, \r, \t, \" and \\ escaped and
# every other character outside printable ASCII as a backslash and four hex
# digits; it cuts a long text, ending it with "..." after the quote.

_TRACED_TEXT = r' L"((?:[^"\\]|\\.)*)"'
_TRACE_ESCAPE = re.compile(r"\\([0-9a-fA-F]{4}|.)")
_TRACE_ESCAPES = {"n": "\n", "r": "\r", "t": "\t"}


def unescape_trace(text):
    """The text that Wine's trace shows as TEXT (between the quotes)."""
    def char(match):
        code = match.group(1)
        return chr(int(code, 16)) if len(code) == 4 else _TRACE_ESCAPES.get(code, code)
    return _TRACE_ESCAPE.sub(char, text)


def traced_texts(trace, event):
    """The texts of every EVENT ("msgbox:MSGBOX_OnInit") in TRACE, in order."""
    return [unescape_trace(m.group(1))
            for m in re.finditer("trace:" + event + _TRACED_TEXT, trace)]


# --- runs --------------------------------------------------------------------------

# The runs of the current test case that have ended, for its failure report.
_ended_runs = []


def _report_traces(failed):
    """After a failed case: each program run's command line, exit code and
    Wine's trace, so that the failure can be read without running it again."""
    runs = list(_ended_runs)
    _ended_runs.clear()
    if not failed or not runs:
        return None
    return "the programs it ran, with Wine's trace:\n" + "\n".join(
        f"--- {run.program} {' '.join(run.args)}: exit {run.exit_code}\n"
        f"{run.trace or '(Wine traced nothing)'}" for run in runs)


after_each_case(_report_traces)

class StubRun:
    """One run of a Windows program under Wine, as a context manager:
    leaving it ends whatever of the run is still alive, by process id.
    PROGRAM is a Unix path or a Windows path (a str such as "A:\\SETUP.EXE").

    After wait(): exit_code, trace (Wine's trace output), boxes (the text of
    every message box shown) and window_texts (every text set on any window,
    with trace_window_texts; the status line's texts are among them).

    LOCALE (such as "ja_JP.UTF-8") is the Unix locale the program runs in,
    from which Wine takes its ANSI code page (932 for Japanese). TRACE_SHELL
    adds the shell's traces of what it starts; CWD is the caller's current
    folder."""

    def __init__(self, program, *args, environment=None, trace_window_texts=False,
                 locale=None, trace_shell=False, cwd=None):
        self.program = program if isinstance(program, str) else windows_path(program)
        self.args = [str(a) for a in args]
        self.environment = environment
        self.locale = locale
        self.cwd = cwd
        self.channels = ("-all,+msgbox" + (",+win" if trace_window_texts else "") +
                         (",+exec" if trace_shell else ""))
        self.process = None
        self.exit_code = None
        self.trace = None
        self.boxes = []
        self.window_texts = []

    def _command(self):
        # By its Windows path, which is then also the process's first argument.
        if self.environment is None:
            return [self.program, *self.args]
        # Wine sets TMP and TEMP from the prefix's registry at every start
        # from Unix; a Windows parent passes its own environment on instead.
        sets = "".join(f"set {name}={value or ''}&& "
                       for name, value in self.environment.items())
        return ["cmd", "/c", sets + " ".join([self.program, *self.args])]

    def __enter__(self):
        env = dict(os.environ, WINEDEBUG=self.channels)
        if self.locale:
            env.update(LANG=self.locale, LC_ALL=self.locale)
        self.process = subprocess.Popen(
            _under_wine(*self._command()), env=env, cwd=self.cwd, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, text=True, errors="replace")
        return self

    def ended(self):
        return self.process.poll() is not None

    def wait(self, seconds=60):
        """Waits for the program to end; its exit code."""
        _, self.trace = self.process.communicate(timeout=wine_seconds(seconds))
        self.exit_code = self.process.returncode
        self.boxes = traced_texts(self.trace, "msgbox:MSGBOX_OnInit")
        self.window_texts = traced_texts(self.trace, "win:set_window_text")
        return self.exit_code

    def times_meter_shown(self):
        """How often the meter was shown after it was created (needs
        trace_window_texts)."""
        created = re.search(r'WIN_CreateWindowEx "[^"]*" L"meter".*?'
                            r"created window (0x[0-9a-f]+)", self.trace, re.S)
        assert created, "no meter in the trace"
        shown = f"show_window hwnd={created.group(1)}, cmd=5,"
        return self.trace.count(shown, created.end())

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self._kill_stub_processes()
            self.process.send_signal(signal.SIGTERM)
        try:
            _, trace = self.process.communicate(timeout=wine_seconds(60))
        except subprocess.TimeoutExpired:
            self.process.kill()
            _, trace = self.process.communicate()
        if self.trace is None:
            self.trace = trace
            self.exit_code = self.process.returncode
        _ended_runs.append(self)
        return False

    def _kill_stub_processes(self):
        # Started through cmd the stub is no child of ours: it is found by
        # its first argument, its Windows path.
        program = self.program.encode()
        for cmdline in Path("/proc").glob("[0-9]*/cmdline"):
            try:
                if cmdline.read_bytes().split(b"\0")[0] == program:
                    os.kill(int(cmdline.parent.name), signal.SIGKILL)
            except (OSError, ValueError):
                pass


# --- the dialogs -------------------------------------------------------------------

def wait_for(caption, stub_run):
    """Waits for the window; fails at once when STUB_RUN has ended."""
    deadline = time.monotonic() + WINDOW_SECONDS
    while not wait_for_window(caption, 1):
        if stub_run.ended():
            raise AssertionError(f"the program ended without showing {caption!r}")
        if time.monotonic() > deadline:
            raise AssertionError(f"no window {caption!r} appeared")


def answer_box(button, stub_run):
    """Waits for the program's message box, presses BUTTON; the box's text."""
    wait_for(BOX_CAPTION, stub_run)
    text = message_text(BOX_CAPTION)
    press(BOX_CAPTION, button)
    return text


def enter_password(password, stub_run):
    wait_for(PASSWORD_DIALOG, stub_run)
    set_text(PASSWORD_DIALOG, PASSWORD_FIELD, password)
    press(PASSWORD_DIALOG, IDOK)


# The busy loop's question, and the status line after a run.
ABORT_QUESTION = "Abort unzip operation?"
ABORTED = "Unzip Aborted"


def succeeded(count):
    return f"{count} file(s) unzipped successfully"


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
        archive = write_zip(case / "archive.zip", entries)
        return make_stub(archive, case / "out.exe", *options)

    def finish(self, stub_run):
        """Waits for the program to end; a box still open is named."""
        try:
            return stub_run.wait()
        except Exception:
            open_box = message_text(BOX_CAPTION) if wait_for_window(BOX_CAPTION, 0) else None
            raise AssertionError(f"the program did not end; open box: {open_box!r}")

    def unattended(self, exe, dest, buttons=(), trace_window_texts=False, code=0):
        """Runs EXE /auto DEST (a Unix path, or a Windows one as text),
        answering its boxes with BUTTONS in turn, and checks that it ended
        with exit code CODE having shown those boxes only; the ended StubRun
        and the texts of the boxes answered."""
        folder = dest if isinstance(dest, str) else windows_path(dest)
        with StubRun(exe, "/auto", folder,
                     trace_window_texts=trace_window_texts) as stub_run:
            answered = [answer_box(button, stub_run) for button in buttons]
            self.finish(stub_run)
        self.assertEqual(stub_run.exit_code, code)
        self.assertEqual(len(stub_run.boxes), len(buttons), stub_run.boxes)
        return stub_run, answered

    def start_unzip(self, image):
        """Waits for the image's dialog and presses Unzip; returns the title."""
        title = dialog_title(image)
        self.assertTrue(wait_for_window(title, 30), f"no dialog {title!r}")
        self.addCleanup(press_later(title, IDOK).wait, 60)
        return title

    def finish_unzip(self, run, title, count):
        """Answers the success box of a run started with start_unzip, closes
        the dialog and returns the status line it showed."""
        wait_for_box(succeeded(count))
        press(BOX_CAPTION, IDOK)
        status = dialog_texts(title)[STATUS_LINE]
        press(title, IDCANCEL)
        self.assertEqual(run.wait(), 0)
        return status


# --- files the programs write --------------------------------------------------------

def wait_for_file(path, seconds=30):
    """PATH's contents once it exists, None when it did not appear."""
    deadline = time.monotonic() + wine_seconds(seconds)
    while not path.exists() and time.monotonic() < deadline:
        time.sleep(0.2)
    return path.read_bytes().decode(errors="replace") if path.exists() else None


def wait_for_path(path, seconds=60):
    """Waits for PATH to exist; fails when it did not appear."""
    deadline = time.monotonic() + wine_seconds(seconds)
    while not path.exists():
        if time.monotonic() > deadline:
            raise AssertionError(f"{path} did not appear")
        time.sleep(0.02)


# --- the registry and drive A: -------------------------------------------------------

# The registry key that names the archiver's open command.
ARCHIVER_KEY = "HKCR\\tarvex"
ARCHIVER_COMMAND_KEY = ARCHIVER_KEY + "\\shell\\open\\command"


def forget_archiver():
    wine_command("reg", "delete", ARCHIVER_KEY, "/f")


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
            run(_under_wine(cls.drive_tool, "a", folder))
        else:
            # Wine may report a removal that it made as a failure.
            run(_under_wine(cls.drive_tool, "a"), check=False)
            if os.path.lexists(cls.link):
                raise AssertionError("drive A: is still defined")


# --- the screen ----------------------------------------------------------------------

def _display():
    """The display wine-env.sh gives the prefix's programs."""
    if os.environ.get("DISPLAY"):
        return os.environ["DISPLAY"]
    with open(str(prefix_folder()) + ".xvfb") as state:
        return ":" + state.read().split()[1]


def _on_display(*args):
    env = dict(os.environ, DISPLAY=_display())
    return subprocess.run(args, env=env, capture_output=True, check=True).stdout


# Where tests keep pictures of the screen for people to look at.
SCREENSHOTS = REPO_DIR / "build" / "screenshots"


def screenshot(path):
    """The whole screen into the image file PATH."""
    _on_display("import", "-window", "root", str(path))


Rect = namedtuple("Rect", "x y width height")


def window_rect(title):
    """Where the top-level window with exactly that title lies on the screen."""
    for window in _on_display("xdotool", "search", "--name", title).split():
        if _on_display("xdotool", "getwindowname", window).decode().strip() == title:
            shell = _on_display("xdotool", "getwindowgeometry", "--shell", window).decode()
            values = dict(line.split("=") for line in shell.split())
            return Rect(*(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")))
    raise AssertionError(f"no X window {title!r}")


def click(x, y):
    _on_display("xdotool", "mousemove", str(x), str(y), "click", "1")


Picture = namedtuple("Picture", "width height pixels")  # pixels: RGB rows


def grab(rect):
    geometry = f"{rect.width}x{rect.height}+{rect.x}+{rect.y}"
    ppm = _on_display("import", "-window", "root", "-crop", geometry, "+repage",
                      "-depth", "8", "ppm:-")
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
    return Picture(int(header.group(1)), int(header.group(2)), ppm[header.end():])


def system_colour(name):
    """An RGB system colour of the prefix (Control Panel\\Colors)."""
    with open(prefix_folder() / "user.reg", encoding="latin-1") as reg:
        section = reg.read().split("[Control Panel\\\\Colors]", 1)[1].split("\n[", 1)[0]
    value = re.search(rf'^"{name}"="(\d+) (\d+) (\d+)"', section, re.M)
    return tuple(map(int, value.groups()))


def _colour_at(picture, x, y):
    at = 3 * (y * picture.width + x)
    return tuple(picture.pixels[at:at + 3])


MIN_METER_ROWS = 6


def meter_columns(picture, done, rest):
    """The meter's interior as seen in a picture of the main dialog, one
    letter a column: D where it shows the DONE colour, R the REST colour;
    empty when no meter is visible. The meter is the tallest band of rows
    in which the two colours cover most of the width (the window's frame
    lines are one row high); its lowest row holds no text."""
    colours = {done: "D", rest: "R"}

    def row(y):
        return "".join(colours.get(_colour_at(picture, x, y), ".")
                       for x in range(picture.width))

    def fills_most(text):
        return len(text) - text.count(".") > picture.width * 6 // 10

    bands, band = [], []
    for y in range(picture.height):
        if fills_most(row(y)):
            band.append(y)
        elif band:
            bands.append(band)
            band = []
    bands.append(band)
    tallest = max(bands, key=len)
    if len(tallest) < MIN_METER_ROWS:
        return ""
    return max(row(tallest[-1]).split("."), key=len)


def meter_on_screen(title):
    """meter_columns of the dialog with that title, in the prefix's
    highlight (done) and highlight-text (rest) colours."""
    return meter_columns(grab(window_rect(title)), system_colour("Hilight"),
                         system_colour("HilightText"))
