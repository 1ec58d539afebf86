// The plan's SVG pieces that are the same in every plan: numbers and text as the page writes
// them, the style sheet, the legend, the scale bar and the mapping of world (x, z) to the page.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quarnel::tools {

class PlanSvg {
public:
    virtual ~PlanSvg() = default;

    // A coordinate for the page, one decimal; one that is not finite (only in broken levels)
    // becomes 0, and the drawing leaves out the tiles that have one.
    static std::string number(double value);
    // Text for XML content and attribute values.
    static std::string escaped(const std::string& text);
    // A <title> element: the tooltip of the element it is in.
    static std::string title(const std::string& text);
    // "(x, y, z)" as the messages write points.
    static std::string point(double x, double y, double z);
    // The <style> element with every class the plan uses.
    static const char* style();
    // The legend, its top left corner at (left, top).
    static std::string legend(double left, double top);
    // A bar of a round length in world units at scale pixels per unit, ending at left + width,
    // at height bottom.
    static std::string scaleBar(double scale, double left, double width, double bottom);

    // A page without a plan, for a level that cannot be loaded: its caption and the problems.
    static std::string problemsOnly(const std::string& caption, const std::vector<std::string>& problems);

    // The extent of what a band shows, in world units; points that are not finite are left out.
    struct Bounds {
        double minX = std::numeric_limits<double>::max();
        double maxX = std::numeric_limits<double>::lowest();
        double minZ = std::numeric_limits<double>::max();
        double maxZ = std::numeric_limits<double>::lowest();
        void add(double x, double z) {
            if (!std::isfinite(x) || !std::isfinite(z)) {
                return;
            }
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minZ = std::min(minZ, z);
            maxZ = std::max(maxZ, z);
        }
        bool empty() const { return minX > maxX; }
    };

    // World (x, z) to page (X, Y) in one band: x to the right, z up the page.
    struct Page {
        double scale = 1.0;
        double minX = 0.0;
        double maxZ = 0.0;
        double left = 0.0;
        double top = 0.0;
        double x(double worldX) const { return left + (worldX - minX) * scale; }
        double y(double worldZ) const { return top + (maxZ - worldZ) * scale; }
        std::string at(double worldX, double worldZ) const {
            return number(x(worldX)) + "," + number(y(worldZ));
        }
    };
};

} // namespace quarnel::tools
