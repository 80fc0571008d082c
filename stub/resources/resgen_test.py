"""Runs sfxresgen on variants of messages.txt: the good ones must produce a
source file, the bad ones must fail and leave none behind (not even a stale
one from an earlier run).

usage: resgen_test.py SFXRESGEN MESSAGES.txt
"""
import ast
import os
import subprocess
import sys
import tempfile

# The texts may take 5619 - 1024 bytes, so that the main template's 1024-byte
# copy stays inside the catalogue block.
TEXTS_LIMIT = 5619 - 1024


def texts_length(lines):
    return sum(len(ast.literal_eval(line.split("\t", 1)[1])) + 1
               for line in lines if line and not line.startswith("#"))


def with_text(lines, number, literal):
    prefix = f"{number}\t"
    return [prefix + literal if line.startswith(prefix) else line
            for line in lines]


def padded_to(lines, total):
    """Message 26 (reserved) grown so that the texts take total bytes."""
    return with_text(lines, 26, '"' + "x" * (total - texts_length(lines)) + '"')


def cases(lines):
    messages = [line for line in lines if line and not line.startswith("#")]
    return [
        ("as shipped", lines, True),
        ("texts at the limit", padded_to(lines, TEXTS_LIMIT), True),
        ("texts one byte over", padded_to(lines, TEXTS_LIMIT + 1), False),
        ("message missing", [l for l in lines if not l.startswith("51\t")],
         False),
        ("extra message", lines + ['52\t"more"'], False),
        ("out of order", [l for l in lines if not l.startswith("7\t")]
         + [messages[7]], False),
        ("unknown escape", with_text(lines, 3, r'"tab\there"'), False),
        ("text after the quote", with_text(lines, 3, '"a" b'), False),
        ("unterminated", with_text(lines, 3, r'"a\"'), False),
        ("no tab", [l.replace("\t", " ") if l.startswith("5\t") else l
                    for l in lines], False),
    ]


def main():
    tool, messages = sys.argv[1], sys.argv[2]
    with open(messages, encoding="ascii") as f:
        lines = f.read().splitlines()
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
            if (run.returncode == 0) != good or produced != good:
                failures += 1
                print(f"FAIL {name}: exit {run.returncode}, output "
                      f"{'left' if produced else 'absent'}\n{run.stderr}")
            elif not good and not run.stderr:
                failures += 1
                print(f"FAIL {name}: no message")
            else:
                print(f"ok   {name}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
