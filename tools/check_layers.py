#!/usr/bin/env python3
"""Refuses includes that point up the layer order or across the scene folders.

Every #include "folder/..." of a layer folder must name its own folder or a
folder of a lower layer. Prints file:line for each offence; exits 1 if any.
"""
import os
import re
import sys

# The one table of layers, lowest first; folders on one row are siblings
# and never include each other.
LAYERS = [
    ["platform"],
    ["engine"],
    ["gamedata"],
    ["ui"],
    ["script"],
    ["scene"],
    ["panels"],
    ["campaign", "battle", "frontend"],
    ["app"],
]
RANK = {folder: rank for rank, row in enumerate(LAYERS) for folder in row}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/')


def check(root):
    offences = []
    for folder in sorted(RANK):
        base = os.path.join(root, folder)
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith((".h", ".hpp", ".cpp", ".cc")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for line_no, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m or m.group(1) not in RANK:
                            continue
                        target = m.group(1)
                        if target == folder:
                            continue
                        if RANK[target] > RANK[folder]:
                            why = "upward"
                        elif RANK[target] == RANK[folder]:
                            why = "sideways"
                        else:
                            continue
                        rel = os.path.relpath(path, root)
                        offences.append(f"{rel}:{line_no}: {why} include of {target}/ from {folder}/: {line.strip()}")
    return offences


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    offences = check(os.path.abspath(root))
    for o in offences:
        print(o, file=sys.stderr)
    if offences:
        print(f"layer check: {len(offences)} include(s) break the layer order", file=sys.stderr)
        return 1
    print("layer check: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
