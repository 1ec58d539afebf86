// The renderer: owns the depth buffer, the mappers and the frame's work budget, knows the picture
// size and the frame buffer, and hands the frame's triangles, sprites and text to the reference
// mappers or to the fast paths on its worker pool. Tiles come to it fanned into triangles, with
// their texel coordinates and surfaces (the engine's tile pass).
#pragma once

#include "base/SingleInstance.h"
#include "raster/PlanMapper.h"
#include "raster/RasterBins.h"
#include "raster/RasterPool.h"
#include "raster/RasterTriangle.h"
#include "raster/SpanKernel.h"
#include "raster/SpriteMapper.h"
#include "raster/TileRaster.h"
#include "raster/WorkShares.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace quarnel {

class Partikel;
class SurfaceCache;
class Text;
class TextMapper;
class TextureMapper;
class Tile;
class Triangle;

class Renderer : public SingleInstance<Renderer> {
public:
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Bytes from one picture row to the next in the frame buffer the renderer and its mappers
    // write: they address pixel (column, row) at (row x width + column) x 3, with no row padding.
    // The facade's frame buffer stride, which the hosts read, must equal it.
    static constexpr int rowBytes(int width) { return 3 * width; }

    // The picture size, the frame buffer of width x height pixels of 3 bytes (rows of 3 x width
    // bytes, top first) and the view's projection distance in pixels. Makes the depth buffer anew
    // and paints the picture mid grey. A size of 0 or less, or a failed allocation, leaves
    // nothing to draw into.
    void setViewport(int newWidth, int newHeight, std::uint8_t* newFrameBuffer, int newProjectionDistance);
    // Whether drawTiles tests and writes the depth buffer; on at creation.
    void setDepthTest(bool on);
    // Every byte of the depth buffer 0x50 now, every entry RasterTriangle::clearDepth.
    void clearDepth();
    // Triangles a frame may draw for each tile of the level, and the least budget of any level.
    static constexpr std::int64_t TrianglesPerLevelTile = 16;
    static constexpr std::int64_t MinTriangleBudget = 16384;
    // The most of any level: two triangles for each tile of a level at the loader's tile cap.
    static constexpr std::int64_t MaxTriangleBudget = 524288;
    // Pixels a frame may cover, in whole pictures: the demo level covers its picture at most five
    // times, and sixteen pictures take about 80 ms on one core.
    static constexpr std::int64_t PicturesPerFrame = 16;
    // For pictures larger than 640 x 400 the budget is sixteen such pictures (about the same time)
    // or six of the picture itself, whichever is more: a large picture must be covered at least
    // once, but sixteen times 4096 x 4096 took most of a second.
    static constexpr std::int64_t BudgetPicturePixels = 640 * 400;
    static constexpr std::int64_t LargePicturesPerFrame = 6;
    static std::int64_t triangleBudget(std::int64_t levelTiles) {
        return std::clamp(levelTiles * TrianglesPerLevelTile, MinTriangleBudget, MaxTriangleBudget);
    }
    static std::int64_t pixelBudget(std::int64_t width, std::int64_t height) {
        const std::int64_t picture = width * height;
        return picture <= BudgetPicturePixels
                   ? PicturesPerFrame * picture
                   : std::max(PicturesPerFrame * BudgetPicturePixels, LargePicturesPerFrame * picture);
    }

    // Before anything of the frame is drawn: the most triangles and pixels the frame may draw
    // (pixels as the area the triangles and sprites cover on the picture). Past either the rest
    // of the frame's triangles and sprites are left out and the frame counts as truncated.
    void beginFrame(std::int64_t triangleBudget, std::int64_t pixelBudget);

    // The frame's world in one step: the sky box faces drawn without the depth test, the depth
    // buffer cleared, then the tiles drawn with it; each tile's triangles as the tile pass fanned
    // them (Tile::triangleCount), in list order, a triangle whose surface is not cached counted
    // but not drawn. The fast paths give the same bytes with the clear and the sky made by the
    // workers, each on its own rows: the sky last, only where no tile wrote. The triangle count
    // is the tiles' alone.
    void drawSkyAndTiles(std::span<Tile* const> skyFaces, std::span<Tile* const> tiles);
    // The tiles' triangles over the depth buffer as it stands, with the depth test as set.
    void drawTiles(std::span<Tile* const> tiles);
    // Each of the frame's visible particles drawn by the sprite mapper in list order, tested
    // against the depth buffer without writing it.
    void drawSprites(std::span<Partikel* const> particles);
    // Whether the frame since beginFrame left triangles or sprites out for its budget.
    bool isTruncated() const { return truncated; }
    // Pixels the frame's triangles and sprites have covered so far, of the budget beginFrame gave.
    std::int64_t getPixelsCovered() const { return pixelBudgetGiven - pixelsLeft; }
    // Every line record of the text, in order, by the text mapper.
    void drawTexts(const Text& text);
    // A copy of the finished picture (width x height pixels of 3 bytes) with the plan's lines, then
    // its squares, drawn over it (PlanMapper), then the texts again (null entries are skipped) so
    // the plan does not hide them; kept until the next call, its storage kept from frame to frame.
    // The frame buffer stays as the frame left it, so that what the next frame does not draw over
    // holds no plan.
    const std::uint8_t* drawPlan(const std::uint8_t* picture, std::span<const PlanMapper::Line> lines,
                                 std::span<const PlanMapper::Square> squares,
                                 std::span<const Text* const> texts);
    // The tiles' triangles of the last drawSkyAndTiles or drawTiles (the overlay's "Triangles=%d").
    int getTriangleCount() const { return triangleCount; }

