"""Runs sfxresgen on messages.txt and on variants of it. The shipped catalogue
must come back out of the generated source text for text, and every message
number the program uses must name a text; the good variants must produce a
source file, the bad ones must fail and leave none behind (not even a stale
one from an earlier run). Counts and limits come from the headers the stub
is built with.

usage: resgen_test.py SFXRESGEN MESSAGES.txt
"""
import ast
import os
import re
import subprocess
import sys
import tempfile
import zlib

STUB_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read(path):
    with open(path, encoding="ascii") as f:
        return f.read()


def header_constant(name, header):
    value = re.search(rf"\b{name}\s*=\s*(\d+)", read(os.path.join(STUB_DIR, header)))
    assert value, f"no {name} in {header}"
    return int(value.group(1))


MESSAGE_COUNT = header_constant("kCatalogueEntries", "resources/compressed_resources.h") - 1
# The texts must leave room for the main template's copy inside the block.
TEXTS_LIMIT = (header_constant("kCatalogueBlockSize", "resources/catalogue_layout.h")
               - header_constant("kMainTemplateCopySize", "resources/catalogue_layout.h"))


def messages_of(lines):
    """Number -> text of the catalogue lines."""
    texts = {}
    for line in lines:
        if line and not line.startswith("#"):
            number, literal = line.split("\t", 1)
            texts[int(number)] = ast.literal_eval(literal)
    return texts


def texts_length(lines):
    return sum(len(text) + 1 for text in messages_of(lines).values())


def with_text(lines, number, literal):
    prefix = f"{number}\t"
    return [prefix + literal if line.startswith(prefix) else line
            for line in lines]


def c_literal(text):
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    return f'"{escaped}"'


def padded_to(lines, total):
    """The last message grown so that the texts take total bytes."""
    last = MESSAGE_COUNT - 1
    grown = messages_of(lines)[last] + "x" * (total - texts_length(lines))
    return with_text(lines, last, c_literal(grown))


def cases(lines):
    first, last = 0, MESSAGE_COUNT - 1
    return [
        ("as shipped", lines, True),
        ("texts at the limit", padded_to(lines, TEXTS_LIMIT), True),
        ("texts one byte over", padded_to(lines, TEXTS_LIMIT + 1), False),
        ("message missing", [l for l in lines if not l.startswith(f"{last}\t")],
         False),
        ("extra message", lines + [f'{MESSAGE_COUNT}\t"more"'], False),
        ("out of order", [l for l in lines if not l.startswith(f"{first}\t")]
         + [l for l in lines if l.startswith(f"{first}\t")], False),
        ("unknown escape", with_text(lines, 3, r'"tab\there"'), False),
        ("text after the quote", with_text(lines, 3, '"a" b'), False),
        ("unterminated", with_text(lines, 3, r'"a\"'), False),
        ("no tab", [l.replace("\t", " ") if l.startswith("5\t") else l
                    for l in lines], False),
    ]


# --- what the generated source holds ------------------------------------------

def generated_array(source, name):
    body = re.search(rf"\b{name}\[\w*\] = \{{(.*?)\}};", source, re.S)
    assert body, f"no {name} in the generated source"
    return [int(value, 0) for value in re.findall(r"0x[0-9a-f]+|\d+", body.group(1))]


def generated_number(source, name):
    return int(re.search(rf"\b{name} = (\d+);", source).group(1))


def round_trip_faults(source, lines):
    """What differs between the catalogue the generated source decodes to
    and the texts of LINES."""
    stream = bytes(generated_array(source, "kCatalogueStream"))
    offsets = generated_array(source, "kCatalogueOffsets")
    decoded = zlib.decompress(stream, -15)
    faults = []
    if len(decoded) != generated_number(source, "kCatalogueDecodedLength"):
        faults.append(f"decoded {len(decoded)} bytes, source says otherwise")
    if len(offsets) != MESSAGE_COUNT + 1:
        faults.append(f"{len(offsets)} offsets")
    for number, text in messages_of(lines).items():
        at = offsets[number]
        got = decoded[at:decoded.index(b"\0", at)].decode("ascii")
        if got != text or offsets[number + 1] != at + len(text) + 1:
            faults.append(f"message {number}: {got!r}")
    password = zlib.decompress(bytes(generated_array(source, "kPasswordTemplateStream")), -15)
    if len(password) != generated_number(source, "kPasswordTemplateDecodedLength"):
        faults.append("password template length")
    return faults


def ids_without_text(lines):
    """Message names the program's code uses whose number has no text."""
    ids = dict(re.findall(r"\b(kMsg\w+) = (\d+)",
                          read(os.path.join(STUB_DIR, "resources", "message_ids.h"))))
    used = set()
    for folder, _, files in os.walk(STUB_DIR):
        for name in files:
            if name.endswith((".cc", ".h")) and not name.endswith("_test.cc") \
                    and name != "message_ids.h":
                used |= set(re.findall(r"\bkMsg\w+", read(os.path.join(folder, name))))
    texts = messages_of(lines)
    return sorted(name for name in used if not texts.get(int(ids[name]), ""))


def main():
    tool, messages = sys.argv[1], sys.argv[2]
    lines = read(messages).splitlines()
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "messages.txt")
        output = os.path.join(work, "out.cc")
        for name, variant, good in cases(lines):
            with open(source, "w", encoding="ascii") as f:
                f.write("\n".join(variant) + "\n")
            with open(output, "w") as f:
                f.write("stale")
            run = subprocess.run([tool, source, output], capture_output=True,
                                 text=True)
            produced = os.path.exists(output)
            faults = []
            if (run.returncode == 0) != good or produced != good:
                faults.append(f"exit {run.returncode}, output "
                              f"{'left' if produced else 'absent'}\n{run.stderr}")
            elif not good and not run.stderr:
                faults.append("no message")
            elif good:
                faults += round_trip_faults(read(output), variant)
            failures += bool(faults)
            print(f"FAIL {name}: " + "; ".join(faults) if faults else f"ok   {name}")
    unnamed = ids_without_text(lines)
    failures += bool(unnamed)
    print(f"FAIL used messages without text: {unnamed}" if unnamed
          else "ok   every message the code uses has a text")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
