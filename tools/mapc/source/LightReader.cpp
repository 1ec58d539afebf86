/*
 * Turns lights, lighting weights and particle systems from the description into level records. A
 * lighting entry's weights are read first, because the point share they give scales the
 * attenuation of the lights under it. Entries written inside a zone arrive already read, through
 * ZoneReader's extras, and are appended ahead of the top-level tables. The source place of each
 * record goes into context.places at the same index, so the lists have to grow together. Bad
 * values are reported to context.diag and reading goes on.
 */
#include "mapc/source/LightReader.h"

#include "mapc/source/ZoneReader.h"

namespace quarnel::mapc {

LightReader::LightReader(CompileContext& compile, PictureReader& pictureReader)
    : context(compile), pictures(pictureReader) {}

void LightReader::readLight(TomlTable& t, double pointShare, LightRecord& light) {
    const std::optional<std::vector<double>> position = t.reals("position", 3, ranges::Coordinate);
    if (position) {
        light.position = {(*position)[0], (*position)[1], (*position)[2]};
    } else if (!t.has("position")) {
        // Reached only when the key is absent: a position of the wrong type was already reported
        // by reals.
        t.missing(t.place(), "a light needs position = [x, y, z]");
    }
    if (const toml::node* shadows = t.node("shadows")) {
        if (const auto* b = shadows->as_boolean()) {
            light.castsShadows = b->get() ? 1 : 0;
        } else if (const auto* i = shadows->as_integer()) {
            // An integer is stored as written, so values other than 0 and 1 survive; true and
            // false become 1 and 0.
            light.castsShadows = TomlTable::int32Of(*i, context.diag, context.placeOf(*i), "shadows");
        } else {
            context.diag.error(context.placeOf(*shadows), "shadows is true or false");
        }
    }
    const std::optional<double> radius = t.real("radius", ranges::Coordinate);
    // The engine replaces the constant term by 1 / point share: its bits are kept as they are.
    std::optional<std::vector<double>> attenuation = t.reals("attenuation", 3, ranges::Ignored);
    // Entry 0, the constant term, is left out of this range check. A reset also ends the loop,
    // whose condition tests attenuation, and sends the light to the radius branch below.
    for (std::size_t i = 1; attenuation && i < 3; ++i) {
        if (!TomlTable::checkRange(context.diag, context.placeOf(*t.node("attenuation")->as_array()->get(i)),
                                   "attenuation", t.name(), (*attenuation)[i], ranges::Attenuation)) {
            attenuation.reset();
        }
    }
    if (radius && attenuation) {
        context.diag.error(t.placeOf("radius"), "give radius or attenuation, not both");
    }
    if (attenuation) {
        light.constantAttenuation = (*attenuation)[0];
        light.linearAttenuation = (*attenuation)[1];
        light.quadraticAttenuation = (*attenuation)[2];
    } else {
        // At the radius the light has fallen to a tenth of its strength at the centre.
        const double r = radius.value_or(400.0);
        if (r <= 0.0) {
            context.diag.error(t.placeOf("radius"), "the radius must be positive");
        } else if (pointShare <= 0.0) {
            context.diag.warning(t.place(),
                                 "this zone gives point lights no share (point = 0): the light is dark");
            // A share of 0 would divide by zero in the branch below, so the constant term is set
            // to 1 and the quadratic one is left as it was.
            light.constantAttenuation = 1.0;
        } else {
            // Strength at distance d is 1 / (constant + quadratic * d * d). With share 0.5 and
            // radius 300 the terms are 2 and 9 / 45000 = 0.0002, which gives 1 / 2 = 0.5 at the
            // centre and 1 / (2 + 18) = 0.05 at 300.
            light.constantAttenuation = 1.0 / pointShare;
            light.quadraticAttenuation = 9.0 / (pointShare * r * r);
        }
    }
    if (const std::optional<std::vector<double>> unused = t.reals("unused", 2, ranges::Ignored)) {
        light.unused1 = (*unused)[0];
        light.unused2 = (*unused)[1];
    }
}

// Ambient, directional and point weights of a light entry, and the point share they give.
double LightReader::readWeights(TomlTable& t, ZoneLightRecord& entry) {
    entry.ambientWeight = t.real("ambient", ranges::Share, 1.0);
    entry.directionalWeight = t.real("directional", ranges::Share, 0.0);
    entry.pointWeight = t.real("point", ranges::Share, 0.0);
    const double sum = entry.ambientWeight + entry.directionalWeight + entry.pointWeight;
    // The weights stay in the entry as written; only the returned share is divided by their sum,
    // so 0.5, 0.25 and 0.25 give 0.25. A sum of 0.01 or less gives 0 and avoids dividing by almost
    // nothing. With no weights written the sum is 1 and the share 0.
    return sum > 0.01 ? entry.pointWeight / sum : 0.0;
}

void LightReader::readParticle(TomlTable& p, ParticleSystemRecord& system) {
    system.kind = p.int32("kind").value_or(0);
    // Tests the key and not the value: a kind of the wrong type was reported by int32 and needs no
    // second error.
    if (!p.has("kind")) {
        context.diag.error(p.place(), "particles need a kind (2 to 7)");
    }
    if (const std::optional<std::vector<double>> position = p.reals("position", 3, ranges::Coordinate)) {
        system.position = {(*position)[0], (*position)[1], (*position)[2]};
    } else if (!p.has("position")) {
        context.diag.error(p.place(), "particles need position = [x, y, z]");
    }
    if (const toml::node* sprites = p.node("sprites")) {
        pictures.resolveSprites(*sprites, system.spriteIndices);
    }
}

void LightReader::readLighting(TomlTable& top, ZoneReader& zoneReader) {
    for (const ZoneExtras& extra : zoneReader.extras()) {
        if (extra.hasLighting) {
            // One push to each of the three lists per entry keeps an index pointing at the same
            // entry in all of them.
            context.level.lightZones.push_back(extra.lighting);
            context.places.lightZones.push_back(extra.lightingPlace);
            context.places.lights.push_back(extra.lightPlaces);
        }
    }
    for (const toml::table* table : top.tables("lighting")) {
        TomlTable t(*table, "lighting", context.file, context.diag);
        ZoneLightRecord entry;
        zoneReader.readZoneKey(t, entry.zoneId, "lighting needs the zone it lights");
        const double share = readWeights(t, entry);
        std::vector<SourcePlace> lightPlaces;
        for (const toml::table* light : t.tables("lights")) {
            TomlTable l(*light, "a light", context.file, context.diag);
            LightRecord record;
            readLight(l, share, record);
            // Has to follow readLight, since any key not read by now is reported as unknown.
            l.finish();
            entry.lights.push_back(record);
            lightPlaces.push_back(l.place());
        }
        t.finish();
        context.level.lightZones.push_back(entry);
        context.places.lightZones.push_back(t.place());
        context.places.lights.push_back(lightPlaces);
    }
}

void LightReader::readParticles(TomlTable& top, ZoneReader& zoneReader) {
    for (const ZoneExtras& extra : zoneReader.extras()) {
        // A zone can carry several systems, so both lists are appended whole. Their indexes agree
        // only while extra.particles and extra.particlePlaces have the same length.
        context.level.particleSystems.insert(context.level.particleSystems.end(), extra.particles.begin(),
                                             extra.particles.end());
        context.places.particleSystems.insert(context.places.particleSystems.end(),
                                              extra.particlePlaces.begin(), extra.particlePlaces.end());
    }
    for (const toml::table* table : top.tables("particles")) {
        TomlTable t(*table, "particles", context.file, context.diag);
        ParticleSystemRecord system;
        zoneReader.readZoneKey(t, system.zone, "particles need the zone they show in");
        readParticle(t, system);
        t.finish();
        context.level.particleSystems.push_back(system);
        context.places.particleSystems.push_back(t.place());
    }
}

} // namespace quarnel::mapc