    // On, every triangle is drawn by the texture mapper's plain single-threaded loop, the picture
    // every fast path is checked against. Off at creation.
    void setReferenceRaster(bool on) { referenceRaster = on; }
    bool isReferenceRaster() const { return referenceRaster; }
    // The fast paths split the picture's rows among this many workers (0: one per processor the
    // process may run on). Every count draws the same bytes.
    void setThreadCount(int count);
    // The engine, once a frame is drawn: the workers sleep until the next frame.
    void restWorkers();
    int getThreadCount() const { return threadCount; }
    // The kernel the fast paths draw spans with, one this processor runs (runsSpanKernel); at
    // creation the best it runs. Every kernel draws the same bytes.
    void setSpanKernel(SpanKernel kernel) { spanKernel = kernel; }
    SpanKernel getSpanKernel() const { return spanKernel; }
    // One per processor the process may run on (its CPU affinity), at least 1.
    static int coreCount();

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getProjectionDistance() const { return projectionDistance; }
    // Null until a viewport has been set.
    const float* getDepthBuffer() const { return depthBuffer.empty() ? nullptr : depthBuffer.data(); }
    TextureMapper* getTextureMapper() const { return textureMapper.get(); }
    TextMapper* getTextMapper() const { return textMapper.get(); }
    SpriteMapper* getSpriteMapper() const { return spriteMapper.get(); }

private:
    friend class SingleInstance<Renderer>;
    Renderer();

    // The tile's triangles the frame's budget still admits, each counted in triangleCount and
    // charged to the budget; fewer than the tile has once the budget is spent (the frame is then
    // truncated).
    std::span<const Triangle> admit(const Tile& tile);
    // Whether there is a picture to draw into.
    bool canDraw() const;
    // The reference path of drawTiles: every admitted triangle by the texture mapper, in order.
    void drawReference(std::span<Tile* const> tiles);
    // Fills the layer of the bins with the tiles' admitted triangles whose surfaces are cached.
    void queue(std::span<Tile* const> tiles, RasterBins::Layer layer, bool depthTest);
    RasterTarget target();
    // The pool of threadCount workers, made when first needed; null for one worker.
    RasterPool* workers();

    // The sprite and text passes on many workers: bands of rows taken in turn, one per worker.
    class SpriteBands final : public RasterPool::Job {
    public:
        explicit SpriteBands(Renderer& renderer) : renderer(renderer) {}
        void work(int worker) override;
        Renderer& renderer;
        WorkShares bands;
        std::vector<SpriteMapper::Quad> quads; // of the current drawSprites
    };
    class TextBands final : public RasterPool::Job {
    public:
        explicit TextBands(Renderer& renderer) : renderer(renderer) {}
        void work(int worker) override;
        Renderer& renderer;
        WorkShares bands;
        const Text* text = nullptr; // of the current drawTexts
    };

    std::unique_ptr<TextureMapper> textureMapper;
    std::unique_ptr<TextMapper> textMapper;
    SurfaceCache* surfaceCache = nullptr; // the engine's; not owned
    std::unique_ptr<SpriteMapper> spriteMapper;
    int height = 0;
    int width = 0;
    int projectionDistance = 0;          // pixels: the depth at which one unit across is one pixel
    std::uint8_t* frameBuffer = nullptr; // the facade's; not owned
    std::vector<std::uint8_t> planPicture; // the last picture drawPlan made
    std::vector<float> depthBuffer;      // width x height entries, in pixel order
    int triangleCount = 0;
    std::int64_t trianglesLeft = std::numeric_limits<std::int64_t>::max(); // of the frame budget
    std::int64_t pixelsLeft = std::numeric_limits<std::int64_t>::max();
    std::int64_t pixelBudgetGiven = std::numeric_limits<std::int64_t>::max();
    bool truncated = false;

    bool referenceRaster = false;
    int threadCount = 1;              // workers of the fast paths
    SpanKernel spanKernel = bestSpanKernel(); // of the fast paths
    std::unique_ptr<RasterPool> pool; // threadCount workers; made when first needed
    TileRaster tileRaster;            // the fast path of the sky and tiles
    SpriteBands spriteBands{*this};
    TextBands textBands{*this};
};

} // namespace quarnel
