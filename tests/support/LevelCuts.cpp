/*
 * Finds byte offsets at which a written level can be cut so that it ends inside a section, by
 * writing it section by section and noting the stream position around each.
 */
#include "support/LevelCuts.h"

#include "io/LevelFormat.h"
#include "levelfile/DataOutputStream.h"
#include "levelfile/LevelReader.h"
#include "levelfile/MapWriter.h"
#include "support/TestLevels.h"

#include <cstdint>

namespace quarnel::test {

std::vector<LevelCut> cutsThrough(const LevelData& level) {
    std::vector<LevelCut> cuts;
    DataOutputStream out;
    MapWriter::writeHeader(out, level);
    std::int64_t zoneCountEnd = 0;
    for (const LevelFormat::Section section : LevelFormat::sections) {
        const std::int64_t start = out.position();
        MapWriter::writeSection(out, section, level);
        const std::int64_t end = out.position();
        std::vector<std::int64_t> places;
        if (section == LevelFormat::Section::Materials) {
            places = {start + 4, start + 100}; // after the texture count; in the first texture's palette
        } else if (section == LevelFormat::Section::Zones) {
            // The count is a 4-byte int. Until this is set it stays 0, so cuts in earlier sections
            // get false; later ones get true once the count is complete.
            zoneCountEnd = start + 4;
            places = {start + 2}; // inside the zone count
        }
        places.push_back(start + (end - start) / 2);
        for (const std::int64_t place : places) {
            // Drops places on or beyond the section's edges, so an empty section yields no cut.
            if (place > start && place < end) {
                cuts.push_back({static_cast<std::size_t>(place),
                                std::string("cut short in section ") + LevelFormat::name(section) +
                                    " at byte " + std::to_string(place),
                                zoneCountEnd > 0 && place >= zoneCountEnd});
            }
        }
    }
    return cuts;
}

CutLevel cutsOfFile(const std::string& path, std::string& error) {
    LevelData level;
    if (!LevelReader().readFile(path, level, &error)) {
        return {};
    }
    // The offsets index the level as written anew, not the bytes of the file at `path`.
    return {bytesOf(level), cutsThrough(level)};
}

} // namespace quarnel::test
