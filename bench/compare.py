#!/usr/bin/env python3
"""Extraction speed of the stub and its engine against Info-ZIP UnZip 6.0
and 7-Zip, on generated corpora (see corpus.py).

Under Wine: the stub (made with mksfx, run `/auto FOLDER`), Info-ZIP's
unzipsfx (unzipsfx.exe with the zip appended, run `-qo -d FOLDER`) and
unzip.exe (`-qo ZIP -d FOLDER`), the last two built from Debian's source by
build_peer.sh. Natively: sfxengine, unzip -qo and 7zz x. Every program runs
into a fresh folder, the programs of a group taking turns, for a number of
rounds; every run must extract the archive's files and bytes, or it counts
as a failure. Prints one table (median and best seconds, and the ratios)
and writes it to build/bench/results.md.

The Wine runs hold the lock named by SFX_WINE_LOCK (when set) so that they
share the machine with no other Wine program.
"""

import argparse
import fcntl
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time
import zipfile
from contextlib import contextmanager
from pathlib import Path

import corpus

REPO = Path(__file__).resolve().parent.parent
BIN = Path(os.environ.get("SFX_BIN_DIR", REPO / "build" / "bin"))
WORK = Path(os.environ.get("SFX_BENCH_DIR", REPO / "build" / "bench"))
PEER = WORK / "peer"

NATIVE_TOOLS = ("sfxengine", "unzip", "7zz")
WINE_TOOLS = ("stub", "unzipsfx", "unzip.exe")
# Ratio columns: (numerator, denominator).
RATIOS = (("stub", "unzipsfx"), ("stub", "unzip.exe"),
          ("sfxengine", "unzip"), ("sfxengine", "7zz"))
HEADINGS = {"stub": "stub (Wine)", "unzipsfx": "unzipsfx (Wine)",
            "unzip.exe": "unzip.exe (Wine)", "sfxengine": "sfxengine",
            "unzip": "unzip", "7zz": "7zz"}


def log(text):
    print(text, file=sys.stderr, flush=True)


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


class Archive:
    """One corpus, zipped, and the files made from it."""

    def __init__(self, name, scale):
        self.name = name
        tag = f"{name}-s{scale:g}"
        self.folder = WORK / "corpus" / tag
        self.zip = WORK / f"{tag}.zip"
        self.sfx = WORK / f"{tag}.sfx.exe"
        self.peerSfx = WORK / f"{tag}.unzipsfx.exe"
        self.out = WORK / "out"
        self.scale = scale

    def prepare(self, withWine):
        done = self.folder.with_name(self.folder.name + ".complete")
        if not done.exists():
            log(f"making corpus {self.name} in {self.folder} ...")
            shutil.rmtree(self.folder, ignore_errors=True)
            self.zip.unlink(missing_ok=True)
            corpus.make_corpus(self.name, self.folder, self.scale)
            done.touch()
        if not self.zip.exists():
            log(f"zipping {self.zip.name} ...")
            part = self.zip.with_suffix(".part.zip")
            part.unlink(missing_ok=True)
            level = "-0" if self.name in corpus.STORED else "-6"
            subprocess.run(["zip", "-q", "-r", level, part, "."], cwd=self.folder, check=True)
            part.rename(self.zip)
        self.check_methods()
        subprocess.run([BIN / "mksfx", "-o", self.sfx, self.zip], check=True,
                       stdout=subprocess.DEVNULL)
        if withWine:
            with open(self.peerSfx, "wb") as out:
                out.write((PEER / "unzipsfx.exe").read_bytes())
                out.write(self.zip.read_bytes())
            subprocess.run(["zip", "-q", "-A", self.peerSfx], check=True)

    def check_methods(self):
        """The expected files and bytes; also that each corpus is stored
        or deflated as meant."""
        with zipfile.ZipFile(self.zip) as archive:
            files = [i for i in archive.infolist() if not i.is_dir()]
        want = zipfile.ZIP_STORED if self.name in corpus.STORED else zipfile.ZIP_DEFLATED
        wrong = [i.filename for i in files if i.compress_type != want]
        if wrong and self.name != "small":  # small random files may be stored
            sys.exit(f"compare: {self.zip}: {wrong[0]} has the wrong method")
        self.files = len(files)
        self.bytes = sum(i.file_size for i in files)
        self.packed = self.zip.stat().st_size

    def commands(self):
        out = self.out
        wout = windows_path(out)
        return {
            "sfxengine": [BIN / "sfxengine", self.sfx, out],
            "unzip": ["unzip", "-qo", self.zip, "-d", out],
            "7zz": ["7zz", "x", "-y", "-bso0", "-bsp0", f"-o{out}", self.zip],
            "stub": ["wine", self.sfx, "/auto", wout],
            "unzipsfx": ["wine", self.peerSfx, "-qo", "-d", wout],
            "unzip.exe": ["wine", PEER / "unzip.exe", "-qo", windows_path(self.zip), "-d", wout],
        }


