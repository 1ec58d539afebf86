// The plan's drawing: world x to the right and z up the page, one group per height band, each
// element with a class the legend explains and a <title> that the browser shows as its tooltip.
#include "mapinfo/PlanDrawer.h"

#include "mapinfo/PlanSvg.h"
#include "mapinfo/ProblemPlace.h"

#include "animation/Animation.h"
#include "animation/AnimationManager.h"
#include "effects/PartikelManager.h"
#include "effects/PartikelSystem.h"
#include "engine/Camera.h"
#include "engine/LevelPlan.h"
#include "lighting/LightPoint.h"
#include "world/Map.h"
#include "world/Tile.h"
#include "world/Zone.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <sstream>

namespace quarnel::tools {

namespace {

using Bounds = PlanSvg::Bounds;
using Page = PlanSvg::Page;
// These are references to functions, so the drawing code can call the helpers unqualified. The
// deduction works only while each name stands for a single function; adding an overload in PlanSvg
// would stop these lines from compiling.
auto& number = PlanSvg::number;
auto& escaped = PlanSvg::escaped;
auto& title = PlanSvg::title;
auto& point = PlanSvg::point;

constexpr double PlanWidth = 900.0;   // pixels the widest band may take
constexpr double PlanHeight = 700.0;  // pixels the tallest band may take
constexpr double Margin = 40.0;       // around each band
constexpr double BandHeader = 28.0;   // the band's caption above it
constexpr double LegendWidth = 260.0; // right of the bands
constexpr double ConeAngle = 30.0;    // half the view's 60 degrees across
constexpr double ConeLength = 160.0;  // world units the drawn view cone reaches

bool drawable(const Tile& tile) {
    return LevelPlan::drawable(tile);
}

// The rule lives in LevelPlan, and PlanDrawer::isFloor forwards to the same one. drawZone and
// drawLights both depend on this test, so it has to give them the same answer for a tile.
bool isFloor(const Tile& tile) {
    return LevelPlan::isFloor(tile);
}

// Callers here dereference both pointers without a test, and they ask only after the tile has
// passed drawable().
std::pair<const Vertex*, const Vertex*> planLine(const Tile& tile) {
    return LevelPlan::planLine(tile);
}

// Drops the world height and joins the page positions with single spaces, as an SVG points
// attribute expects. A tile without vertices gives an empty string.
std::string polygonPoints(const Tile& tile, const Page& page) {
    std::string points;
    for (int i = 0; i < tile.vertexCount; ++i) {
        const Vertex& v = tile.vertices[static_cast<std::size_t>(i)];
        points += (i == 0 ? "" : " ") + page.at(v.x, v.z);
    }
    return points;
}

// Zone 3 named hall becomes "zone 3 'hall'", and without a name just "zone 3". The id need not
// exist in the map, so this also labels the missing target of a portal. The name is inserted as it
// is, without escaping.
std::string zoneLabel(std::int32_t id, const std::map<std::int32_t, std::string>& names) {
    const auto named = names.find(id);
    return named != names.end() ? "zone " + std::to_string(id) + " '" + named->second + "'"
                                : "zone " + std::to_string(id);
}

// Holds the state of one drawing while draw() runs. The bands are computed first, then each band
// is written into the shared stream, and drawProblems records along the way which problems found a
// place. What is left over is listed below the bands.
class Drawing {
public:
    Drawing(const std::map<std::int32_t, std::string>& zoneNames, const std::vector<Problem>& levelProblems)
        : names(zoneNames), problems(levelProblems) {}

    std::string draw(const std::string& caption);

private:
    void drawBand(int band, const Page& page);
    void drawZone(const Zone& zone, const Page& page);
    void drawLights(const Zone& zone, const Page& page);
    void drawProblems(int band, const Page& page);
    int bandOfY(float y) const;
    int bandOfZone(std::int32_t id) const;

