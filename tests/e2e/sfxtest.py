"""Shared helpers of the end-to-end tests: seeded test data, archives written
by real tools and by Python, the project's programs and the constants of
its sources, and folder comparison.
Running programs under Wine is wine_driver's job."""

import hashlib
import os
import random
import re
import unittest
import tempfile
import shutil
import subprocess
import sys
import time
import zipfile
from pathlib import Path

# ZIP entries carry local MS-DOS times: every tool in a test must agree on
# the zone, which is chosen here only. Host tests take one with summer time,
# so the conversion is really exercised (no time zone database needed).
# Tests that run Windows programs take a fixed offset (wine_driver sets it):
# Windows makes a local file time UTC with the zone's offset of today
# (LocalFileTimeToFileTime), unzip with the offset at the file's date, and
# in a zone with summer time they differ by an hour for half of all dates. A
# fixed offset other than 0 still shows a missing or wrong conversion.
HOST_TIME_ZONE = "CET-1CEST,M3.5.0,M10.5.0/3"
WINDOWS_TIME_ZONE = "XYZ-1"


def use_time_zone(zone):
    os.environ["TZ"] = zone
    time.tzset()


use_time_zone(HOST_TIME_ZONE)

REPO_DIR = Path(__file__).resolve().parents[2]
BIN_DIR = Path(os.environ.get("SFX_BIN_DIR", REPO_DIR / "build" / "bin"))

# The full matrix: a behaviour that the default run checks under Wine with
# one or a few inputs is checked with every input only when SFX_FULL_TESTS=1
# (the host engine's tests take every input on every run).
FULL_TESTS = os.environ.get("SFX_FULL_TESTS") == "1"


def full_matrix(cases, default):
    """CASES with SFX_FULL_TESTS=1, else those at the indexes DEFAULT."""
    return list(cases) if FULL_TESTS else [cases[i] for i in default]


def read_constants(source):
    """{"kMeter": 201, "SFX_SPANNED": 0x1000, ...}: every constant of the C
    SOURCE given as a number, one a line: "const int kName = 12;", "const
    int32_t kName = 0x80000;" or an enumerator "kName = 12,"."""
    lines = re.findall(r"^\s*(?:const int(?:32_t)? )?(k\w+|SFX_\w+) = "
                       r"(0x[0-9A-Fa-f]+|\d+)[,;]?", source.read_text(encoding="utf-8"), re.M)
    return {name: int(value, 0) for name, value in lines}


# Modification times of the test files: even seconds, because MS-DOS times
# have a resolution of two, one in summer time and one in winter time.
SUMMER_TIME = 1626352496  # 2021-07-15 12:34:56 UTC
WINTER_TIME = 1577934246  # 2020-01-02 03:04:06 UTC

def run(args, cwd=None, check=True):
    """Runs a program and returns its CompletedProcess, output as text; with
    check, a non-zero exit fails with the output in the message."""
    result = subprocess.run(args, cwd=cwd, capture_output=True, text=True,
                            errors="replace")
    if check and result.returncode != 0:
        raise AssertionError(f"{args} exited with {result.returncode}:\n"
                             f"{result.stdout}{result.stderr}")
    return result


def run_shell(command, cwd):
    run(["sh", "-c", command], cwd=cwd)


# --- test data --------------------------------------------------------------

_WORDS = ("zip deflate archive entry header folder window stub extract "
          "volume disk central record signature checksum table").split()


def _text_run(rng, size):
    words = []
    length = 0
    while length < size:
        word = rng.choice(_WORDS)
        words.append(word + ("\n" if rng.random() < 0.1 else " "))
        length += len(words[-1]) + 1
    return "".join(words).encode()[:size]


