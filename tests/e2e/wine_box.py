"""Windows programs under the project's Wine prefix (scripts/wine-run.sh),
and their message boxes read and answered through boxbot.exe."""

import subprocess
from collections import namedtuple

from sfxtest import BIN_DIR, REPO_DIR, wine_seconds

WINE_RUN = REPO_DIR / "scripts" / "wine-run.sh"

# Button ids of message boxes, and the id of a message box's text.
IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO = range(1, 8)
MESSAGE_TEXT_ID = 0xFFFF

# One line of "boxbot text": id None is the window itself.
Control = namedtuple("Control", "id class_name text")

_ESCAPES = {"\\": "\\", "t": "\t", "r": "\r", "n": "\n"}


def windows_path(path):
    """The name under which Wine's drive Z: shows a Unix path."""
    return "Z:" + str(path).replace("/", "\\")


def start(program, *args):
    """Starts a Windows program under Wine; returns its Popen, with the
    output captured as text."""
    return subprocess.Popen([str(WINE_RUN), str(program), *map(str, args)],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, errors="replace")


def _unescape(text):
    out = []
    chars = iter(text)
    for c in chars:
        out.append(_ESCAPES.get(next(chars, ""), "") if c == "\\" else c)
    return "".join(out)


def _parse_control(line):
    control_id, class_name, text = line.split("\t", 2)
    return Control(None if control_id == "-" else int(control_id), class_name,
                   _unescape(text))


def _boxbot(*args, timeout=60):
    return subprocess.run([str(WINE_RUN), str(BIN_DIR / "boxbot.exe"), *map(str, args)],
                          capture_output=True, text=True, errors="replace",
                          timeout=wine_seconds(timeout))


def _boxbot_checked(*args):
    result = _boxbot(*args)
    if result.returncode != 0:
        raise AssertionError(f"boxbot {' '.join(map(str, args))}: "
                             f"exit {result.returncode}: {result.stderr.strip()}")
    return result.stdout


# A CAPTION ending in '*' matches every caption that begins with the rest.

def wait_for_window(caption, seconds=10):
    """True once a visible top-level window with that caption exists, False
    when none appeared within SECONDS."""
    return _boxbot("wait", caption, wine_seconds(seconds),
                   timeout=seconds + 60).returncode == 0


def window_controls(caption):
    """The window (id None) and its child controls with their texts."""
    lines = _boxbot_checked("text", caption).splitlines()
    return [_parse_control(line) for line in lines]


def message_text(caption):
    """The text of the message box with that caption."""
    for control in window_controls(caption):
        if control.id == MESSAGE_TEXT_ID:
            return control.text
    raise AssertionError(f"window {caption!r} has no message text")


def press(caption, button_id):
    _boxbot_checked("press", caption, button_id)


def close(caption):
    _boxbot_checked("close", caption)


def show_control(caption, control_id):
    """Shows a control of the window (ShowWindow with SW_SHOW)."""
    _boxbot_checked("show", caption, control_id)


def send(caption, control_id, message, wparam=0):
    """Sends MESSAGE with WPARAM (lParam 0) to a control of the window;
    returns the result."""
    return int(_boxbot_checked("send", caption, control_id, message, wparam))
