"""Screenshots of the stub's windows under Wine at 96, 120, 144 and 192 DPI
(the prefix's LogPixels), for people to look at: the main dialog, the
password dialog, the meter in the middle of a run and the result box, into
build/screenshots/dpi-DPI-WHAT.png. Not a test: nothing is compared.

usage: SFX_BIN_DIR=build/bin python3 tests/e2e/dpi_screenshots.py [DPI...]"""

import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from sfxtest import BIN_DIR, make_stub, run
from wine_driver import (BOX_CAPTION, CONTROL_IDS, IDOK, PASSWORD_DIALOG, PASSWORD_FIELD,
                         SCREENSHOTS, StubRun, _under_wine, boxbot, dialog_title, press,
                         press_later, screenshot, set_text, wait_for_window,
                         windows_path)

PASSWORD = "dpi-shots"
BIG = 8_000_000

# Where Wine 8 takes the system DPI from, and where winecfg writes it.
DPI_KEYS = [r"HKEY_CURRENT_USER\Control Panel\Desktop",
            r"HKEY_LOCAL_MACHINE\System\CurrentControlSet\Hardware Profiles\Current"
            r"\Software\Fonts"]


def set_dpi(dpi, work):
    reg = work / "dpi.reg"
    reg.write_text("REGEDIT4\r\n" + "".join(
        f'[{key}]\r\n"LogPixels"=dword:{dpi:08x}\r\n' for key in DPI_KEYS))
    # Each new process reads it when it starts.
    run(_under_wine("regedit", "/s", windows_path(reg)))


def make_sample(work):
    sample = work / "sample"
    (sample / "docs").mkdir(parents=True)
    (sample / "docs" / "readme.txt").write_text("DPI screenshots\n")
    (sample / "big.bin").write_bytes(os.urandom(BIG))
    (work / "pw.txt").write_text(PASSWORD + "\n")
    return make_stub(sample, work / "dpi-setup.exe", "--encrypt", "--password-file",
                     str(work / "pw.txt"), "--default-folder",
                     "Z:" + str(work / "out").replace("/", "\\"))


def wait_window(title, stub_run):
    """Waits for the window however slowly Wine brings it up."""
    for _ in range(600):
        if wait_for_window(title, 1):
            return
        if stub_run.ended():
            raise AssertionError(f"the program ended with {stub_run.process.returncode} "
                                 f"without showing {title!r}: {stub_run.process.stderr.read()}")
    raise AssertionError(f"no window {title!r}")


def shots(exe, dpi, work):
    title = dialog_title(exe)
    name = lambda what: SCREENSHOTS / f"dpi-{dpi}-{what}.png"
    with StubRun(exe) as stub_run:
        wait_window(title, stub_run)
        time.sleep(1)
        screenshot(name("dialog"))
        press_later(title, IDOK)
        wait_window(PASSWORD_DIALOG, stub_run)
        time.sleep(1)
        screenshot(name("password"))
        set_text(PASSWORD_DIALOG, PASSWORD_FIELD, PASSWORD)
        press(PASSWORD_DIALOG, IDOK)
        boxbot("shown", title, CONTROL_IDS["kMeter"], 300)
        big = work / "out" / "big.bin"
        while not big.exists() or big.stat().st_size < BIG // 4:
            time.sleep(0.2)
        screenshot(name("meter"))
        wait_window(BOX_CAPTION, stub_run)
        time.sleep(1)
        screenshot(name("box"))
        press(BOX_CAPTION, IDOK)
        press(title, 2)
        stub_run.wait()


def main(dpis):
    SCREENSHOTS.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="sfx-dpi-") as folder:
        work = Path(folder)
        exe = make_sample(work)
        try:
            for dpi in dpis:
                set_dpi(dpi, work)
                shots(exe, dpi, work)
                subprocess.run(["rm", "-rf", str(work / "out")])
                print(f"dpi {dpi}: {SCREENSHOTS}/dpi-{dpi}-*.png")
        finally:
            set_dpi(96, work)


if __name__ == "__main__":
    main([int(a) for a in sys.argv[1:]] or [96, 120, 144, 192])
