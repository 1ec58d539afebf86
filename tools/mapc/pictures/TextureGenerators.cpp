/*
 * Maps the generator names of level textures to the functions that paint them, and hands that map
 * to the shared GeneratorTable code. Listing the names and painting a picture both go through the
 * same table, so one entry there serves both. The painters receive only a TextureCanvas, which
 * carries the request, parameters, output picture and seed.
 */
#include "mapc/pictures/TextureGenerators.h"

#include "mapc/pictures/BuildingTextures.h"
#include "mapc/pictures/FittingTextures.h"
#include "mapc/pictures/GeneratorTable.h"
#include "mapc/pictures/NatureTextures.h"
#include "mapc/pictures/TextureCanvas.h"

#include <map>

namespace quarnel::mapc {
namespace {

using Generator = void (*)(TextureCanvas&);
const std::map<std::string, Generator>& table() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Keys must be unique: a std::map keeps the first of two equal keys and silently drops
    // the second. The map orders itself by key, whatever the order written here.
    static const std::map<std::string, Generator> generators = {{"banner", FittingTextures::banner},
                                                                {"bricks", BuildingTextures::bricks},
                                                                {"door", FittingTextures::door},
                                                                {"fire", NatureTextures::fire},
                                                                {"flagstones", BuildingTextures::flagstones},
                                                                {"grass", NatureTextures::grass},
                                                                {"grille", FittingTextures::grille},
                                                                {"lava", NatureTextures::lava},
                                                                {"marble", BuildingTextures::marble},
                                                                {"metal", BuildingTextures::metal},
                                                                {"noise", NatureTextures::noise},
                                                                {"planks", BuildingTextures::planks},
                                                                {"sky", NatureTextures::sky},
                                                                {"solid", NatureTextures::solid},
                                                                {"tiles", BuildingTextures::tiles},
                                                                {"water", NatureTextures::water},
                                                                {"window", FittingTextures::window}};
    return generators;
}

} // namespace

std::vector<std::string> TextureGenerators::names() {
    return GeneratorTable::names(table());
}

// Success and the error text come straight from GeneratorTable::run. A new generator needs a
// function taking a TextureCanvas& and an entry in table(), with no change here.
bool TextureGenerators::generate(const Request& request, GeneratorParams& params, Picture& out,
                                 std::string* error) {
    return GeneratorTable::run(table(), "texture", request, params, out, error);
}

} // namespace quarnel::mapc
