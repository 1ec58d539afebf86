// The numbered file is made empty first to hold its number; the picture is renamed over it once
// complete (PngWriter writes through a temporary file).
#include "host/Screenshots.h"

#include "engine/Canvas3D.h"
#include "host/PngWriter.h"

#include <cstdio>

namespace quarnel {

bool Screenshots::save(const Canvas3D& canvas, std::string& path, std::string& error) {
    path.clear();
    std::FILE* file = files.createNext(path);
    if (file == nullptr) {
        path.clear();
        error = "cannot make a screenshot file in the working folder";
        return false;
    }
    std::fclose(file);
    if (!PngWriter::write(path, canvas.getPicture(), canvas.getPictureWidth(), canvas.getPictureHeight(),
                          canvas.getStride(), &error)) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

std::string Screenshots::save(const Canvas3D& canvas, std::ostream& err) {
    if (canvas.getPixels() == nullptr) {
        return {};
    }
    std::string path;
    std::string error;
    if (save(canvas, path, error)) {
        err << "quarnel: screenshot " << path << "\n";
        return "Saved " + path;
    }
    if (path.empty()) {
        err << "quarnel: " << error << "\n";
        return "No screenshot: " + error;
    }
    err << "quarnel: screenshot " << path << " failed: " << error << "\n";
    return "No screenshot: " + error;
}

} // namespace quarnel
