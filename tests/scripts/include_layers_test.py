#!/usr/bin/env python3
"""The include-layers check on tiny trees written for each case: a clean tree passes, and each kind
of planted fault (an upward include in src/ or in the compiler, an inner compiler header included
from the host, a folder in no layer) fails with a line naming it."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None


def plant(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


# A tree of the real shape, every include running down.
CLEAN = {
    "src/base/Log.h": "#pragma once\n",
    "src/world/Zone.h": '#include "base/Log.h"\n#include "Local.h"\n',
    "src/world/Tile.h": '#include "lighting/LightMap.h"\n',  # on the allow-list
    "src/lighting/LightMap.h": '#include "world/Zone.h"\n',
    "src/host/LevelBuilder.cpp": '#include "mapc/Compiler.h"\n#include "engine/Engine.h"\n',
    "src/engine/Engine.h": '#include "raster/Renderer.h"\n',
    "tools/mapc/core/Diagnostics.h": "#pragma once\n",
    "tools/mapc/pictures/Noise.cpp": '#include "mapc/core/Diagnostics.h"\n',
    "tools/mapc/source/ZoneReader.cpp": '#include "mapc/pictures/Noise.h"\n#include "levelfile/LevelData.h"\n',
    "tools/mapc/level/LevelCompiler.cpp": '#include "mapc/source/ZoneReader.h"\n',
    "tools/mapc/Compiler.h": '#include "mapc/level/LevelCompiler.h"\n',
    "tools/mapc/main.cpp": '#include "mapc/Compiler.h"\n',
    "tools/mapinfo/main.cpp": '#include "io/OutputFile.h"\n',
}

# Each fault: files written over the clean tree, and a piece of the message that must name it.
FAULTS = [
    ("upward in src", {"src/base/Log.h": '#include "world/Zone.h"\n'}, "base/Log.h: world/Zone.h runs back up"),
    ("upward in the compiler", {"tools/mapc/core/Diagnostics.h": '#include "mapc/level/LevelCompiler.h"\n'},
     "core/Diagnostics.h: mapc/level/LevelCompiler.h runs back up"),
    ("pictures on source", {"tools/mapc/pictures/Noise.cpp": '#include "mapc/source/ZoneReader.h"\n'},
     "pictures/Noise.cpp: mapc/source/ZoneReader.h runs back up"),
    ("a folder on the compiler's top", {"tools/mapc/level/LevelCompiler.cpp": '#include "mapc/Compiler.h"\n'},
     "level/LevelCompiler.cpp: mapc/Compiler.h runs back up"),
    ("the host past the face", {"src/host/LevelBuilder.cpp": '#include "mapc/level/LevelCompiler.h"\n'},
     'src/host/LevelBuilder.cpp includes "mapc/level/LevelCompiler.h"'),
    ("the inspector past the face", {"tools/mapinfo/main.cpp": '#include "mapc/core/Diagnostics.h"\n'},
     'tools/mapinfo/main.cpp includes "mapc/core/Diagnostics.h"'),
    ("a folder in no layer", {"src/sound/Mixer.cpp": '#include "base/Log.h"\n'}, "folder 'sound'"),
    ("an include of a folder in no layer", {"tools/mapc/level/LevelCompiler.cpp": '#include "mapc/extra/X.h"\n'},
     'includes "mapc/extra/X.h" from a folder in no layer'),
]


def run(root):
    return subprocess.run([sys.executable, SCRIPT, "--root", str(root), "--lines"], capture_output=True, text=True)


class IncludeLayersTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        with tempfile.TemporaryDirectory() as folder:
            plant(pathlib.Path(folder), CLEAN)
            result = run(folder)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("(allowed)", result.stdout)

    def test_each_planted_fault_fails(self):
        for name, files, message in FAULTS:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                plant(pathlib.Path(folder), {**CLEAN, **files})
                result = run(folder)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(message, result.stderr)


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main()
