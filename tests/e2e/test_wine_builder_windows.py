"""mksfx.exe, the builder for 64-bit Windows, against mksfx on Linux: the
same cases run by both programs, each from a copy of the same inputs, must
give the same exit status, the same output and, where nothing random goes
in, byte-identical files; what the Windows builder makes extracts exactly
with the stub. mksfx.exe runs from the unpacked Windows package, with the
stub beside it, as a publisher gets it; Wine runs it in a 64-bit prefix of
its own. The comparisons run both with TZ=Asia/Tokyo, as Cygwin and MSYS2
shells export it: each takes the local time from its system's zone (Wine's
follows TZ), so the bytes still agree."""

import fcntl
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

from sfxtest import (BIN_DIR, SUMMER_TIME, WINTER_TIME, file_digests, mixed_bytes, run,
                     tree_snapshot, write_file)
from wine_driver import WineStubCase

PREFIX64 = BIN_DIR.parent / "wineprefix64"
WINE64 = "/usr/lib/wine/wine64"
PASSWORD = "Correct horse 7"
TOKYO = "Asia/Tokyo"  # no daylight saving, and far from UTC

# Names beyond ASCII in every width UTF-8 has, nested folders, an empty
# folder and a read-only file.
SOURCE_FILES = {
    "readme.txt": (b"read me\n", SUMMER_TIME),
    "caf\u00e9/\u00dcbung-\u20ac.txt": (b"accents\n", WINTER_TIME),
    "\u65e5\u672c\u8a9e/\u30c7\u30fc\u30bf.bin": (mixed_bytes(70000, 3), SUMMER_TIME),
    "\u65e5\u672c\u8a9e/\u6df1\u3044/\U0001F600.txt": (b"emoji\n", WINTER_TIME),
    "locked.txt": (b"read-only\n", SUMMER_TIME),
}


def make_source(root):
    for name, (data, mtime) in SOURCE_FILES.items():
        write_file(root / name, data, mtime)
    (root / "empty").mkdir()
    for path in root.rglob("*"):
        path.chmod(0o755 if path.is_dir() else 0o644)
        if path.is_dir():  # else the second of its making, unlike the other side's
            os.utime(path, (WINTER_TIME, WINTER_TIME))
    (root / "locked.txt").chmod(0o444)


def padded_folder(base, length):
    """A folder below BASE whose absolute path is LENGTH characters long,
    made of components short enough for any file system."""
    path = str(base)
    while len(path) < length:
        left = length - len(path) - 1  # after the separator
        path += "/" + "p" * (left if left <= 100 else min(100, left - 2))
    Path(path).mkdir(parents=True)
    assert len(path) == length, path
    return Path(path)


