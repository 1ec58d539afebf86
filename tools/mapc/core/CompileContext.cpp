/*
 * Turns file names from the description into paths, recording them in inputs, and parser positions
 * into places for messages.
 */
#include "mapc/core/CompileContext.h"

namespace quarnel::mapc {

CompileContext::CompileContext(Diagnostics& diagnostics, std::string sourceName, std::string baseDirectory)
    : diag(diagnostics), file(std::move(sourceName)), base(std::move(baseDirectory)) {
    // Copied from the member, since sourceName has already been moved from.
    places.file = file;
}

std::string CompileContext::resolvePath(const std::string& name) {
    // With base "maps", "a.png" becomes "maps/a.png" while "/a.png" stays as it is.
    std::string path = name.empty() || name[0] == '/' || base.empty() ? name : base + "/" + name;
    if (!path.empty()) {
        inputs.push_back(path);
    }
    return path;
}

SourcePlace CompileContext::placeOf(const toml::node& node) const {
    const toml::source_region& region = node.source();
    return {file, int(region.begin.line), int(region.begin.column)};
}

} // namespace quarnel::mapc
