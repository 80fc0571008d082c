"""The control ids of the stub's dialogs, read from the header that the
templates and the program take them from."""

import re

from sfxtest import REPO_DIR

HEADER = REPO_DIR / "stub" / "resources" / "control_ids.h"


def read_control_ids(header=HEADER):
    """{"kMeter": 201, ...}: every "const int kName = id;" line."""
    lines = re.findall(r"^const int (k\w+) = (\d+);$", header.read_text(), re.M)
    return {name: int(value) for name, value in lines}


CONTROL_IDS = read_control_ids()
