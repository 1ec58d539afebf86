// The engine: owns every manager of the world, loads the level, has the light maps baked and
// renders one frame on request by running the fixed sequence of passes. It knows nothing of
// windows; the facade (Canvas3D) and the hosts drive it.
#pragma once

#include "base/SingleInstance.h"
#include "engine/Action.h"
#include "engine/PlanOverlay.h"
#include "engine/SurfaceUpkeep.h"
#include "engine/Text.h"
#include "engine/Timer.h"
#include "geometry/Matrix.h"
#include "geometry/Vec.h"
#include "raster/BrightnessFilter.h"
#include "visibility/PortalTraversal.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quarnel {

class AnimationManager;
class Camera;
class EngineIO;
class Frustum;
class Map;
class MaterialManager;
class Partikel;
class PartikelManager;
class Renderer;
class SurfaceCache;
class SkyBox;
class Tile;

class Engine : public SingleInstance<Engine> {
public:
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Reads the whole level file into the managers; false when it cannot be loaded.
    bool loadLevel(const char* path);
    // The same from a level's bytes in memory.
    bool loadLevel(const std::uint8_t* data, std::size_t size);
    // After a load: what was wrong with the level's bytes, in words and where; empty when they
    // held a whole level.
    const std::string& getLoadFailure() const;
    // Bakes every light map of the loaded level once; needs a successful load.
    void prepareLighting();
    // Makes the view frustum for the picture size, sets the renderer up over `pixels` (width x
    // height pixels of 3 bytes) and becomes ready to render.
    void resize(int pictureWidth, int pictureHeight, std::uint8_t* pixels);
    // One frame: advanceFrame, then drawFrame. Does nothing until resize has run.
    void renderFrame();
    // The world's part of a frame: the camera moves, the view is placed (the visible tiles and sky
    // faces found), flip-books, shifting textures, animations and the camera zone's particles move
    // one step. Nothing is drawn. Does nothing until resize has run.
    void advanceFrame();
    // The picture of the world as the last advanceFrame left it (or, before any, as the camera
    // stands): passes, overlay, notice, brightness and plan. It moves nothing (the surface cache
    // ages, and the overlay's frame rate, which the turning speed follows, counts drawn frames), so
    // drawing it again gives the same picture. Does nothing until resize has run.
    void drawFrame();
    // Applies an action code, pressed or released; true when a switch changed and the picture
    // should be redrawn now. Refused (false) before resize and during a frame.
    bool handleAction(Action action, bool pressed);
    // A mouse movement under mouse look: turns and tilts the camera from where it looks now, half a
    // degree a pixel (the tilt stops short of straight up and down), and adds to the sums.
    bool mouseLook(std::int32_t dx, std::int32_t dy);

    // Hosts: a message drawn over the bottom of every frame (wrapped, at most three lines), until
    // it is set empty.
    void setNotice(const std::string& message);
    const Text* getNotice() const { return notice.get(); }

