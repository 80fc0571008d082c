#!/usr/bin/env python3
"""Prints how the folders of stub/ include each other and checks the layers.

Each line is "FROM -> TO  N": N includes in FROM's files (tests left out)
name a header in TO. The folders are layered, top to bottom, as LAYERS
lists them; a folder includes its own headers and those of folders below
it. An include against that direction is allowed only with a comment on
its line saying why, and only MAX_UPWARD of them. The check fails on an
unexplained upward include, on too many, or on a cycle between folders
that does not pass through an explained one.
"""
import collections
import pathlib
import re
import sys

LAYERS = ["ui", "shell", "extract", "payload", "decode", "base",
          "resources", "platform"]
MAX_UPWARD = 2
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^/"]+)/[^"]+"(.*)$')


def includes(stub):
    """Yields (from folder, to folder, file, line text) for each include."""
    for path in sorted(stub.glob("*/*")):
        if path.suffix not in (".cc", ".h") or "_test" in path.stem:
            continue
        for line in path.read_text(encoding="utf-8").splitlines():
            match = INCLUDE.match(line)
            if match and match.group(1) != path.parent.name and \
                    (stub / match.group(1)).is_dir():
                yield path.parent.name, match.group(1), path, line, match.group(2)


def find_cycle(edges):
    graph = collections.defaultdict(set)
    for source, target in edges:
        graph[source].add(target)
    state = {}  # absent: unseen, 1: on the current path, 2: done

    def visit(node, path):
        state[node] = 1
        for nxt in sorted(graph[node]):
            if state.get(nxt) == 1:
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                cycle = visit(nxt, path + [nxt])
                if cycle:
                    return cycle
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            cycle = visit(node, [node])
            if cycle:
                return cycle
    return None


def rank(folder):
    return LAYERS.index(folder) if folder in LAYERS else -1


def main():
    stub = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                        pathlib.Path(__file__).resolve().parent.parent / "stub")
    edges = collections.Counter()
    layered = set()  # the edges a cycle must not use: all but explained ones
    upward = []
    failures = []
    for source, target, path, line, rest in includes(stub):
        edges[(source, target)] += 1
        explained = rank(target) < rank(source) and "//" in rest
        if not explained:
            layered.add((source, target))
        if rank(source) < 0 or rank(target) < 0:
            failures.append(f"{path}: folder not in the layer list: {line}")
        elif rank(target) < rank(source):
            upward.append((path, line))
            if "//" not in rest:
                failures.append(f"{path}: upward include without a reason: {line}")
    for (source, target), count in sorted(edges.items()):
        print(f"{source} -> {target}  {count}")
    print(f"upward includes: {len(upward)}")
    for path, line in upward:
        print(f"  {path.relative_to(stub)}: {line.strip()}")
    if len(upward) > MAX_UPWARD:
        failures.append(f"{len(upward)} upward includes; at most {MAX_UPWARD}")
    cycle = find_cycle(layered)
    if cycle:
        failures.append("cycle: " + " -> ".join(cycle))
    for failure in failures:
        print(failure)
    print("layers hold" if not failures else "layers broken")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
