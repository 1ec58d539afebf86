// The level compiler's public face: what a program needs to compile a level source (the compiler,
// its messages, the cache of generated textures kept between compiles) or to turn a level file
// back into a source, and the layout check's shared floor area for a level file's rooms. Code
// outside tools/mapc includes this header and none of the folders'.
#pragma once

#include "mapc/core/Diagnostics.h"
#include "mapc/level/Decompiler.h"
#include "mapc/level/LayoutChecker.h"
#include "mapc/level/LevelCompiler.h"
#include "mapc/pictures/PictureCache.h"