def tree_summary(folder):
    files = size = 0
    for root, _dirs, names in os.walk(folder):
        for name in names:
            files += 1
            size += os.lstat(os.path.join(root, name)).st_size
    return files, size


def wine_environment():
    """The environment of scripts/wine-env.sh, with the prefix's Xvfb and
    wineserver running, once Wine is quiet (see wait_for_quiet_wine)."""
    script = f'. "{REPO}/scripts/wine-env.sh" && sfx_start_wine && env -0'
    result = subprocess.run(["bash", "-c", script], stdout=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, check=True)
    pairs = (item.split("=", 1) for item in result.stdout.decode().split("\0") if "=" in item)
    env = dict(pairs)
    wait_for_quiet_wine(env["WINEPREFIX"])
    return env


def prefix_programs(prefix):
    """The names of the running programs of the Wine prefix PREFIX."""
    mark = f"WINEPREFIX={prefix}".encode()
    names = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if mark in Path(f"/proc/{pid}/environ").read_bytes().split(b"\0"):
                names.add(Path(f"/proc/{pid}/comm").read_text().strip())
        except OSError:
            pass  # ended meanwhile, or not ours to read
    return names


# wineboot.exe works on for a second or so after wineboot has returned, and
# Wine's desktop process (explorer.exe), started by a program's first window,
# stays about three seconds after the last window has closed. A run begun
# beside either would be timed with the other's work, or with a desktop
# already up, whose start-up a window program would then skip. So every run
# starts in a quiet Wine: its server and services up, no desktop.
def wait_for_quiet_wine(prefix, limit=30.0):
    deadline = time.monotonic() + limit
    while prefix_programs(prefix) & {"wineboot.exe", "explorer.exe"}:
        if time.monotonic() > deadline:
            log("  Wine is still busy; timing anyway")
            return
        time.sleep(0.05)


def wait_within(process, limit):
    """The exit status, or None for a program killed after LIMIT seconds.
    The wait blocks: one with a timeout would poll every 50 ms and round
    each time up to the next step."""
    killed = threading.Event()

    def kill():
        killed.set()
        process.kill()

    timer = threading.Timer(limit, kill)
    timer.start()
    try:
        status = process.wait()
    finally:
        timer.cancel()
    return None if killed.is_set() else status


def run_once(archive, tool, command, env, limit):
    """Seconds for one run into a fresh folder, or a text saying why it
    failed."""
    shutil.rmtree(archive.out, ignore_errors=True)
    archive.out.mkdir(parents=True)
    # The last run's files reach the disk before the clock starts, so that
    # no program pays for writing out another's.
    os.sync()
    # Output to a file: Wine's background programs may inherit a pipe and
    # hold it open long after the program has ended.
    with open(WORK / "run.log", "wb") as output:
        start = time.perf_counter()
        process = subprocess.Popen([str(c) for c in command], stdout=output,
                                   stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                   env=env, cwd=WORK)
        status = wait_within(process, limit)
        elapsed = time.perf_counter() - start
    if status is None:
        return f"no end after {limit:.0f} s"
    if status != 0:
        return f"exit status {status}: {(WORK / 'run.log').read_text(errors='replace')[-300:]}"
    got = tree_summary(archive.out)
    if got != (archive.files, archive.bytes):
        return f"extracted {got[0]} files, {got[1]} bytes of {archive.files}, {archive.bytes}"
    return elapsed