    // Both references point at the caller's objects, which must outlive the drawing.
    // PlanDrawer::draw ensures this by keeping the Drawing local and returning a finished string.
    const std::map<std::int32_t, std::string>& names;
    const std::vector<Problem>& problems;
    // Set at the start of draw(); bandOfZone and bandOfY give no useful answer before that. Its
    // ofZone runs parallel to map.zones, so the zone list must not change during drawing.
    PlanDrawer::Bands bands;
    std::vector<bool> placed; // per problem: drawn at its place in some band
    std::ostringstream out;
};

// Searches the zones in order, so the first zone with the id decides. The result -1 means that no
// zone has this id; the callers then fall back to the height of the object.
int Drawing::bandOfZone(std::int32_t id) const {
    const Map& map = *Map::instance();
    for (std::size_t i = 0; i < map.zones.size(); ++i) {
        if (map.zones[i]->id == id) {
            return bands.ofZone[i];
        }
    }
    return -1;
}

// Both ends of a band belong to it, and the first match wins. With bands 0 to 4 and 6 to 9, a
// height of 7 gives band 1, while 5 or 20 lies in neither and falls back to band 0. The result is
// -1 only when there are no bands.
int Drawing::bandOfY(float y) const {
    for (std::size_t b = 0; b < bands.heights.size(); ++b) {
        if (y >= bands.heights[b].first && y <= bands.heights[b].second) {
            return static_cast<int>(b);
        }
    }
    return bands.heights.empty() ? -1 : 0;
}

// The order matters: the bands must exist before anything is assigned to one, the bounds of all
// bands before the common scale, and the drawn bands before the list of unplaced problems. The
// page size comes last because it depends on the length of that list.
std::string Drawing::draw(const std::string& caption) {
    const Map& map = *Map::instance();
    const Camera& camera = *Camera::instance();
    bands = PlanDrawer::heightBands();
    placed.assign(problems.size(), false);
    // At least one band is laid out even for a map without any, because the scale bar reads
    // pages[0] and a caption is still drawn.
    const std::size_t bandCount = std::max<std::size_t>(bands.heights.size(), 1);

    // One scale for every band: the largest that fits the widest and the tallest.
    std::vector<Bounds> bounds(bandCount);
    for (std::size_t i = 0; i < map.zones.size(); ++i) {
        for (const auto& tile : map.zones[i]->tiles) {
            // Skipping first also keeps ofZone from being used as an index on behalf of a zone
            // that has nothing to draw.
            if (!drawable(*tile)) {
                continue;
            }
            for (int k = 0; k < tile->vertexCount; ++k) {
                const Vertex& v = tile->vertices[static_cast<std::size_t>(k)];
                bounds[static_cast<std::size_t>(bands.ofZone[i])].add(v.x, v.z);
            }
        }
    }
    const int cameraBand = std::max(bandOfZone(camera.currentZone), bandOfY(camera.position.y));
    if (cameraBand >= 0) {
        bounds[static_cast<std::size_t>(cameraBand)].add(camera.position.x, camera.position.z);
    }
    // Starting at 1 keeps the divisions below defined when a band has no extent, for example when
    // it holds a single point.
    double widest = 1.0;
    double tallest = 1.0;
    for (Bounds& b : bounds) {
        // An empty band gets the origin as its single point, so the layout below reads real limits
        // from it.
        if (b.empty()) {
            b.add(0.0, 0.0);
        }
        widest = std::max(widest, b.maxX - b.minX);
        tallest = std::max(tallest, b.maxZ - b.minZ);
    }
    // The smaller ratio wins so that both limits hold. With a widest band of 1800 units and a
    // tallest of 700, the ratios are 0.5 and 1, and the scale becomes 0.5 pixels per unit.
    const double scale = std::min(PlanWidth / widest, PlanHeight / tallest);

    std::vector<Page> pages(bandCount);
    double top = Margin + 24.0;
    double width = 0.0;
    for (std::size_t b = 0; b < bandCount; ++b) {
        // The largest z is passed as the origin because z runs up the page, so it belongs at the
        // band's upper edge. The first band starts at 40 + 24 + 28 = 92 pixels. If it is 200 units
        // deep at scale 0.5, top moves from 64 to 272 and the next band's drawing starts at 300.
        pages[b] = Page{scale, bounds[b].minX, bounds[b].maxZ, Margin, top + BandHeader};
        top += BandHeader + (bounds[b].maxZ - bounds[b].minZ) * scale + 2.0 * Margin;
        width = std::max(width, (bounds[b].maxX - bounds[b].minX) * scale);
    }
    std::ostringstream unplacedList;
    int unplacedCount = 0;
    std::ostringstream body;
    for (std::size_t b = 0; b < bandCount; ++b) {
        // The stream is shared by all the drawing methods, so it is emptied before each band and
        // its text moved to body. The svg element that must precede the bands can be written only
        // once the total height is known.
        out.str("");
        drawBand(static_cast<int>(b), pages[b]);
        body << out.str();
    }
    for (std::size_t p = 0; p < problems.size(); ++p) {
        // The flags are final only after every band has been drawn, so this loop cannot move above
        // the previous one. The messages start at top, which now lies below the last band, and
        // follow 16 pixels apart.
        if (!placed[p]) {
            unplacedList << "<text class=\"problem-text\" x=\"" << number(Margin) << "\" y=\""
                         << number(top + 16.0 * unplacedCount) << "\">" << title(problems[p].message)
                         << escaped(problems[p].message) << "</text>\n";
            ++unplacedCount;
        }
    }
    // A narrow plan still reserves 300 pixels, so the legend does not slide under the scale bar
    // and caption. With a width of 900 the legend starts at 980 and the page is 1240 wide.
    const double legendLeft = Margin + std::max(width, 300.0) + Margin;
    const double totalWidth = legendLeft + LegendWidth;
    // The second value, 484 pixels, is a minimum that leaves room for the legend beside a low
    // plan.
    const double totalHeight = std::max(top + 16.0 * unplacedCount + Margin, Margin + 24.0 + 420.0);

    // Empties the last band's text, which is already in body; without this it would appear before
    // the svg element.
    out.str("");
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << number(totalWidth) << "\" height=\""
        << number(totalHeight) << "\" viewBox=\"0 0 " << number(totalWidth) << " " << number(totalHeight)
        << "\">\n"
        << title("Plan of " + caption) << "\n"
        << PlanSvg::style() << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
        << "<text class=\"caption\" x=\"" << number(Margin) << "\" y=\"" << number(Margin) << "\">"
        << escaped("Plan of " + caption) << "</text>\n"
        << body.str();
    if (unplacedCount > 0) {
        out << "<g class=\"problems-elsewhere\">\n" << unplacedList.str() << "</g>\n";
    }
    // The scale bar sits 14 pixels above the first band's drawing and uses the same minimum width
    // as the legend's position, so the two must change together.
    out << PlanSvg::legend(legendLeft, Margin + 24.0)
        << PlanSvg::scaleBar(scale, pages[0].left, std::max(width, 300.0), Margin + 24.0 + BandHeader - 14.0);
    out << "</svg>\n";
    return out.str();
}

// SVG paints in document order, so the sequence here is the stacking: zones, lights, particle
// systems, camera and finally problems, which nothing in the band covers.
void Drawing::drawBand(int band, const Page& page) {
    const Map& map = *Map::instance();
    // The conditional yields a pair by value, and the const reference keeps it alive to the end of
    // the method. Without bands, both heights are 0.
    const auto& [low, high] = bands.heights.empty() ? std::pair<float, float>{0.0f, 0.0f}
                                                    : bands.heights[static_cast<std::size_t>(band)];
    out << "<g class=\"band\" id=\"band-" << band << "\" data-low=\"" << number(low) << "\" data-high=\""
        << number(high) << "\">\n";
    // The caption counts from 1 while the element id counts from 0, so "Height band 1" is band-0.
    // A single band gets no number.
    out << "<text class=\"caption\" x=\"" << number(page.left) << "\" y=\"" << number(page.top - 10.0)
        << "\">" << (bands.heights.size() > 1 ? "Height band " + std::to_string(band + 1) + ": " : "")
        << "y from " << number(low) << " to " << number(high) << "</text>\n";
    for (std::size_t i = 0; i < map.zones.size(); ++i) {
        if (bands.ofZone[i] == band) {
            drawZone(*map.zones[i], page);
        }
    }
    // A loop of its own, so that the floors of zones drawn later do not cover the lights of
    // earlier ones.
    for (std::size_t i = 0; i < map.zones.size(); ++i) {
        if (bands.ofZone[i] == band) {
            drawLights(*map.zones[i], page);
        }
    }
    for (const auto& system : PartikelManager::instance()->systems) {
        // A system belongs to the band of its zone even if it floats outside that band's heights;
        // its own height counts only when the zone does not exist.
        const int systemBand =
            bandOfZone(system->zone) >= 0 ? bandOfZone(system->zone) : bandOfY(system->position.y);
        if (systemBand != band) {
            continue;
        }
        // The symbol is a diamond 10 pixels wide and 12 high around this point. Its size is in
        // pixels and does not follow the scale.
        const double x = page.x(system->position.x);
        const double y = page.y(system->position.z);
        out << "<g class=\"particles\" data-kind=\"" << system->kind << "\">"
            << title(std::string(LevelInspector::particleKindName(system->kind)) + " in " +
                     zoneLabel(system->zone, names) + " at " +
                     point(system->position.x, system->position.y, system->position.z))
            << "<path d=\"M" << number(x) << "," << number(y - 6.0) << " L" << number(x + 5.0) << ","
            << number(y) << " L" << number(x) << "," << number(y + 6.0) << " L" << number(x - 5.0) << ","
            << number(y) << " Z\"/></g>\n";
    }
    const Camera& camera = *Camera::instance();
    const int cameraBand =
        bandOfZone(camera.currentZone) >= 0 ? bandOfZone(camera.currentZone) : bandOfY(camera.position.y);
    if (cameraBand == band) {
        // The angle is measured in the world's ground plane from +x towards +z, ignoring the
        // heading's y. A heading along +z gives 90 degrees.
        const double heading =
            std::atan2(static_cast<double>(camera.heading.z), static_cast<double>(camera.heading.x));
        const double half = ConeAngle * 3.14159265358979 / 180.0;
        const double cx = camera.position.x;
        const double cz = camera.position.z;
        // The corners are computed in world units and converted afterwards, so the cone grows with
        // the scale and page.at takes care of the direction of z. The short heading line below
        // does the opposite: dividing 24 by the scale keeps it 24 pixels long, which at scale 0.5
        // means 48 world units.
        const auto coneAt = [&](double angle) {
            return page.at(cx + ConeLength * std::cos(angle), cz + ConeLength * std::sin(angle));
        };
        out << "<g class=\"camera-view\" data-x=\"" << number(cx) << "\" data-z=\"" << number(cz)
            << "\" data-heading=\"" << number(heading * 180.0 / 3.14159265358979) << "\">"
            << title("camera in " + zoneLabel(camera.currentZone, names) + " at " +
                     point(camera.position.x, camera.position.y, camera.position.z) + ", heading " +
                     point(camera.heading.x, camera.heading.y, camera.heading.z))
            << "<path class=\"cone\" d=\"M" << page.at(cx, cz) << " L" << coneAt(heading - half) << " L"
            << coneAt(heading + half) << " Z\"/>"
            << "<circle class=\"camera\" cx=\"" << number(page.x(cx)) << "\" cy=\"" << number(page.y(cz))
            << "\" r=\"5\"/>"
            << "<line class=\"camera\" x1=\"" << number(page.x(cx)) << "\" y1=\"" << number(page.y(cz))
            << "\" x2=\"" << number(page.x(cx + 24.0 / page.scale * std::cos(heading))) << "\" y2=\""
            << number(page.y(cz + 24.0 / page.scale * std::sin(heading))) << "\" stroke-width=\"2\"/></g>\n";
    }
    drawProblems(band, page);
    out << "</g>\n";
}

// Works in two passes over the tiles: floors first, then portals and walls, whose lines would
// otherwise be hidden under floor polygons that come later in the list.
void Drawing::drawZone(const Zone& zone, const Page& page) {
    const Map& map = *Map::instance();
    AnimationManager* animations = AnimationManager::instance();
    const std::string label = zoneLabel(zone.id, names);
    const auto named = names.find(zone.id);
    out << "<g class=\"zone\" id=\"zone-" << zone.id << "\" data-zone=\"" << zone.id << "\"";
    if (named != names.end()) {
        out << " data-name=\"" << escaped(named->second) << "\"";
    }
    out << ">" << title(label + (zone.skyVisible ? " (under the sky)" : "")) << "\n";
    Bounds floorBounds;
    std::string clip; // the floor's outline, to which the zone's lights are cut: light stays in its zone
    for (const auto& tile : zone.tiles) {
        if (isFloor(*tile)) {
            out << "<polygon class=\"floor" << (zone.skyVisible ? " sky" : "") << "\" points=\""
                << polygonPoints(*tile, page) << "\"/>\n";
            // The same polygons go into the clip path, which combines them, so the cut follows the
            // drawn floor exactly.
            clip += "<polygon points=\"" + polygonPoints(*tile, page) + "\"/>";
            for (int i = 0; i < tile->vertexCount; ++i) {
                floorBounds.add(tile->vertices[static_cast<std::size_t>(i)].x,
                                tile->vertices[static_cast<std::size_t>(i)].z);
            }
        }
    }
    for (const auto& tile : zone.tiles) {
        if (!drawable(*tile)) {
            continue;
        }
        // A wall standing upright has a normal with y = 0 and a level floor one with y = 1 or -1.
        // For a unit normal, 0.5 means a tilt of 30 degrees from upright; beyond that the tile is
        // no longer drawn as a line.
        const bool vertical = std::fabs(tile->normal.y) < 0.5f;
        if (tile->kind == TileKind::Portal) {
            // A null target marks a portal into a zone that does not exist. It is still drawn,
            // with the class "problem" added and a note in its tooltip.
            const Zone* target = map.findZone(tile->targetZone);
            // A portal tile that carries a material counts as a window.
            const std::string what = (tile->materialId != 0 ? "window" : "portal");
            const std::string text = what + " from " + label + " to " + zoneLabel(tile->targetZone, names) +
                                     (target == nullptr ? ", which does not exist" : "");
            if (vertical) {
                const auto [a, b] = planLine(*tile);
                out << "<line class=\"" << (tile->materialId != 0 ? "window" : "portal")
                    << (target == nullptr ? " problem" : "") << "\" data-from=\"" << zone.id
                    << "\" data-to=\"" << tile->targetZone << "\" x1=\"" << number(page.x(a->x)) << "\" y1=\""
                    << number(page.y(a->z)) << "\" x2=\"" << number(page.x(b->x)) << "\" y2=\""
                    << number(page.y(b->z)) << "\">" << title(text) << "</line>\n";
            } else {
                // A portal lying in a floor or ceiling would collapse to a meaningless line from
                // above, so its whole outline is drawn.
                out << "<polygon class=\"portal floor-portal" << (target == nullptr ? " problem" : "")
                    << "\" data-from=\"" << zone.id << "\" data-to=\"" << tile->targetZone << "\" points=\""
                    << polygonPoints(*tile, page) << "\">" << title(text) << "</polygon>\n";
            }
        } else if (tile->kind == TileKind::Wall && vertical) {
            const auto [a, b] = planLine(*tile);
            std::string kind = "wall";
            std::string text;
            const LevelPlan::Kind wall = LevelPlan::wallKind(*tile, animations);
            // Whatever is neither a plain wall nor moving is drawn as a door, so a new kind in
            // LevelPlan would also end up here as one. A plain wall leaves text empty and gets no
            // tooltip.
            if (wall != LevelPlan::Kind::Wall) {
                const bool turns = wall == LevelPlan::Kind::Moving;
                kind = turns ? "animated" : "door";
                text = (turns ? "moving tile of " : "door of ") + label + ", animation " +
                       std::to_string(tile->animationId);
            }
            out << "<line class=\"" << kind << "\" x1=\"" << number(page.x(a->x)) << "\" y1=\""
                << number(page.y(a->z)) << "\" x2=\"" << number(page.x(b->x)) << "\" y2=\""
                << number(page.y(b->z)) << "\">" << (text.empty() ? "" : title(text)) << "</line>\n";
        }
    }
    // Written exactly when the zone has a floor tile. drawLights repeats that test before it
    // refers to this id, so the two conditions must stay the same.
    if (!clip.empty()) {
        out << "<clipPath id=\"floor-" << zone.id << "\">" << clip << "</clipPath>\n";
    }
    if (!floorBounds.empty()) {
        // The name goes to the middle of the floor's bounding box: a floor from x 0 to 10 and z 0
        // to 4 is labelled at 5, 2. A zone without a floor gets no label.
        out << "<text class=\"zone-name\" x=\"" << number(page.x((floorBounds.minX + floorBounds.maxX) / 2.0))
            << "\" y=\"" << number(page.y((floorBounds.minZ + floorBounds.maxZ) / 2.0)) << "\">"
            << escaped(named != names.end() ? named->second : std::to_string(zone.id)) << "</text>\n";
    }
    out << "</g>\n";
}

// Draws each light as a dot of fixed size, with the area it reaches behind it. The area is cut to
// the zone's floor if there is one.
void Drawing::drawLights(const Zone& zone, const Page& page) {
    for (const auto& light : zone.lights) {
        // The reach is in world units, and a negative value means that the light has no end. At
        // scale 0.5 a reach of 50 becomes a circle with a radius of 25 pixels, while data-reach
        // keeps the 50.
        const double range =
            PlanDrawer::reach(zone.pointWeight, light->linearAttenuation, light->quadraticAttenuation);
        const double x = page.x(light->position.x);
        const double y = page.y(light->position.z);
        std::string text = "light in " + zoneLabel(zone.id, names) + " at " +
                           point(light->position.x, light->position.y, light->position.z) +
                           (light->castsShadows != 0 ? ", casts shadows" : "") +
                           (range < 0.0 ? ", reaches the whole zone" : ", reach " + number(range));
        out << "<g class=\"light-source\" data-reach=\"" << number(range) << "\">" << title(text);
        const bool hasFloor = std::any_of(zone.tiles.begin(), zone.tiles.end(),
                                          [](const auto& tile) { return isFloor(*tile); });
        const std::string clipped =
            hasFloor ? " clip-path=\"url(#floor-" + std::to_string(zone.id) + ")\"" : "";
        // The rectangle covers the whole page and gets its shape from the clip path alone. Without
        // a floor it would flood the plan, so an endless light in such a zone shows just its dot.
        if (range < 0.0 && hasFloor) { // no end: the whole floor of its zone
            out << "<rect class=\"reach\" x=\"0\" y=\"0\" width=\"100%\" height=\"100%\"" << clipped << "/>";
        } else if (range > 0.0) {
            out << "<circle class=\"reach\"" << clipped << " cx=\"" << number(x) << "\" cy=\"" << number(y)
                << "\" r=\"" << number(range * page.scale) << "\"/>";
        }
        out << "<circle class=\"light\" cx=\"" << number(x) << "\" cy=\"" << number(y)
            << "\" r=\"4\"/></g>\n";
    }
}

// Runs once per band over all the problems and marks those whose place falls into this band. A
// problem that gets no mark in any band keeps its flag at false and is listed by draw().
void Drawing::drawProblems(int band, const Page& page) {
    const Map& map = *Map::instance();
    const Camera& camera = *Camera::instance();
    for (std::size_t p = 0; p < problems.size(); ++p) {
        // The place is derived from the wording of the message together with the zone names, not
        // from the section or byte offset. Rewording a message can therefore change where its
        // problem appears.
        const ProblemPlace place = ProblemPlace::of(problems[p].message, names);
        std::ostringstream mark;
        // The point is tried first as the most precise place, then the zone, and the camera only
        // for a message that yields neither of them.
        if (place.point && bandOfY(place.point->y) == band) {
            mark << "<circle cx=\"" << number(page.x(place.point->x)) << "\" cy=\""
                 << number(page.y(place.point->z)) << "\" r=\"7\" fill-opacity=\"0.5\"/>";
        } else if (place.zone && bandOfZone(*place.zone) == band) {
            // The match above means that a zone with this id is in the map, which is why the
            // pointer is used without a null test.
            const Zone* zone = map.findZone(*place.zone);
            for (const auto& tile : zone->tiles) {
                if (isFloor(*tile)) {
                    mark << "<polygon class=\"problem-zone\" points=\"" << polygonPoints(*tile, page)
                         << "\"/>";
                }
            }
            // An empty stream means that no floor tile was found. If the zone has no drawable tile
            // either, the mark stays empty and the problem goes to the list below the plan.
            if (mark.str().empty()) { // a zone without a floor: its walls
                for (const auto& tile : zone->tiles) {
                    if (!drawable(*tile)) {
                        continue;
                    }
                    const auto [a, b] = planLine(*tile);
                    mark << "<line class=\"problem-zone\" x1=\"" << number(page.x(a->x)) << "\" y1=\""
                         << number(page.y(a->z)) << "\" x2=\"" << number(page.x(b->x)) << "\" y2=\""
                         << number(page.y(b->z)) << "\"/>";
                }
            }
        } else if (!place.point && !place.zone && place.camera &&
                   (bandOfZone(camera.currentZone) >= 0 ? bandOfZone(camera.currentZone)
                                                        : bandOfY(camera.position.y)) == band) {
            mark << "<circle cx=\"" << number(page.x(camera.position.x)) << "\" cy=\""
                 << number(page.y(camera.position.z)) << "\" r=\"9\" fill-opacity=\"0.5\"/>";
        }
        // The flag is only ever set here, never cleared, so a later band without a mark does not
        // undo it.
        if (!mark.str().empty()) {
            placed[p] = true;
            out << "<g class=\"problem\">" << title(problems[p].message) << mark.str() << "</g>\n";
        }
    }
}

} // namespace

bool PlanDrawer::isFloor(const Tile& tile) {
    return LevelPlan::isFloor(tile);
}

std::pair<float, float> PlanDrawer::heightRange(const Zone& zone) {
    return LevelPlan::heightRange(zone);
}

// Computed anew from the current map at each call, so the level has to be loaded first.
PlanDrawer::Bands PlanDrawer::heightBands() {
    return LevelPlan::heightBands(*Map::instance());
}

// drawLights reads a negative result as a light without an end, so callers must test the sign
// before using it as a radius.
double PlanDrawer::reach(float pointWeight, float linear, float quadratic) {
    return LevelPlan::reach(pointWeight, linear, quadratic);
}

// Reads the map, camera, particle systems and animations from the engine's single instances, so
// the level must be loaded and the engine alive during the call. The names may be empty; zones
// then appear by their ids.
std::string PlanDrawer::draw(const std::string& title, const std::map<std::int32_t, std::string>& names,
                             const std::vector<Problem>& problems) {
    Drawing drawing(names, problems);
    return drawing.draw(title);
}

// Uses nothing but the messages and touches no engine instance itself, so it also serves when no
// level could be loaded.
std::string PlanDrawer::drawProblemsOnly(const std::string& caption, const std::vector<Problem>& problems) {
    std::vector<std::string> messages;
    for (const Problem& problem : problems) {
        messages.push_back(problem.message);
    }
    return PlanSvg::problemsOnly(caption, messages);
}

} // namespace quarnel::tools
