// The quarnel program. The window host is not here yet: this entry point loads the level the
// way the host will and reports what it would do.
#include "engine/Canvas3D.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "Map.dat";
    std::FILE* probe = std::fopen(path, "rb");
    if (probe == nullptr) {
        std::fprintf(stderr, "Map file not found:\n%s\n", path);
        return 255;
    }
    std::fclose(probe);
    std::unique_ptr<quarnel::Canvas3D> canvas(quarnel::Canvas3D::instance());
    if (!canvas || !canvas->loadLevel(path)) {
        std::fprintf(stderr, "Level could not be loaded: %s\n", path);
        return 254;
    }
    std::printf("Would open a 640 x 400 window on %s\n", path);
    return 0;
}