def _pattern_run(rng, size):
    pattern = rng.randbytes(rng.randint(1, 64))
    return (pattern * (size // len(pattern) + 1))[:size]


def mixed_bytes(size, seed):
    """SIZE bytes of text, repeated binary patterns and random bytes in
    seeded turns, so that Deflate writes stored, fixed and dynamic blocks."""
    rng = random.Random(seed)
    makers = (_text_run, _pattern_run, lambda rng, n: rng.randbytes(n))
    out = bytearray()
    while len(out) < size:
        out += rng.choice(makers)(rng, min(rng.randint(1, 40000), size - len(out)))
    return bytes(out)


def write_file(path, data, mtime=SUMMER_TIME):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    os.utime(path, (mtime, mtime))


def make_source_tree(root, big_size=3 * 1024 * 1024):
    """The folder every archive of the extraction tests is made from: empty
    files, sizes around the 2048-byte block, nested and empty folders, a
    name with blanks, incompressible data and one file of several MB."""
    files = {
        "empty.txt": b"",
        "docs/readme.txt": mixed_bytes(5000, 1),
        "docs/deep/er/notes.txt": _text_run(random.Random(2), 3000),
        "docs/deep/er/empty.dat": b"",
        "name with blanks.txt": b"blanks\n",
        "blocks/2047.bin": mixed_bytes(2047, 3),
        "blocks/2048.bin": mixed_bytes(2048, 4),
        "blocks/2049.bin": mixed_bytes(2049, 5),
        "random.bin": random.Random(6).randbytes(70000),
        "big.bin": mixed_bytes(big_size, 7),
    }
    for number, (name, data) in enumerate(sorted(files.items())):
        write_file(root / name, data, SUMMER_TIME if number % 2 else WINTER_TIME)
    (root / "empty folder").mkdir()
    return root


# --- archives written by real tools ------------------------------------------
# Each takes the source folder and the archive to write; entry names are
# relative to the source folder.

def info_zip(*options):
    def make(src, archive):
        run(["zip", "-q", *options, "-r", str(archive), "."], cwd=src)
    return make


def info_zip_to_pipe(src, archive):
    """Info-ZIP writing to a pipe cannot seek back: every entry gets a data
    descriptor (-fz- keeps it from using ZIP64 for the unknown sizes)."""
    run_shell(f"zip -q -fz- -r - . | cat > '{archive}'", cwd=src)


def python_zipfile(compression):
    def make(src, archive):
        with zipfile.ZipFile(archive, "w", compression) as zf:
            for path in sorted(src.rglob("*")):
                zf.write(path, path.relative_to(src).as_posix())
    return make


def seven_zip(*options):
    def make(src, archive):
        run(["7zz", "a", "-tzip", "-bso0", "-bsp0", *options, str(archive), "."],
            cwd=src)
    return make


# The date of every entry written by write_zip.
FIXED_DATE = (2021, 7, 15, 14, 34, 56)


def write_zip(path, entries):
    """A ZIP file of (name, data) or (name, data, compression) entries by
    Python's zipfile, every one dated FIXED_DATE; names are stored exactly
    as given (Info-ZIP would clean up unsafe ones), a name ending in '/' is
    a folder entry, and an entry without a compression is stored."""
    with zipfile.ZipFile(path, "w") as zf:
        for name, data, *compression in entries:
            zf.writestr(zipfile.ZipInfo(name, FIXED_DATE), data, *compression)
    return path


def file_entry_count(archive):
    with zipfile.ZipFile(archive) as zf:
        return sum(not info.is_dir() for info in zf.infolist())


# --- the project's programs --------------------------------------------------

def make_stub(archive, out, *options):
    """A self-extracting file made by mksfx with the given options."""
    run([str(BIN_DIR / "mksfx"), *options, "-o", str(out), str(archive)])
    return out


def place(image, folder):
    """The image linked into FOLDER: the program's folder is its current
    folder, where a relative destination folder lands."""
    folder.mkdir(parents=True, exist_ok=True)
    os.link(image, folder / image.name)
    return folder / image.name


def engine_extract(image, dest):
    """sfxengine IMAGE DEST: the texts of the boxes the program would show
    on stdout, exit 0 on success and 2 after an abort."""
    return run([str(BIN_DIR / "sfxengine"), str(image), str(dest)], check=False)


def unzip_extract(archive, dest):
    run(["unzip", "-q", "-o", str(archive), "-d", str(dest)])


# --- comparison -----------------------------------------------------------------

def tree_snapshot(root):
    """Every folder and file below ROOT: files with their contents' digest
    and modification time in whole seconds. Folder times are left out: the
    program does not set them."""
    snapshot = {}
    for path in root.rglob("*"):
        name = path.relative_to(root).as_posix()
        if path.is_dir():
            snapshot[name + "/"] = None
        else:
            digest = hashlib.sha256(path.read_bytes()).hexdigest()
            snapshot[name] = (digest, int(path.stat().st_mtime))
    return snapshot


def file_digests(root):
    """tree_snapshot without the times: Windows turns local times into UTC
    with the bias of today, not of the file's date, and a file made now has
    the time of now."""
    return {name: entry and entry[0] for name, entry in tree_snapshot(root).items()}


# Called after every case of a ScratchFolderTest with whether it failed; a
# text one returns is printed on stderr (wine_driver: the programs' traces).
_case_end_hooks = []


def after_each_case(hook):
    _case_end_hooks.append(hook)


class ScratchFolderTest(unittest.TestCase):
    """A test class with a scratch folder, removed afterwards unless the
    environment has SFX_KEEP_WORK=1; each case gets a subfolder of its own,
    named after it."""

    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="sfx-e2e-"))

    @classmethod
    def tearDownClass(cls):
        if os.environ.get("SFX_KEEP_WORK") == "1":
            print(f"\n{cls.__name__}: work folder kept: {cls.work}", file=sys.stderr)
        else:
            shutil.rmtree(cls.work)

    def run(self, result=None):
        result = result or self.defaultTestResult()
        problems = len(result.failures) + len(result.errors)
        super().run(result)
        failed = len(result.failures) + len(result.errors) > problems
        for hook in _case_end_hooks:
            report = hook(failed)
            if report:
                print(f"\n{self.id()} failed; {report}", file=sys.stderr)
        return result

    def case_folder(self, what):
        folder = self.work / "".join(c if c.isalnum() else "_" for c in what)
        folder.mkdir()
        return folder
