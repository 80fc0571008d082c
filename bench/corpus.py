"""The extraction benchmark's corpora: generated, the same bytes on every run
(seeded), their sizes multiplied by a scale.

  small  10,000 files of 1-8 KB in 100 folders, two thirds text, one third
         random
  large  6 text files, 300 MB in all
  stored 200 MB of random bytes in 4 files, stored
  noise  200 MB in 4 files of bytes drawn from 192 values: no repeats, so
         Deflate codes every byte as a literal (about 95 % of the size)
  one    one text file of 4 KB at every scale: what a program costs before
         and after its work, its start-up
"""

import random
from pathlib import Path

MB = 1 << 20
WORDS = ("the of and to in is that for it as with was on be by this are from "
         "archive extract folder header central directory record signature "
         "deflate inflate window buffer stream entry volume disk password "
         "Windows program message dialog button meter progress error").split()

# The corpora in the order they run, each with how zip stores it.
NAMES = ("small", "large", "stored", "noise", "one")
STORED = {"stored"}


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


LOW_ALPHABET = bytes(i * 3 // 4 for i in range(256))


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def chunks(total, count):
    """COUNT sizes adding up to TOTAL."""
    return [total // count + (1 if i < total % count else 0) for i in range(count)]


def make_small(root, scale, rng, pool):
    count = max(100, round(10000 * scale))
    for i in range(count):
        size = rng.randint(1024, 8192)
        data = text_file(rng, pool, size) if i % 3 else rng.randbytes(size)
        write(root / f"dir{i % 100:02}" / f"file{i:05}.dat", data)


def make_large(root, scale, rng, pool):
    for i, size in enumerate(chunks(round(300 * MB * scale), 6)):
        write(root / f"text{i}.txt", text_file(rng, pool, size))


def make_stored(root, scale, rng, _pool):
    for i, size in enumerate(chunks(round(200 * MB * scale), 4)):
        write(root / f"random{i}.bin", rng.randbytes(size))


def make_noise(root, scale, rng, _pool):
    for i, size in enumerate(chunks(round(200 * MB * scale), 4)):
        write(root / f"noise{i}.bin", rng.randbytes(size).translate(LOW_ALPHABET))


def make_one(root, _scale, rng, _pool):
    write(root / "one.txt", text_file(rng, text_pool(rng, 64 * 1024), 4096))


MAKERS = {"small": make_small, "large": make_large, "stored": make_stored,
          "noise": make_noise, "one": make_one}


def make_corpus(name, root, scale):
    rng = random.Random(f"{name}-20240601")
    pool = text_pool(rng, 8 * MB) if name in ("small", "large") else None
    MAKERS[name](Path(root), scale, rng, pool)
