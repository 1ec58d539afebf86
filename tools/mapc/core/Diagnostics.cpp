/*
 * Appends errors and warnings to one list in the order found and renders them as text on request.
 */
#include "mapc/core/Diagnostics.h"

#include <cstdio>

namespace quarnel::mapc {

void Diagnostics::error(const SourcePlace& place, const std::string& message) {
    list.push_back({place, true, message});
    // Must rise with each error added, because the warning count is the list's size minus this.
    ++errorCount;
}

void Diagnostics::warning(const SourcePlace& place, const std::string& message) {
    list.push_back({place, false, message});
}

std::string Diagnostics::format(const Diagnostic& diagnostic) {
    std::string text = diagnostic.place.file.empty() ? std::string("<input>") : diagnostic.place.file;
    // An unknown line drops the whole position, as in "a.toml: error: ..."; a known line without a
    // column shows column 1.
    if (diagnostic.place.line > 0) {
        text += ":" + std::to_string(diagnostic.place.line) + ":" +
                std::to_string(diagnostic.place.column > 0 ? diagnostic.place.column : 1);
    }
    text += diagnostic.isError ? ": error: " : ": warning: ";
    text += diagnostic.message;
    return text;
}

std::string Diagnostics::format() const {
    std::string text;
    for (const Diagnostic& diagnostic : list) {
        text += format(diagnostic);
        text += '\n';
    }
    return text;
}

std::string number(double value) {
    // Six significant digits: 1234567 comes out as 1.23457e+06.
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace quarnel::mapc