    bool isReady() const { return ready != 0; }
    bool isInFrame() const { return inFrame != 0; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    std::uint8_t* getPixels() const { return framePixels; }
    // What the hosts show and save: the last frame at the user's brightness, with the plan while
    // it is on (the frame buffer itself at the default brightness, and before the first frame).
    const std::uint8_t* getPicture() const { return picture != nullptr ? picture : framePixels; }
    // The F6 / F7 brightness step, 0 by default.
    int getBrightnessStep() const { return brightness.getStep(); }
    // How many frames advanceFrame has completed; headless runs and tests read it.
    std::uint64_t getFrameCount() const { return frameCount; }
    Camera* getCamera() const { return camera.get(); }
    Map* getMap() const { return map.get(); }
    const std::vector<Tile*>& getVisibleTiles() const { return visibleTiles; }
    const Frustum* getFrustum() const { return frustum.get(); }
    Renderer* getRenderer() const { return renderer.get(); }
    SurfaceCache* getSurfaceCache() const { return surfaceCache.get(); }
    // The work budget tests: what the last frame's traversal tested.
    const PortalTraversal& getTraversal() const { return traversal; }
    // Whether the last frame stopped at its work budget (tiles placed, triangles or pixels drawn).
    bool isTruncated() const { return truncated; }
    const Matrix& getTranslation() const { return translation; }
    bool isStatisticsOn() const { return statisticsOn != 0; }
    // Whether the plan is drawn over the picture (Tab); off at start.
    bool isPlanOn() const { return planOn != 0; }
    // The plan the last frame drew while the plan was on.
    const PlanOverlay& getPlanOverlay() const { return planOverlay; }
    // The overlay's averaged frame rate; 0 until the overlay has run.
    float getFramesPerSecond() const { return framesPerSecond; }
    std::int32_t getMouseTotalX() const { return mouseTotalX; }
    std::int32_t getMouseTotalY() const { return mouseTotalY; }
    // The particles of the camera's zone inside the view frustum this frame, in the order found.
    const std::vector<Partikel*>& getVisibleParticles() const { return visibleParticles; }
    // The overlay's lines as the last overlay frame left them.
    const Text& getText() const { return text; }

private:
    friend class SingleInstance<Engine>;
    friend class ReloadView; // takes and gives the camera, switches and sums a reload carries
    Engine();

    void buildViewMatrices();
    // Empties the frame's lists and has the portal traversal bring the zones it reaches into view
    // space, collecting the visible tiles.
    void placeTiles();
    // Until a traversal has placed this level's tiles: the view from where the camera stands, with
    // nothing moved.
    void placeFirstView();
    // After the traversal, when the camera's zone shows the sky: the sky box's faces around the
    // eye that lie in view, in skyFaces (empty otherwise).
    void placeSky();
    // When the camera's zone shows the sky: the faces placeSky found, each clipped and given its
    // texel coordinates, an unlit surface and its triangles, for the renderer.
    void skyPass();
    // Clips each visible tile and gives it a surface lit as the switches say, texel coordinates
    // and its triangles.
    void tilePass();
    // The world's step of the particle systems of the camera's zone.
    void moveParticles();
    // After the tiles are drawn: the systems of the camera's zone are projected; the particles
    // inside the view frustum are collected in visibleParticles.
    void particlePass();
    // Last pass of the frame, while the statistics switch is on: times the frame, keeps the
    // ten-frame mean of the frame rate and draws the three lines.
    void overlayPass();
    // After the particle pass: whether the frame stopped at its budget; the first such frame of a
    // level is reported once.
    void noteTruncation();

    std::uint8_t inFrame = 0;      // 1 while a frame advances or draws; key actions are refused meanwhile
    std::uint8_t statisticsOn = 0; // overlay switch, toggled by F1
    std::uint8_t planOn = 0;       // plan switch, toggled by Tab
    PlanOverlay planOverlay;       // the plan of this engine's level; made when first drawn
    Timer timer;                   // started right after the camera update of every frame
    float framesPerSecond = 0.0f;  // written by the overlay, read by the turn-speed adjustment
    // The managers the engine owns, destroyed in the order of ~Engine.
    std::unique_ptr<Map> map;
    std::unique_ptr<Camera> camera;
    std::unique_ptr<EngineIO> engineIO;
    std::unique_ptr<Frustum> frustum; // the view frustum, made by resize
    std::unique_ptr<SkyBox> skyBox;
    std::unique_ptr<AnimationManager> animationManager;
    std::unique_ptr<PartikelManager> partikelManager;
    std::unique_ptr<SurfaceCache> surfaceCache;
    std::unique_ptr<Renderer> renderer;
    MaterialManager* materialManager = nullptr; // owned by engineIO
    std::int32_t height = 0;
    std::int32_t width = 0;
    Vec viewHeading;   // per-frame copies of the camera's heading,
    Vec viewPosition;  // position (stored negated once the matrices are built)
    Vec viewDirection; // and view direction
    Matrix translation;
    Matrix yawRotation;
    Matrix pitchRotation;
    Matrix placement;                        // scratch for placing animated tiles during the traversal
    std::uint8_t ready = 0;                  // 1 once resize has run
    std::vector<Partikel*> visibleParticles; // the last drawn frame's particles inside the view; not owned
    Text text;                               // the overlay's lines
    std::vector<Tile*> visibleTiles;         // this frame's tiles in traversal order; not owned
    PortalTraversal traversal;               // keeps its scratch storage from frame to frame
    bool truncated = false;                  // the last frame stopped at its work budget
    bool truncationLogged = false;           // this level's truncation has been reported
    std::vector<Tile*> skyFaces;             // this frame's sky box faces in view, to draw; keeps its storage
    bool skyShown = false;                   // this frame's camera zone shows the sky (and it can be drawn)
    SurfaceUpkeep surfaceUpkeep;             // flip-books, shifts and lit surfaces of the tiles in view
    std::uint8_t* framePixels = nullptr;     // first pixel byte of the facade's frame buffer; not owned
    BrightnessFilter brightness;             // F6 / F7; applied to a copy of each finished frame
    const std::uint8_t* picture = nullptr;   // the last frame as shown: framePixels or a copy
    std::int32_t mouseTotalX = 0;            // sums of every mouse movement under mouse look
    std::int32_t mouseTotalY = 0;
    std::uint64_t frameCount = 0;
    std::unique_ptr<Text> notice; // the host's message; nullptr: none
    bool worldPlaced = false; // a traversal has put the level's tiles into view space
    // The overlay's frame-rate accumulator: the sum of per-frame rates and how many were added
    // since framesPerSecond was last set (it is set every tenth overlay frame).
    float rateSum = 0.0f;
    std::int32_t rateCount = 0;
};

} // namespace quarnel
