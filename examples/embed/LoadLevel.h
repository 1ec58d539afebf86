// What both examples do to start: a level file read, or a level source compiled in memory, by the
// library's level builder, and loaded into a new facade.
#pragma once

#include <quarnel/Canvas3D.h>
#include <quarnel/LevelBuilder.h>

#include <cstdio>
#include <memory>
#include <string>

namespace example {

// The facade with the level at `path` loaded and its light maps baked; nullptr, with the compiler's
// messages or the reason on standard error, when it cannot be built or loaded.
inline std::unique_ptr<quarnel::Canvas3D> loadLevel(const std::string& path) {
    quarnel::LevelBuilder level(path);
    if (!level.build()) {
        std::fprintf(stderr, "%s%s\n", level.getMessages().c_str(), level.getFirstError().c_str());
        return nullptr;
    }
    std::fputs(level.getMessages().c_str(), stderr); // the warnings of a source
    std::unique_ptr<quarnel::Canvas3D> canvas(quarnel::Canvas3D::instance());
    if (!canvas || !canvas->loadLevel(level.getBytes().data(), level.getBytes().size())) {
        std::fprintf(stderr, "%s: the level could not be loaded\n", path.c_str());
        return nullptr;
    }
    return canvas;
}

} // namespace example
