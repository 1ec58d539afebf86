/*
 * Builds the message for a generator name that is not in the table, listing the known names in the
 * order given.
 */
#include "mapc/pictures/GeneratorTable.h"

namespace quarnel::mapc {

std::string GeneratorTable::unknown(const std::string& kind, const std::string& name,
                                    const std::vector<std::string>& known) {
    std::string error = "unknown " + kind + " generator '" + name + "'; known are:";
    for (const std::string& each : known) {
        error += " " + each;
    }
    return error;
}

} // namespace quarnel::mapc
