#!/usr/bin/env python3
"""Writes the extraction benchmark's corpus into a folder: about 270 MB of
text, structured binary, incompressible random data and many small files,
the same bytes on every run (seeded)."""

import random
import struct
import sys
from pathlib import Path

MB = 1 << 20
WORDS = ("the of and to in is that for it as with was on be by this are from "
         "archive extract folder header central directory record signature "
         "deflate inflate window buffer stream entry volume disk password "
         "Windows program message dialog button meter progress error").split()


def text_pool(rng, size):
    """Word text with lines and punctuation, the source of every text file."""
    words = []
    length = 0
    while length < size:
        word = rng.choice(WORDS)
        end = rng.choices((" ", ", ", ".\n", "\n"), (20, 3, 2, 1))[0]
        words.append(word + end)
        length += len(word) + len(end)
    return "".join(words).encode()


def text_file(rng, pool, size):
    # Slices of the pool far apart, so that Deflate finds only the
    # repetition that real text has within its 32 KB window.
    parts = []
    length = 0
    while length < size:
        n = rng.randint(4096, 65536)
        at = rng.randrange(len(pool) - n)
        parts.append(pool[at:at + n])
        length += n
    return b"".join(parts)[:size]


LOW_NIBBLE = bytes(i & 15 for i in range(256))


def binary_file(rng, size):
    """Records with counters, small numbers and padding, like program data."""
    parts = []
    length = 0
    counter = 0
    while length < size:
        kind = rng.randrange(3)
        if kind == 0:
            block = b"".join(struct.pack("<IHH", counter + i, rng.randrange(64), 0)
                             for i in range(512))
            counter += 512
        elif kind == 1:
            block = rng.randbytes(4096).translate(LOW_NIBBLE)
        else:
            block = rng.randbytes(rng.randint(16, 256)) * rng.randint(4, 32)
        parts.append(block)
        length += len(block)
    return b"".join(parts)[:size]


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def make_corpus(root):
    rng = random.Random(20240601)
    pool = text_pool(rng, 8 * MB)
    for i in range(20):
        write(root / "text" / f"text{i:02}.txt", text_file(rng, pool, 5 * MB))
    for i in range(10):
        write(root / "binary" / f"data{i:02}.bin", binary_file(rng, 8 * MB))
    for i in range(4):
        write(root / "random" / f"noise{i}.bin", rng.randbytes(15 * MB))
    for i in range(6000):
        size = rng.randint(100, 8192)
        data = text_file(rng, pool, size) if i % 3 else rng.randbytes(size)
        write(root / "small" / f"dir{i % 60:02}" / f"file{i:04}.dat", data)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_corpus.py FOLDER")
    make_corpus(Path(sys.argv[1]))
