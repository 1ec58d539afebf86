// Facade creation and level load, with the bake's progress line and the message for a level that
// cannot be loaded.
#include "host/LevelLoader.h"

#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "host/BakeProgressLine.h"
#include "io/LevelSource.h"
#include "raster/Renderer.h"

namespace quarnel {

std::unique_ptr<Canvas3D> LevelLoader::load(const std::string& path, std::ostream& err, int threads,
                                            bool referenceRaster) {
    std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
    const BakeProgressLine progress; // the load bakes the light maps
    if (canvas && canvas->getEngine() != nullptr) {
        if (Renderer* renderer = canvas->getEngine()->getRenderer()) {
            renderer->setThreadCount(threads);
            renderer->setReferenceRaster(referenceRaster);
        }
    }
    if (!canvas || !canvas->loadLevel(path.c_str())) {
        canvas.reset();
        err << "Level could not be loaded: " << path << "\n";
        const std::string advice = LevelSource::advice(path);
        if (!advice.empty()) {
            err << advice << "\n";
        }
        return nullptr;
    }
    return canvas;
}

} // namespace quarnel
