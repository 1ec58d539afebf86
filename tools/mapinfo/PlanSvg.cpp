/*
 * Builds the pieces of a plan page as strings of SVG text, keeping no state between calls.
 * Computed coordinates pass through number and caller's text through escaped, so the results can
 * be joined as they are. The legend and the scale bar take their colours and line widths from
 * class names, so a page that uses them must also contain what style returns. problemsOnly is the
 * one piece that is a whole document, with its own title and style sheet.
 */
#include "mapinfo/PlanSvg.h"

#include <cstdio>
#include <sstream>

namespace quarnel::tools {

std::string PlanSvg::number(double value) {
    // printf would write these as "nan" or "inf", which SVG does not accept as a coordinate.
    if (!std::isfinite(value)) {
        value = 0.0;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    std::string text = buffer;
    // Tested on the text because rounding can make it: -0.04 is not zero, yet prints as "-0.0".
    if (text == "-0.0") {
        text = "0.0";
    }
    return text;
}

// Reads the input once and appends to a separate string, so the ampersand of an added entity is
// not escaped again. Text that is already escaped would be: "&lt;" becomes "&amp;lt;". Apostrophes
// pass unchanged, so an attribute holding this text needs double quotes.
std::string PlanSvg::escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string PlanSvg::title(const std::string& text) {
    return "<title>" + escaped(text) + "</title>";
}

// Brackets and ", " separators are the form that firstTriple in ProblemPlace.cpp looks for; the
// two have to stay in step.
std::string PlanSvg::point(double x, double y, double z) {
    return "(" + number(x) + ", " + number(y) + ", " + number(z) + ")";
}

// The class names are shared with the markup below, so renaming one means changing both. The
// opacity on g.problem applies to the group as a whole, so overlapping shapes inside one group do
// not add up to a darker red.
const char* PlanSvg::style() {
    return R"(<style>
  text { font-family: sans-serif; font-size: 12px; fill: #202020; }
  .caption { font-size: 14px; font-weight: bold; }
  .floor { fill: #d9cfb8; stroke: #d9cfb8; stroke-width: 0.6; }
  .floor.sky { fill: #b9d7ea; stroke: #b9d7ea; }
  .zone-name { font-size: 11px; fill: #505050; text-anchor: middle; }
  .wall { stroke: #303030; stroke-width: 2; }
  .portal { stroke: #2a7fd4; stroke-width: 2; stroke-dasharray: 5 3; }
  .portal.floor-portal { fill: none; }
  .window { stroke: #20a0a0; stroke-width: 4; }
  .door { stroke: #b06010; stroke-width: 5; }
  .animated { stroke: #8040a0; stroke-width: 2; }
  .reach { fill: #ffd000; fill-opacity: 0.06; stroke: #e0a000; stroke-opacity: 0.6; stroke-dasharray: 3 3; }
  .light { fill: #ffc000; stroke: #806000; }
  .particles { fill: #e05000; stroke: #702000; }
  .cone { fill: #40a040; fill-opacity: 0.25; stroke: #207020; }
  .camera { fill: #208020; stroke: #104010; }
  .problem { stroke: #d00000; fill: #d00000; }
  .problem-zone { fill: #d00000; stroke: #d00000; stroke-width: 1; }
  g.problem { opacity: 0.45; }
  .problem-text { fill: #d00000; }
  .scale { stroke: #202020; stroke-width: 2; }
</style>
)";
}

std::string PlanSvg::legend(double left, double top) {
    std::ostringstream out;
    struct Entry {
        const char* text;
        const char* shape;
    };
    // Each shape is drawn around its row's text baseline at y = 0 and stays within x = 0 to 24,
    // clear of the label at x = 34. Both strings are written unescaped, so they must already be
    // valid XML.
    const Entry entries[] = {
        {"floor of a zone", "<rect class=\"floor\" x=\"0\" y=\"-9\" width=\"24\" height=\"12\"/>"},
        {"floor under the sky", "<rect class=\"floor sky\" x=\"0\" y=\"-9\" width=\"24\" height=\"12\"/>"},
        {"wall", "<line class=\"wall\" x1=\"0\" y1=\"-3\" x2=\"24\" y2=\"-3\"/>"},
        {"portal (open doorway)", "<line class=\"portal\" x1=\"0\" y1=\"-3\" x2=\"24\" y2=\"-3\"/>"},
        {"window", "<line class=\"window\" x1=\"0\" y1=\"-3\" x2=\"24\" y2=\"-3\"/>"},
        {"door", "<line class=\"door\" x1=\"0\" y1=\"-3\" x2=\"24\" y2=\"-3\"/>"},
        {"moving tile", "<line class=\"animated\" x1=\"0\" y1=\"-3\" x2=\"24\" y2=\"-3\"/>"},
        {"light and its reach",
         "<circle class=\"reach\" cx=\"12\" cy=\"-3\" r=\"9\"/><circle class=\"light\" "
         "cx=\"12\" cy=\"-3\" r=\"4\"/>"},
        {"particle system", "<path class=\"particles\" d=\"M12,-9 L17,-3 L12,3 L7,-3 Z\"/>"},
        {"camera and its view", "<path class=\"cone\" d=\"M2,-3 L24,-11 L24,5 Z\"/><circle class=\"camera\" "
                                "cx=\"2\" cy=\"-3\" r=\"4\"/>"},
        {"problem (hover for the message)", "<circle class=\"problem\" cx=\"12\" cy=\"-3\" r=\"6\" "
                                            "fill-opacity=\"0.5\"/>"},
    };
    out << "<g class=\"legend\" transform=\"translate(" << number(left) << "," << number(top) << ")\">\n"
        << "<text class=\"caption\" x=\"0\" y=\"0\">Legend</text>\n";
    // Rows are 22 apart, relative to the group's translation; a new entry moves the closing note
    // down by itself.
    double y = 26.0;
    for (const Entry& entry : entries) {
        out << "<g transform=\"translate(0," << number(y) << ")\">" << entry.shape
            << "<text x=\"34\" y=\"0\">" << entry.text << "</text></g>\n";
        y += 22.0;
    }
    out << "<text x=\"0\" y=\"" << number(y + 6.0) << "\">x to the right, z up the page</text>\n";
    out << "</g>\n";
    return out.str();
}

std::string PlanSvg::scaleBar(double scale, double left, double width, double bottom) {
    std::ostringstream out;
    // The longest round length (1, 2 or 5 times a power of ten) that fits a quarter of the band.
    const double target = width / 4.0 / scale;
    // The largest power of ten within the target, with the floor of 1e-6 keeping log10 away from
    // zero. With width 720 and scale 6 the target is 30 units and the power is 10; 50 is too long,
    // 20 fits, so the bar is 20 units or 120 pixels long.
    double length = std::pow(10.0, std::floor(std::log10(std::max(target, 1e-6))));
    // Largest factor first, since the first that fits ends the search.
    for (double factor : {5.0, 2.0, 1.0}) {
        if (factor * length <= target) {
            length *= factor;
            break;
        }
    }
    const double right = left + width;
    const double start = right - length * scale;
    out << "<g class=\"scale-bar\" data-units=\"" << number(length) << "\"><line class=\"scale\" x1=\""
        << number(start) << "\" y1=\"" << number(bottom) << "\" x2=\"" << number(right) << "\" y2=\""
        << number(bottom) << "\"/><line class=\"scale\" x1=\"" << number(start) << "\" y1=\""
        << number(bottom - 5.0) << "\" x2=\"" << number(start) << "\" y2=\"" << number(bottom + 5.0)
        << "\"/><line class=\"scale\" x1=\"" << number(right) << "\" y1=\"" << number(bottom - 5.0)
        << "\" x2=\"" << number(right) << "\" y2=\"" << number(bottom + 5.0) << "\"/><text x=\""
        << number(start) << "\" y=\"" << number(bottom - 8.0) << "\">" << number(length)
        << " units</text></g>\n";
    return out.str();
}

std::string PlanSvg::problemsOnly(const std::string& caption, const std::vector<std::string>& problems) {
    constexpr double Margin = 40.0;
    std::ostringstream out;
    // Caption line and both margins, plus 16 per problem: three problems give 152, with their
    // baselines at 64, 80 and 96.
    const double height = Margin * 2.0 + 24.0 + 16.0 * static_cast<double>(problems.size());
    // SVG paints in document order, so the white background has to come before the text. title
    // escapes its argument itself and therefore gets the raw caption.
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"900\" height=\"" << number(height)
        << "\" viewBox=\"0 0 900 " << number(height) << "\">\n"
        << title("Plan of " + caption) << "\n"
        << style() << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
        << "<text class=\"caption\" x=\"" << number(Margin) << "\" y=\"" << number(Margin) << "\">"
        << escaped(caption + ": no plan, the level cannot be loaded")
        << "</text>\n<g class=\"problems-elsewhere\">\n";
    for (std::size_t i = 0; i < problems.size(); ++i) {
        out << "<text class=\"problem-text\" x=\"" << number(Margin) << "\" y=\""
            << number(Margin + 24.0 + 16.0 * static_cast<double>(i)) << "\">" << escaped(problems[i])
            << "</text>\n";
    }
    out << "</g>\n</svg>\n";
    return out.str();
}

} // namespace quarnel::tools
