// Facade creation and level load, with the bake's progress line and the message for a level that
// cannot be loaded.
#include "host/LevelLoader.h"

#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "host/BakeProgressLine.h"
#include "host/LevelBuilder.h"
#include "host/Options.h"
#include "io/LevelSource.h"
#include "raster/Renderer.h"

namespace quarnel {

namespace {

// Creates the facade, sets up its renderer and loads a level into it, from a path or from a
// LevelBuilder. A source path goes through a temporary builder to the builder overload; that one
// and the level file path both end in loadWith, which does the actual load. Failures end in
// refuse, which writes one line to err, copies it to the caller if asked, and gives back nullptr.
std::unique_ptr<Canvas3D> refuse(const std::string& path, const std::string& reason, std::ostream& err,
                                 std::string* refusal) {
    const std::string line = "Level could not be loaded: " + path + (reason.empty() ? "" : ": " + reason);
    err << line << "\n";
    if (refusal != nullptr) {
        *refusal = line;
    }
    return nullptr;
}

} // namespace

// Both loads: a new facade, its renderer configured, the level read by `read` and baked with the
// progress line; nullptr (the facade gone) when it cannot be loaded.
template <typename Read>
std::unique_ptr<Canvas3D> LevelLoader::loadWith(const std::string& name, std::ostream& err,
                                                const Options& options, std::string* refusal, Read read) {
    std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
    const BakeProgressLine progress; // the load bakes the light maps
    if (canvas) {
        // Set before the read, so that the load already runs with the chosen renderer options.
        configure(*canvas, options);
    }
    if (!canvas || !read(*canvas)) {
        // The reason is copied out before the reset below, because the engine that holds it goes
        // away with the facade.
        const std::string reason =
            canvas && canvas->getEngine() != nullptr ? canvas->getEngine()->getLoadFailure() : std::string();
        canvas.reset();
        return refuse(name, reason, err, refusal);
    }
    return canvas;
}

std::unique_ptr<Canvas3D> LevelLoader::empty(const Options& options) {
    std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
    if (canvas) {
        configure(*canvas, options);
    }
    return canvas;
}

void LevelLoader::configure(Canvas3D& canvas, const Options& options) {
    // Each step is checked, so a facade without an engine or renderer is left as it is.
    if (Engine* engine = canvas.getEngine()) {
        if (Renderer* renderer = engine->getRenderer()) {
            renderer->setThreadCount(options.threads);
            renderer->setSpanKernel(options.spanKernel);
            renderer->setReferenceRaster(options.referenceRaster);
        }
    }
}

std::unique_ptr<Canvas3D> LevelLoader::load(const std::string& path, std::ostream& err,
                                            const Options& options, std::string* refusal,
                                            LevelBuilder::ZoneNames* zoneNames) {
    if (LevelSource::isSource(path)) {
        LevelBuilder level(path);
        std::unique_ptr<Canvas3D> canvas = load(level, err, options, refusal);
        // Copied out here because the builder ends with this block. After a failed build the list
        // is empty; if the build succeeded but the engine refused the level, the names are still
        // handed over.
        if (zoneNames != nullptr) {
            *zoneNames = level.getZoneNames();
        }
        return canvas;
    }
    return loadWith(path, err, options, refusal,
                    [&path](Canvas3D& canvas) { return canvas.loadLevel(path.c_str()); });
}

void LevelLoader::reportFailure(const LevelBuilder& level, std::ostream& err) {
    err << level.getMessages();
    if (level.isSource()) {
        // Gives "1 error" but "0 errors" and "2 errors".
        err << level.getPath() << ": " << level.getErrorCount() << " error"
            << (level.getErrorCount() == 1 ? "" : "s") << " in the level source; nothing loaded\n";
    } else {
        err << level.getFirstError() << "\n";
    }
}

std::unique_ptr<Canvas3D> LevelLoader::load(LevelBuilder& level, std::ostream& err, const Options& options,
                                            std::string* refusal) {
    if (!level.build()) {
        reportFailure(level, err);
        // For a source the reason is left empty, since the compiler's messages have just gone to
        // err; the line then ends after the path.
        return refuse(level.getPath(), level.isSource() ? "" : level.getFirstError(), err, refusal);
    }
    err << level.getMessages(); // warnings
    // Capturing level by reference is sound because loadWith calls the function before it returns.
    return loadWith(level.getPath(), err, options, refusal, [&level](Canvas3D& canvas) {
        return canvas.loadLevel(level.getBytes().data(), level.getBytes().size());
    });
}

} // namespace quarnel
