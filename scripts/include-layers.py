#!/usr/bin/env python3
"""Checks that #include lines run only down the layer order (see docs/architecture.md).

Two trees are checked: the engine's folders in src/ and the level compiler's in tools/mapc/. An
arrow is one pair of folders (from, to) joined by at least one `#include "to/..."` line (in the
compiler, `#include "mapc/to/..."`). It runs back up when `to` stands above `from` in the tree's
layers. Every such line must be on the tree's allow-list below, with its reason in
docs/architecture.md. Code outside the compiler reaches it only through its one public header.

Exits 1 when an include runs back up and is not allowed, when a folder stands in no layer, or when
code outside the compiler includes one of its inner headers; 0 otherwise. --lines lists every
include line that runs back up; --root checks another tree of the same shape (the script's test).
"""
import argparse
import pathlib
import re
import sys

# Lowest first; folders on one rank may include each other but neither includes the other's rank.
SRC_LAYERS = [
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
# The include lines of src/ that run back up on purpose, as "file: included header".
SRC_ALLOWED = {
    "world/Tile.h: lighting/LightMap.h",
    "world/Zone.h: lighting/LightPoint.h",
    "raster/Renderer.cpp: engine/Text.h",
}

# The compiler: the ground everything stands on, the readers of pictures and the builders of rooms,
# the readers of the source (a material or a particle names its picture), the level put together
# and checked; "" is the compiler's own top (its public header and main.cpp).
MAPC_LAYERS = [
    ["core"],
    ["pictures", "rooms"],
    ["source"],
    ["level"],
    [""],
]
MAPC_ALLOWED = set()

# The compiler's public header, the only one of its headers code outside tools/mapc includes.
MAPC_FACE = "mapc/Compiler.h"

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def rank_table(layers):
    return {folder: rank for rank, folders in enumerate(layers) for folder in folders}


def sources(root):
    """Every header and source file under root, sorted, as (path, path relative to root)."""
    if not root.is_dir():
        return []
    return [(path, path.relative_to(root)) for path in sorted(root.rglob("*"))
            if path.suffix in (".h", ".cpp") and path.is_file()]


def includes(path):
    for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
        match = INCLUDE.match(line)
        if match:
            yield match.group(1)


class Report:
    def __init__(self):
        self.problems = []

    def fail(self, message):
        self.problems.append(message)


def check_tree(name, root, layers, allowed, prefix, report, list_lines, foreign=()):
    """Checks one tree: folders are the first part of a path below root; an include names a folder
    by its first part after prefix (includes starting with a foreign prefix belong to another
    tree). Prints the tree's arrows; problems go to report."""
    rank = rank_table(layers)
    arrows = {}  # (from, to) -> ["file: header"]
    used_allowances = set()
    for path, relative in sources(root):
        source = relative.parts[0] if len(relative.parts) > 1 else ""
        if source not in rank:
            report.fail(f"{name}: folder '{source}' ({relative}) stands in no layer")
            continue
        for header in includes(path):
            if not header.startswith(prefix) or header.startswith(foreign):
                continue
            parts = header[len(prefix):].split("/")
            if not prefix and len(parts) == 1:
                continue  # a header beside the file, not a folder's
            target = parts[0] if len(parts) > 1 else ""
            if target == source:
                continue
            if target not in rank:
                report.fail(f"{name}: {relative} includes \"{header}\" from a folder in no layer")
                continue
            arrows.setdefault((source, target), []).append(f"{relative.as_posix()}: {header}")

    upward = {pair: lines for pair, lines in arrows.items() if rank[pair[1]] > rank[pair[0]]}
    upward_lines = sum(len(lines) for lines in upward.values())
    print(f"{name}: arrows between folders: {len(arrows)}, running back up: {len(upward)} "
          f"({upward_lines} include lines)")
    for (source, target), lines in sorted(upward.items()):
        print(f"  {source or '(top)'} -> {target or '(top)'} ({len(lines)})")
        for line in lines:
            if line in allowed:
                used_allowances.add(line)
                if list_lines:
                    print(f"      {line} (allowed)")
            else:
                if list_lines:
                    print(f"      {line}")
                report.fail(f"{name}: {line} runs back up ({target} stands above {source or '(top)'})")
    for stale in sorted(allowed - used_allowances):
        print(f"  note: the allowed include '{stale}' is no longer there; take it off the list")


def check_face(root, folders, report):
    """Code in folders outside the compiler includes only the compiler's public header."""
    for folder in folders:
        base = root / folder
        for path, relative in sources(base):
            for header in includes(path):
                if header.startswith("mapc/") and header != MAPC_FACE:
                    report.fail(f"{folder}/{relative.as_posix()} includes \"{header}\": outside the "
                                f"compiler include only \"{MAPC_FACE}\"")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent, type=pathlib.Path,
                        help="the source tree (with src/ and tools/mapc/)")
    parser.add_argument("--lines", action="store_true", help="list every include line that runs back up")
    args = parser.parse_args()

    report = Report()
    # The host reaches the compiler through its public header, which check_face looks at.
    check_tree("src", args.root / "src", SRC_LAYERS, SRC_ALLOWED, "", report, args.lines, foreign=("mapc/",))
    check_tree("tools/mapc", args.root / "tools" / "mapc", MAPC_LAYERS, MAPC_ALLOWED, "mapc/", report, args.lines)
    check_face(args.root, ["src", "tools/mapinfo"], report)

    for problem in report.problems:
        print("error: " + problem, file=sys.stderr)
    if report.problems:
        print(f"{len(report.problems)} include problem{'s' if len(report.problems) != 1 else ''}; "
              "see docs/architecture.md for the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
