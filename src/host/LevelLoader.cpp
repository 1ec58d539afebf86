// Facade creation and level load, with the bake's progress line and the message for a level that
// cannot be loaded.
#include "host/LevelLoader.h"

#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "host/BakeProgressLine.h"
#include "host/LevelBuilder.h"
#include "io/LevelSource.h"
#include "raster/Renderer.h"

namespace quarnel {

namespace {

std::unique_ptr<Canvas3D> refuse(const std::string& path, std::ostream& err) {
    err << "Level could not be loaded: " << path << "\n";
    return nullptr;
}

} // namespace

void LevelLoader::configure(Canvas3D& canvas, int threads, bool referenceRaster) {
    if (Engine* engine = canvas.getEngine()) {
        if (Renderer* renderer = engine->getRenderer()) {
            renderer->setThreadCount(threads);
            renderer->setReferenceRaster(referenceRaster);
        }
    }
}

std::unique_ptr<Canvas3D> LevelLoader::load(const std::string& path, std::ostream& err, int threads,
                                            bool referenceRaster) {
    if (LevelSource::isSource(path)) {
        LevelBuilder level(path);
        return load(level, err, threads, referenceRaster);
    }
    std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
    const BakeProgressLine progress; // the load bakes the light maps
    if (canvas) {
        configure(*canvas, threads, referenceRaster);
    }
    if (!canvas || !canvas->loadLevel(path.c_str())) {
        canvas.reset();
        return refuse(path, err);
    }
    return canvas;
}

void LevelLoader::reportFailure(const LevelBuilder& level, std::ostream& err) {
    err << level.getMessages();
    if (level.isSource()) {
        err << level.getPath() << ": " << level.getErrorCount() << " error"
            << (level.getErrorCount() == 1 ? "" : "s") << " in the level source; nothing loaded\n";
    } else {
        err << level.getFirstError() << "\n";
    }
}

std::unique_ptr<Canvas3D> LevelLoader::load(LevelBuilder& level, std::ostream& err, int threads,
                                            bool referenceRaster) {
    if (!level.build()) {
        reportFailure(level, err);
        return refuse(level.getPath(), err);
    }
    err << level.getMessages(); // warnings
    std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
    const BakeProgressLine progress;
    if (canvas) {
        configure(*canvas, threads, referenceRaster);
    }
    if (!canvas || !canvas->loadLevel(level.getBytes().data(), level.getBytes().size())) {
        canvas.reset();
        return refuse(level.getPath(), err);
    }
    return canvas;
}

} // namespace quarnel