def ensure_prefix64():
    """Makes the 64-bit prefix once; a second caller waits for the first."""
    ready = PREFIX64 / ".sfx-ready"
    PREFIX64.parent.mkdir(parents=True, exist_ok=True)
    with open(f"{PREFIX64}.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not ready.exists():
            subprocess.run([WINE64, "wineboot", "-i"], env=wine64_env(),
                           stdin=subprocess.DEVNULL, capture_output=True, check=True)
            ready.write_text("1")


def wine64_env():
    env = dict(os.environ, WINEPREFIX=str(PREFIX64), WINEARCH="win64",
               WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)  # a console program: no window, no display
    return env


def unpack_windows_package(folder):
    """The Windows package as CPack makes it, unpacked; its mksfx.exe."""
    made = run(["cpack", "-G", "ZIP", "-B", str(folder / "package")],
               cwd=BIN_DIR.parent / "windows-builder")
    packages = list((folder / "package").glob("*.zip"))
    if len(packages) != 1:
        raise AssertionError(f"no package: {made.stdout}{made.stderr}")
    with zipfile.ZipFile(packages[0]) as package:
        package.extractall(folder / "unpacked")
    programs = list((folder / "unpacked").rglob("mksfx.exe"))
    assert len(programs) == 1, programs
    assert (programs[0].parent / "sfxstub.exe").is_file()
    return programs[0]


class WindowsBuilder(WineStubCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        ensure_prefix64()
        cls.windows_mksfx = unpack_windows_package(cls.work)
        cls.addClassCleanup(subprocess.run, ["wineserver", "-k"], env=wine64_env())

    def builder(self, side, zone=None):
        """The command and environment that run mksfx on SIDE, with TZ=ZONE
        when given."""
        env = dict(os.environ) if side == "linux" else wine64_env()
        if zone:
            env["TZ"] = zone
        if side == "linux":
            return [str(BIN_DIR / "mksfx")], env
        return [WINE64, str(self.windows_mksfx)], env

    def run_both(self, what, *args, zone=None):
        """Runs mksfx with ARGS on Linux and on Windows (with TZ=ZONE when
        given), each in a folder of its own holding the same inputs; both
        folders and both results."""
        results, folders = [], []
        for side in ("linux", "windows"):
            folder = self.case_folder(f"{what} {side}")
            make_source(folder / "in")
            write_file(folder / "pw.txt", (PASSWORD + "\n").encode())
            for name in ("CON.txt", "a?.txt", "ok.txt"):
                write_file(folder / "bad" / name, b"x")
            command, env = self.builder(side, zone)
            result = subprocess.run(command + list(args), cwd=folder, env=env,
                                    capture_output=True, stdin=subprocess.DEVNULL)
            results.append((result.returncode,
                            result.stdout.replace(b"\r\n", b"\n").decode("utf-8"),
                            result.stderr.replace(b"\r\n", b"\n").decode("utf-8")))
            folders.append(folder)
        return folders, results

    # One line a case: the arguments, then the exit status both must give.
    CASES = [
        (("-o", "out.exe", "in"), 0),
        (("--span", "1.44M", "-o", "set", "in"), 0),
        (("-o", "out.exe", "bad"), 1),
        (("-o", "out.exe", "missing"), 1),
        (("--password-file", "pw.txt", "-o", "out.exe", "in"), 2),
        (("--no-such-option",), 2),
        (("--verify", "pw.txt"), 1),
    ]

    def test_both_builders_answer_alike(self):
        for args, status in self.CASES:
            with self.subTest(args=args):
                folders, (linux, windows) = self.run_both(" ".join(args), *args,
                                                          zone=TOKYO)
                self.assertEqual(windows, linux)
                self.assertEqual(linux[0], status, linux)
                made = [file_digests(folder) for folder in folders]
                self.assertEqual(made[1], made[0])

    def test_the_windows_build_lists_verifies_and_extracts_exactly(self):
        folders, results = self.run_both("build", "-o", "out.exe", "in")
        self.assertEqual([status for status, _, _ in results], [0, 0])
        linux, windows = (folder / "out.exe" for folder in folders)
        self.assertEqual(windows.read_bytes(), linux.read_bytes())
        for option in ("--list", "--verify"):
            listed = [run([str(BIN_DIR / "mksfx"), option, str(image)]).stdout
                      .replace(str(image), "IMAGE") for image in (linux, windows)]
            self.assertEqual(listed[1], listed[0])
        dest = folders[1] / "dest"
        self.unattended(windows, dest)
        self.assertEqual(tree_snapshot(dest), tree_snapshot(folders[1] / "in"))

    def test_an_encrypted_build_from_windows_opens_with_its_password(self):
        folders, results = self.run_both("encrypt", "--encrypt", "--password-file",
                                         "pw.txt", "-o", "out.exe", "in")
        self.assertEqual(results[1], results[0])
        image = folders[1] / "out.exe"
        run(["7zz", "t", f"-p{PASSWORD}", str(image)])
        run([str(BIN_DIR / "mksfx"), "--verify", str(image)])

    def test_input_roots_of_any_length_give_every_entry(self):
        """Input folders whose full Windows path (Z:\\...) is 250 to 300
        characters long, with deeper folders inside: mksfx.exe writes the same
        file as mksfx on Linux, every entry there, none from the current
        folder (which holds a file of its own)."""
        for length in (250, 259, 260, 261, 300):
            with self.subTest(length=length):
                folder = self.case_folder(f"root {length}")
                write_file(folder / "readme.txt", b"the current folder's own\n")
                root = padded_folder(folder, length - len("Z:"))
                make_source(root)
                built = []
                for side in ("linux", "windows"):
                    command, env = self.builder(side, TOKYO)
                    given = str(root) if side == "linux" else "Z:" + str(root).replace("/", "\\")
                    result = subprocess.run(command + ["-o", f"{side}.exe", given], cwd=folder,
                                            env=env, capture_output=True,
                                            stdin=subprocess.DEVNULL)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    built.append((folder / f"{side}.exe").read_bytes())
                self.assertEqual(built[1], built[0])
                with zipfile.ZipFile(folder / "windows.exe") as image:
                    names = {name for name in image.namelist() if not name.endswith("/")}
                self.assertEqual(names, set(SOURCE_FILES))

    # A build and where it writes until its output is complete.
    INTERRUPTED = [
        (("-o", "out.exe", "in.zip"), "out.exe.tmp*"),
        (("--span", "1.44M", "-o", "set", "in.zip"), "set.mksfx-*/disk2"),
        (("--span", "1.44M", "-o", "old", "in.zip"), "old/.mksfx-*/disk2"),
    ]

    def test_an_interrupt_leaves_nothing_behind(self):
        """Ctrl-C while the output is being written takes the temporary file
        or folder with it, on both systems: nothing new is left, nothing old
        is touched."""
        archive = self.case_folder("interrupt input") / "in.zip"
        with zipfile.ZipFile(archive, "w") as zipped:  # writing takes a while
            zipped.writestr("zeros.bin", bytes(200 << 20))
        for side in ("linux", "windows"):
            for args, temporary in self.INTERRUPTED:
                with self.subTest(side=side, args=args):
                    folder = self.case_folder(f"interrupt {side} {args[-2]}")
                    os.link(archive, folder / "in.zip")
                    write_file(folder / "old" / "mine.txt", b"mine")
                    before = tree_snapshot(folder)
                    status = self.interrupt_while_writing(side, args, folder, temporary)
                    self.assertNotEqual(status, 0)
                    self.assertEqual(tree_snapshot(folder), before)

    def interrupt_while_writing(self, side, args, folder, temporary):
        """Runs mksfx with ARGS in FOLDER, stops it as soon as the glob
        TEMPORARY matches there, then sends it SIGINT (which Wine hands the
        program as Ctrl-C); its exit status."""
        command, env = self.builder(side)
        process = subprocess.Popen(command + list(args), cwd=folder, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        while process.poll() is None and not any(folder.glob(temporary)):
            time.sleep(0.001)
        process.send_signal(signal.SIGSTOP)  # holds it where it is
        if process.poll() is not None:
            self.fail(f"mksfx ended before it could be interrupted ({process.returncode})")
        process.send_signal(signal.SIGINT)
        process.send_signal(signal.SIGCONT)
        return process.wait(timeout=120)


if __name__ == "__main__":
    unittest.main()
