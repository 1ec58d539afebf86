// The engine: owns every manager of the world, loads the level, has the light maps baked and
// renders one frame on request by running the fixed sequence of passes. It knows nothing of
// windows; the facade (Canvas3D) and the hosts drive it.
#pragma once

#include "engine/SingleInstance.h"

#include <cstdint>

namespace quarnel {

class Engine : public SingleInstance<Engine> {
public:
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Canvas3D::loadLevel: reads the whole level file; false when it cannot be loaded.
    bool loadLevel(const char* path);
    // Canvas3D::loadLevel after a successful load: bakes every light map once.
    void prepareLighting();
    // Canvas3D::resize: makes the view frustum, sets up the renderer over `pixels`, becomes ready.
    void resize(int pictureWidth, int pictureHeight, std::uint8_t* pixels);
    // One frame; does nothing until resize has run.
    void renderFrame();

    bool isReady() const { return ready != 0; }
    bool isInFrame() const { return inFrame != 0; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    std::uint8_t* getPixels() const { return framePixels; }
    // How many frames renderFrame has completed; headless runs and tests read it.
    std::uint64_t getFrameCount() const { return frameCount; }

private:
    friend class SingleInstance<Engine>;
    Engine();

    std::uint8_t inFrame = 0;      // 1 while renderFrame runs; key actions are refused meanwhile
    std::uint8_t statisticsOn = 0; // overlay switch, toggled by F1
    float framesPerSecond = 0.0f;  // written by the overlay, read by the turn-speed adjustment
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::uint8_t ready = 0;                 // 1 once resize has run
    std::uint8_t* framePixels = nullptr;    // first pixel byte of the facade's frame buffer; not owned
    std::uint64_t frameCount = 0;
};

} // namespace quarnel
