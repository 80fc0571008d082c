"""The real stub under Wine, for the end-to-end tests: images made by the
builder and patched the way damage would leave them, runs with Wine's
message box trace, message boxes and dialogs read through boxbot, and the
Xvfb screen (pictures of the dialog, mouse clicks)."""

import os
import re
import struct
import subprocess
import time
import zlib
from collections import namedtuple

from sfxtest import BIN_DIR, REPO_DIR, run, wine_seconds
from wine_box import (MESSAGE_TEXT_ID, WINE_RUN, wait_for_window,
                      window_controls)

BOX_CAPTION = "Tarvex Self-Extractor"


def dialog_title(image):
    return f"{BOX_CAPTION} - {image.name}"


# --- images ---------------------------------------------------------------------

MARKER = b"KXV\x01sfx\x02"
# Byte offsets of configuration block fields, and one flag.
FIELD_IMAGE_CRC = 8
FIELD_ARCHIVE_START = 12
FIELD_PAYLOAD_HEADER = 16
FIELD_END_RECORD = 20
FIELD_TOTAL_SIZE = 24
FIELD_FLAGS = 28
FIELD_ENTRY_POINT = 54
FLAG_CRC_SKIP_HEADERS = 0x800

NT_HEADERS_SIZE = 248
TIME_STAMP_IN_NT_HEADERS = 8


def make_image(archive, out, *options):
    run([str(BIN_DIR / "mksfx"), *options, "-o", str(out), str(archive)])
    return out


def place(image, folder):
    """The image linked into FOLDER: the program's folder is its current
    folder, where a relative destination folder lands."""
    folder.mkdir(parents=True, exist_ok=True)
    os.link(image, folder / image.name)
    return folder / image.name


def config_start(image):
    at = image.find(MARKER)
    assert at >= 0, "no configuration block"
    return at


def config_word(image, field):
    return struct.unpack_from("<I", image, config_start(image) + field)[0]


def nt_headers_start(image):
    return struct.unpack_from("<I", image, 0x3C)[0]


def patched(image, at, new):
    return image[:at] + new + image[at + len(new):]


def flipped(image, at):
    return patched(image, at, bytes([image[at] ^ 0xFF]))


def resealed(image):
    """The image with its CRC recomputed over the prefix, as the builder
    computes it, so that a changed field passes the CRC check."""
    crc_at = config_start(image) + FIELD_IMAGE_CRC
    prefix = bytearray(image[:config_word(image, FIELD_ARCHIVE_START)])
    prefix[crc_at:crc_at + 4] = bytes(4)
    start = 0
    if config_word(image, FIELD_FLAGS) & FLAG_CRC_SKIP_HEADERS:
        start = nt_headers_start(image) + NT_HEADERS_SIZE
    return patched(image, crc_at, struct.pack("<I", zlib.crc32(prefix[start:])))


def with_config_word(image, field, value):
    at = config_start(image) + field
    return resealed(patched(image, at, struct.pack("<I", value)))


def section_raw_range(image, name):
    """File offsets (start, end) of a PE section's raw data."""
    nt = nt_headers_start(image)
    count = struct.unpack_from("<H", image, nt + 6)[0]
    optional_size = struct.unpack_from("<H", image, nt + 20)[0]
    table = nt + 24 + optional_size
    for index in range(count):
        entry = table + 40 * index
        if image[entry:entry + 8].rstrip(b"\0") == name.encode():
            size, start = struct.unpack_from("<II", image, entry + 16)
            return start, start + size
    raise AssertionError(f"no section {name}")


# --- runs -------------------------------------------------------------------------

_TRACED_TEXT = r'L"((?:[^"\\]|\\.)*)"'
_TRACE_ESCAPE = re.compile(r"\\(x[0-9a-fA-F]{4}|.)")
_TRACE_ESCAPES = {"n": "\n", "r": "\r", "t": "\t"}


def _unescape_trace(text):
    def char(match):
        code = match.group(1)
        return chr(int(code[1:], 16)) if len(code) == 5 else _TRACE_ESCAPES.get(code, code)
    return _TRACE_ESCAPE.sub(char, text)


class StubRun:
    """One run of a Windows program under Wine with Wine's message box trace
    on, and any further trace CHANNELS (",+win"). As a context manager it
    ends the program, by its id, if it still runs."""

    def __init__(self, image, *args, channels=""):
        env = dict(os.environ, WINEDEBUG="fixme-all,+msgbox" + channels)
        self.process = subprocess.Popen(
            [str(WINE_RUN), str(image), *map(str, args)], env=env,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            errors="replace")
        self.trace = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.trace is None:
            self.process.terminate()  # wine-run.sh ends its program
            self.process.communicate(timeout=wine_seconds(60))

    def finish(self, seconds=60):
        """Waits for the program to end and returns its exit code."""
        _, self.trace = self.process.communicate(timeout=wine_seconds(seconds))
        return self.process.returncode

    def _traced_texts(self, event):
        return [_unescape_trace(m.group(1))
                for m in re.finditer(event + _TRACED_TEXT, self.trace)]

    def boxes(self):
        """The texts of every message box the finished program showed."""
        return self._traced_texts("trace:msgbox:MSGBOX_OnInit ")

    def window_texts(self):
        """Every text the finished program gave a window (needs "+win")."""
        return self._traced_texts("trace:win:set_window_text ")

    def times_meter_shown(self):
        """How often the meter was shown after it was created (needs "+win")."""
        created = re.search(r'WIN_CreateWindowEx "[^"]*" L"meter".*?'
                            r"created window (0x[0-9a-f]+)", self.trace, re.S)
        assert created, "no meter in the trace"
        shown = f"show_window hwnd={created.group(1)}, cmd=5,"
        return self.trace.count(shown, created.end())


def press_later(caption, button_id):
    """Presses a button from a second program and does not wait for the
    click to be handled (Unzip returns only when its run ends); returns
    that program's Popen."""
    return subprocess.Popen([str(WINE_RUN), str(BIN_DIR / "boxbot.exe"), "press",
                             caption, str(button_id)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def wait_for_path(path, seconds=60):
    deadline = time.monotonic() + wine_seconds(seconds)
    while not path.exists():
        if time.monotonic() > deadline:
            raise AssertionError(f"{path} did not appear")
        time.sleep(0.02)


# --- windows ----------------------------------------------------------------------

Box = namedtuple("Box", "text buttons")


def read_box(caption=BOX_CAPTION):
    controls = window_controls(caption)
    text = next((c.text for c in controls if c.id == MESSAGE_TEXT_ID), None)
    buttons = sorted(c.id for c in controls if c.class_name == "Button")
    return Box(text, buttons)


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


def dialog_texts(caption):
    """Control id -> text of a dialog; the key None holds its title."""
    return {c.id: c.text for c in window_controls(caption)}


# --- the screen -------------------------------------------------------------------

def _prefix():
    return os.environ.get("SFX_WINEPREFIX", str(REPO_DIR / "build" / "wineprefix"))


def _display():
    """The display wine-env.sh gives the prefix's programs."""
    if os.environ.get("DISPLAY"):
        return os.environ["DISPLAY"]
    with open(_prefix() + ".xvfb") as state:
        return ":" + state.read().split()[1]


def _on_display(*args):
    env = dict(os.environ, DISPLAY=_display())
    return subprocess.run(args, env=env, capture_output=True, check=True).stdout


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
    with open(os.path.join(_prefix(), "user.reg"), encoding="latin-1") as reg:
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
