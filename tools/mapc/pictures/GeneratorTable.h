// The name table the texture and sprite generators share: the generator a level names is looked up
// and run on a fresh picture, and an unknown name is answered with the list of the known ones.
#pragma once

#include "mapc/pictures/GeneratorParams.h"
#include "mapc/pictures/Picture.h"

#include <map>
#include <string>
#include <vector>

namespace quarnel::mapc {

class GeneratorTable {
public:
    virtual ~GeneratorTable() = default;

    // TextureGenerators and SpriteGenerators: the names of a table, in order.
    template <typename Generator>
    static std::vector<std::string> names(const std::map<std::string, Generator>& table) {
        std::vector<std::string> out;
        for (const auto& [name, generator] : table) {
            out.push_back(name);
        }
        return out;
    }

    // TextureGenerators and SpriteGenerators: sizes out as the request asks and paints it with the
    // generator it names, given a Ctx of {request, params, out, width, height, seed}. False when the
    // name is not in the table; error then names the known ones.
    template <typename Ctx, typename Request>
    static bool run(const std::map<std::string, void (*)(Ctx&)>& table, const std::string& kind,
                    const Request& request, GeneratorParams& params, Picture& out, std::string* error) {
        const auto it = table.find(request.generator);
        if (it == table.end()) {
            if (error != nullptr) {
                *error = unknown(kind, request.generator, names(table));
            }
            return false;
        }
        out = Picture(request.width, request.height);
        Ctx ctx{request, params, out, request.width, request.height, request.seed};
        it->second(ctx);
        return true;
    }

private:
    // "unknown <kind> generator '<name>'; known are: <each known name after a space>".
    static std::string unknown(const std::string& kind, const std::string& name,
                               const std::vector<std::string>& known);
};

} // namespace quarnel::mapc