@contextmanager
def wine_lock():
    path = os.environ.get("SFX_WINE_LOCK")
    if not path:
        yield
        return
    with open(path, "a") as lock:
        log(f"waiting for {path} ...")
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def measure(archive, tools, rounds, wine, limit, times, failures):
    """Runs TOOLS in turn, ROUNDS times; a tool that fails once runs no
    more."""
    commands = archive.commands()
    for round_ in range(rounds):
        for tool in tools:
            if tool in failures:
                continue
            # Started before each run (untimed): the wineserver ends a minute
            # after its last program.
            env = wine_environment() if wine else None
            result = run_once(archive, tool, commands[tool], env, limit)
            if isinstance(result, str):
                failures[tool] = result
                log(f"  {archive.name}: {tool} FAILED: {result}")
                continue
            times.setdefault(tool, []).append(result)
            log(f"  {archive.name} round {round_ + 1}: {tool} {result:.2f} s")
    shutil.rmtree(archive.out, ignore_errors=True)


def cell(times, failures, tool):
    if tool in failures:
        return "FAILED"
    if tool not in times:
        return "-"
    return f"{statistics.median(times[tool]):.2f} / {min(times[tool]):.2f}"


def ratio(times, a, b):
    if a not in times or b not in times:
        return "-"
    return f"{statistics.median(times[a]) / statistics.median(times[b]):.2f}"


def table(results, tools, args, elapsed):
    lines = [
        f"Extraction, seconds as median / best of {args.rounds} rounds, scale {args.scale:g};"
        f" ratios of medians. Wine runs 32-bit code under the machine's emulator"
        f" where the kernel runs none: compare ratios, not seconds.",
        "",
        "| corpus | files | MB | zip MB | " + " | ".join(HEADINGS[t] for t in tools) + " | "
        + " | ".join(f"{a}/{b}" for a, b in RATIOS) + " |",
        "|---" * (4 + len(tools) + len(RATIOS)) + "|",
    ]
    for archive, times, failures in results:
        lines.append(
            f"| {archive.name} | {archive.files} | {archive.bytes / 1e6:.1f} | "
            f"{archive.packed / 1e6:.1f} | "
            + " | ".join(cell(times, failures, t) for t in tools) + " | "
            + " | ".join(ratio(times, a, b) for a, b in RATIOS) + " |")
    for archive, _times, failures in results:
        for tool, why in failures.items():
            lines.append(f"\n{archive.name}, {tool} failed: {why}")
    lines.append(f"\nWhole benchmark: {elapsed / 60:.1f} min.")
    return "\n".join(lines) + "\n"


def write_table(results, tools, args, began):
    """Writes the table so far to results.md and returns it."""
    text = table(results, tools, args, time.perf_counter() - began)
    (WORK / "results.md").write_text(text)
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--scale", type=float, default=1.0,
                        help="multiplies every corpus's size (default 1: about 750 MB)")
    parser.add_argument("--rounds", type=int, default=3, help="runs per program (default 3)")
    parser.add_argument("--corpora", default=",".join(corpus.NAMES),
                        help="which corpora, comma-separated (default: all)")
    parser.add_argument("--no-wine", action="store_true", help="native programs only")
    args = parser.parse_args()
    names = args.corpora.split(",")
    for name in names:
        if name not in corpus.NAMES:
            parser.error(f"no corpus {name}; there are {', '.join(corpus.NAMES)}")
    for program in ("mksfx", "sfxengine", "sfxstub.exe"):
        if not (BIN / program).exists():
            sys.exit(f"compare: {BIN / program} is missing; build first")
    began = time.perf_counter()
    WORK.mkdir(parents=True, exist_ok=True)
    withWine = not args.no_wine
    if withWine:
        subprocess.run([REPO / "bench" / "build_peer.sh", PEER], check=True)
    tools = NATIVE_TOOLS + (WINE_TOOLS if withWine else ())

    results = [(Archive(name, args.scale), {}, {}) for name in names]
    for archive, times, failures in results:
        archive.prepare(withWine)
        measure(archive, NATIVE_TOOLS, args.rounds, False, None, times, failures)
    write_table(results, tools, args, began)
    if withWine:
        # One turn at the lock for the whole group, so that the corpora's
        # Wine runs are not spread over other programs' turns.
        with wine_lock():
            for archive, times, failures in results:
                base = statistics.median(times.get("unzip", [10.0]))
                measure(archive, WINE_TOOLS, args.rounds, True, 60 + 50 * base, times, failures)
                write_table(results, tools, args, began)
    print(write_table(results, tools, args, began), end="")
    return 1 if any(failures for _a, _t, failures in results) else 0


if __name__ == "__main__":
    sys.exit(main())
