#!/usr/bin/env python3
"""Counts the #include arrows in src/ that run back up the layer order (see docs/architecture.md).

An arrow is one pair of folders (from, to) joined by at least one `#include "to/..."` line in a
file of src/from/. It runs back up when `to` stands above `from` in LAYERS. With --lines every
such include line is listed. Exits 0; the counts are for people, not for the build.
"""
import argparse
import pathlib
import re
import sys

# Lowest first; folders on one rank may include each other but neither includes the other's rank.
LAYERS = [
    ["base"],
    ["io"],
    ["levelfile"],
    ["geometry"],
    ["world"],
    ["animation", "visibility"],
    ["lighting"],
    ["effects"],
    ["raster"],
    ["engine"],
    ["host", "web"],
]
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/[^"]+"')


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--src", default=pathlib.Path(__file__).resolve().parent.parent / "src", type=pathlib.Path)
    parser.add_argument("--lines", action="store_true", help="list every include line that runs back up")
    args = parser.parse_args()

    arrows = {}  # (from, to) -> list of "file: include line"
    unknown = set()
    for path in sorted(args.src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        source = path.relative_to(args.src).parts[0]
        for line in path.read_text(encoding="utf-8").splitlines():
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if target == source:
                continue
            if source not in RANK or target not in RANK:
                unknown.add(source if source not in RANK else target)
                continue
            arrows.setdefault((source, target), []).append(f"{path.relative_to(args.src)}: {line.strip()}")

    upward = {pair: lines for pair, lines in arrows.items() if RANK[pair[1]] > RANK[pair[0]]}
    upward_lines = sum(len(lines) for lines in upward.values())
    print(f"arrows between folders: {len(arrows)}, running back up: {len(upward)} "
          f"({upward_lines} include lines)")
    for (source, target), lines in sorted(upward.items()):
        print(f"  {source} -> {target} ({len(lines)})")
        if args.lines:
            for line in lines:
                print(f"      {line}")
    if unknown:
        print("folders not in the layer order: " + ", ".join(sorted(unknown)), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
