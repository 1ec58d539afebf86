// Construction and destruction order of the managers and the frame driver's fixed pass order.
#include "engine/Engine.h"

namespace quarnel {

Engine::Engine() = default;

Engine::~Engine() = default;

bool Engine::loadLevel(const char* path) {
    (void)path;
    return false; // no level reader yet
}

void Engine::prepareLighting() {}

void Engine::resize(int pictureWidth, int pictureHeight, std::uint8_t* pixels) {
    framePixels = pixels;
    width = pictureWidth;
    height = pictureHeight;
    ready = 1;
}

void Engine::renderFrame() {
    if (ready == 0) {
        return;
    }
    // 1. camera update
    inFrame = 1;
    // 2. frame timer; 3.-7. view vectors and matrices; 8. empty the per-frame lists;
    // 9. portal traversal; 10. texture shifting and animations; 11. sky pass; 12. depth clear;
    // 13. tile pass; 14. particle pass; 15. overlay; 16. turn-speed adjustment
    ++frameCount;
    inFrame = 0; // 17.
}

} // namespace quarnel
