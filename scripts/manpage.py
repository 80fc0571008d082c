#!/usr/bin/env python3
"""Writes mksfx's manual page from its --help text.

The options, their arguments and their help come from the program itself,
so the page cannot drift from what the program accepts; the sections around
them say what the README's builder section says.

usage: manpage.py MKSFX OUT.1 VERSION
"""
import re
import subprocess
import sys

DESCRIPTION = r"""
.B mksfx
appends a payload (a short text header and a whole ZIP archive) to a copy of
the stub
.I sfxstub.exe
and fills in the configuration block inside it. The result is a 32-bit
Windows program that checks its own image, shows one dialog (destination
folder, "Overwrite files without prompting", Unzip) and extracts every entry
below that folder; run with
.B /auto
on its command line it extracts unattended, as it does with the switches of
other makers' setup programs
.RB ( /S ", " /Q ", " /quiet ", " /silent ,
into the default folder);
.B /?
shows its help box. The default folder may name environment variables
.RI ( %TEMP% ,
.IR %ProgramFiles% ),
expanded on the system the file runs on.
.PP
Given a folder,
.B mksfx
writes the archive itself (sorted, Deflate or stored, whichever is smaller)
and first refuses, each with its reason, every name that Windows could not
write. Given a ZIP archive, it refuses one whose local headers and central
directory disagree, naming the entry. The output is a valid ZIP file too.
The file named by
.B \-o
is replaced only when everything succeeded.
"""

TRAILER = r"""
.SH EXIT STATUS
0 on success (for
.BR \-\-verify :
the file is valid), 1 when the input was refused or the file is not valid,
2 for a command-line error.
.SH FILES
.TP
.I sfxstub.exe
the stub; looked for beside
.B mksfx
and then in
.IR ../share/tarvex-sfx/
relative to its folder, unless
.B \-\-stub
names one.
.SH SEE ALSO
.BR unzip (1),
.BR zip (1),
.BR osslsigncode (1)
"""


def roff_text(text):
    """Escapes a help line for roff: backslashes, hyphens, leading dots."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text.startswith((".", "'")) else text


def option_sections(help_lines):
    """Turns the option part of the help into .SS/.TP blocks.

    An option line starts with two blanks and a dash (or, for the
    self-extracting file's own switches, a slash); its help follows after
    a run of two or more blanks, continued on deeper-indented lines. A line
    at the margin ending in a colon opens a section; any other line is prose.
    """
    out = []
    for line in help_lines:
        if not line.strip():
            continue
        option = re.match(r"^  ([-/]\S.*?)(?:\s{2,}(.*))?$", line)
        if line[0] != " " and line.rstrip().endswith(":"):
            out += [".SS " + roff_text(line.strip().rstrip(":"))]
        elif option:
            out += [".TP", ".B " + roff_text(option.group(1).strip())]
            if option.group(2):
                out.append(roff_text(option.group(2)))
        else:
            out.append(roff_text(line.strip()))
    return out


def main():
    mksfx, target, version = sys.argv[1:4]
    help_text = subprocess.run([mksfx, "--help"], check=True,
                               capture_output=True, text=True).stdout
    lines = help_text.splitlines()
    usage = [l for l in lines
             if re.match(r"^(Usage:|\s+)\s*mksfx ", l)]
    first_option = next(i for i, l in enumerate(lines)
                        if l.startswith("  -"))
    page = [
        '.TH MKSFX 1 "" "mksfx %s" "User Commands"' % version,
        ".SH NAME",
        "mksfx \\- make a self-extracting ZIP file for Windows",
        ".SH SYNOPSIS",
        ".nf",
    ]
    page += [roff_text(re.sub(r"^(Usage:)?\s*", "", l)) for l in usage]
    page += [".fi", ".SH DESCRIPTION", DESCRIPTION.strip(), ".SH OPTIONS"]
    page += option_sections(lines[first_option:])
    page.append(TRAILER.strip())
    with open(target, "w", encoding="utf-8") as out:
        out.write("\n".join(page) + "\n")


if __name__ == "__main__":
    main()
