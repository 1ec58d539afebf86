#include "effects/PartikelManager.h"

#include "base/Logging.h"
#include "io/DataInputStream.h"
#include "io/GuardedReader.h"
#include "io/LevelFormat.h"
#include "io/RecordCaps.h"

#include <algorithm>
#include <string>

namespace quarnel {

namespace {

constexpr GuardedReader reader("PartikelManager::load");

// How many of count records of at least minBytes each to read: none for a negative count, and
// for a count the bytes left cannot hold, the records that can at most be there (the whole ones
// and one cut short, whose failure the reader reports). Both are told, the second as a cut of the
// input.
std::int32_t recordsToRead(DataInputStream& stream, std::int32_t count, std::int64_t minBytes,
                           const char* what) {
    const std::string counted = std::string(what) + " count " + std::to_string(count);
    if (count < 0) {
        reader.problem(stream, counted + " is negative; none read");
        return 0;
    }
    const std::int64_t possible = stream.remaining() / minBytes + 1;
    if (count <= possible) {
        return count;
    }
    reader.shortfall(stream, counted + " needs at least " + std::to_string(std::int64_t{count} * minBytes) +
                                 " bytes, only " + std::to_string(stream.remaining()) + " left; reading " +
                                 std::to_string(possible));
    return static_cast<std::int32_t>(possible);
}

} // namespace

void PartikelManager::load(DataInputStream& stream) {
    reader.run([&] {
        const std::int32_t spriteCount =
            recordsToRead(stream, stream.readInt(), LevelFormat::spriteRecordBytes, "sprite");
        sprites.reserve(sprites.size() + static_cast<std::size_t>(spriteCount));
        for (std::int32_t i = 0; i < spriteCount; ++i) {
            auto sprite = std::make_unique<Sprite>();
            sprite->load(stream);
            sprites.push_back(std::move(sprite));
        }
        const std::int32_t systemCount =
            recordsToRead(stream, stream.readInt(), LevelFormat::particleSystemRecordBytes, "system");
        systems.reserve(systems.size() +
                        static_cast<std::size_t>(std::min<std::int64_t>(
                            systemCount, RecordCaps::cap(RecordCaps::Kind::ParticleSystem))));
        for (std::int32_t i = 0; i < systemCount; ++i) {
            auto system = std::make_unique<PartikelSystem>();
            system->load(stream, sprites);
            if (!RecordCaps::admitCurrent(RecordCaps::Kind::ParticleSystem)) {
                continue;
            }
            system->emit(sprites);
            if (!RecordCaps::admitCurrent(RecordCaps::Kind::Particle,
                                          static_cast<std::int64_t>(system->particles.size()))) {
                RecordCaps::current()->release(RecordCaps::Kind::ParticleSystem, 1);
                continue;
            }
            systems.push_back(std::move(system));
        }
    });
}

} // namespace quarnel
