#include "mapc/pictures/Quantiser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace quarnel::mapc {
namespace {

// One distinct colour of the picture with the number of pixels that show it.
struct Colour {
    std::array<int, 3> c{}; // red, green, blue
    std::uint32_t count = 0;
};

// Distances weigh green most and blue least, roughly as the eye does.
constexpr std::array<int, 3> Weight = {3, 4, 2};
// Rounds of nearest-mean refinement after the cut.
constexpr int RefineRounds = 3;

// A box: a run of colours[first, last) with its statistics.
struct Box {
    std::size_t first = 0;
    std::size_t last = 0;
    int axis = 0;        // axis of the largest weighted spread
    double spread = 0.0; // count-weighted squared deviation along that axis
};

void measure(const std::vector<Colour>& colours, Box& box) {
    double total = 0.0;
    std::array<double, 3> sum{}, sumSquares{};
    for (std::size_t i = box.first; i < box.last; ++i) {
        const double n = colours[i].count;
        total += n;
        for (int a = 0; a < 3; ++a) {
            sum[a] += n * colours[i].c[a];
            sumSquares[a] += n * colours[i].c[a] * colours[i].c[a];
        }
    }
    box.axis = 0;
    box.spread = -1.0;
    for (int a = 0; a < 3; ++a) {
        const double spread = (sumSquares[a] - sum[a] * sum[a] / total) * Weight[a];
        if (spread > box.spread) {
            box.spread = spread;
            box.axis = a;
        }
    }
    if (box.last - box.first < 2) {
        box.spread = 0.0;
    }
}

std::array<std::uint8_t, 3> mean(const std::vector<Colour>& colours, const Box& box) {
    double total = 0.0;
    std::array<double, 3> sum{};
    for (std::size_t i = box.first; i < box.last; ++i) {
        total += colours[i].count;
        for (int a = 0; a < 3; ++a) {
            sum[a] += double(colours[i].count) * colours[i].c[a];
        }
    }
    std::array<std::uint8_t, 3> out{};
    for (int a = 0; a < 3; ++a) {
        out[a] = static_cast<std::uint8_t>(std::clamp(int(sum[a] / total + 0.5), 0, 255));
    }
    return out;
}

// Sorts the run by the box's axis (ties by the full colour, so the order is always the same)
// and splits it where half of its pixels lie on each side.
std::size_t split(std::vector<Colour>& colours, const Box& box) {
    const int axis = box.axis;
    std::sort(colours.begin() + static_cast<std::ptrdiff_t>(box.first),
              colours.begin() + static_cast<std::ptrdiff_t>(box.last),
              [axis](const Colour& a, const Colour& b) {
                  if (a.c[axis] != b.c[axis]) {
                      return a.c[axis] < b.c[axis];
                  }
                  return a.c < b.c;
              });
    std::uint64_t total = 0;
    for (std::size_t i = box.first; i < box.last; ++i) {
        total += colours[i].count;
    }
    std::uint64_t running = 0;
    std::size_t at = box.first + 1;
    for (std::size_t i = box.first; i + 1 < box.last; ++i) {
        running += colours[i].count;
        at = i + 1;
        if (running * 2 >= total) {
            break;
        }
    }
    return at;
}

int distance(const std::array<int, 3>& a, const std::uint8_t* b) {
    int d = 0;
    for (int i = 0; i < 3; ++i) {
        const int e = a[i] - b[i];
        d += Weight[i] * e * e;
    }
    return d;
}

// The distinct opaque colours with their counts, in colour order; anyTransparent tells whether
// a pixel was left out as transparent.
std::vector<Colour> distinctColours(const Picture& picture, bool keyTransparent, bool& anyTransparent) {
    const std::size_t pixelCount = std::size_t(picture.width) * std::size_t(picture.height);
    // Packed 24-bit keys, sorted so that equal colours stand together.
    std::vector<std::uint32_t> keys;
    keys.reserve(pixelCount);
    anyTransparent = false;
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const std::uint8_t* p = &picture.rgba[i * 4];
        if (keyTransparent && p[3] < 128) {
            anyTransparent = true;
            continue;
        }
        keys.push_back((std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2]);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<Colour> colours;
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i;
        while (j < keys.size() && keys[j] == keys[i]) {
            ++j;
        }
        Colour colour;
        colour.c = {int(keys[i] >> 16), int((keys[i] >> 8) & 0xFF), int(keys[i] & 0xFF)};
        colour.count = static_cast<std::uint32_t>(j - i);
        colours.push_back(colour);
        i = j;
    }
    return colours;
}

// Median cut: boxes of colours split at their widest axis until there are capacity of them or
// none can be split; each box's mean becomes a palette entry from first on.
void medianCut(std::vector<Colour>& colours, std::size_t capacity, int first, IndexedPicture& out) {
    std::vector<Box> boxes(1);
    boxes[0].first = 0;
    boxes[0].last = colours.size();
    measure(colours, boxes[0]);
    while (boxes.size() < capacity) {
        std::size_t widest = 0;
        for (std::size_t b = 1; b < boxes.size(); ++b) {
            if (boxes[b].spread > boxes[widest].spread) {
                widest = b;
            }
        }
        if (boxes[widest].spread <= 0.0) {
            break;
        }
        Box lower = boxes[widest];
        Box upper = boxes[widest];
        const std::size_t at = split(colours, boxes[widest]);
        lower.last = at;
        upper.first = at;
        measure(colours, lower);
        measure(colours, upper);
        boxes[widest] = lower;
        boxes.push_back(upper);
    }
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        const std::array<std::uint8_t, 3> entry = mean(colours, boxes[b]);
        for (int a = 0; a < 3; ++a) {
            out.palette[3 * (first + b) + a] = entry[a];
        }
    }
    out.used = int(first + boxes.size());
}

// The palette entry from first on nearest to a colour.
int nearestEntry(const std::array<int, 3>& c, int first, const IndexedPicture& out) {
    int best = std::numeric_limits<int>::max();
    int entry = first;
    for (int e = first; e < out.used; ++e) {
        const int d = distance(c, &out.palette[std::size_t(3 * e)]);
        if (d < best) {
            best = d;
            entry = e;
        }
    }
    return entry;
}

// A few rounds of refinement: every entry moves to the mean of the colours nearest it.
void refine(const std::vector<Colour>& colours, int first, IndexedPicture& out) {
    for (int round = 0; round < RefineRounds; ++round) {
        std::vector<std::array<double, 4>> sums(256, {0.0, 0.0, 0.0, 0.0});
        for (const Colour& colour : colours) {
            const int entry = nearestEntry(colour.c, first, out);
            for (int a = 0; a < 3; ++a) {
                sums[std::size_t(entry)][std::size_t(a)] += double(colour.count) * colour.c[std::size_t(a)];
            }
            sums[std::size_t(entry)][3] += colour.count;
        }
        for (int e = first; e < out.used; ++e) {
            const std::array<double, 4>& sum = sums[std::size_t(e)];
            if (sum[3] > 0.0) {
                for (int a = 0; a < 3; ++a) {
                    out.palette[std::size_t(3 * e + a)] = static_cast<std::uint8_t>(
                        std::clamp(int(sum[std::size_t(a)] / sum[3] + 0.5), 0, 255));
                }
            }
        }
    }
}

} // namespace

Quantiser::Result Quantiser::quantise(const Picture& picture, bool keyTransparent) {
    Result result;
    IndexedPicture& out = result.picture;
    out.width = picture.width;
    out.height = picture.height;
    const std::size_t pixelCount = std::size_t(picture.width) * std::size_t(picture.height);
    out.indices.assign(pixelCount, 0);

    bool anyTransparent = false;
    std::vector<Colour> colours = distinctColours(picture, keyTransparent, anyTransparent);

    const int first = anyTransparent ? 1 : 0;
    const std::size_t capacity = std::size_t(256 - first);
    if (anyTransparent) {
        result.colorKey = 0;
        out.alpha[0] = 0;
    }

    if (colours.size() <= capacity) {
        // Few enough colours: each keeps its own entry, in colour order.
        for (std::size_t i = 0; i < colours.size(); ++i) {
            for (int a = 0; a < 3; ++a) {
                out.palette[3 * (first + i) + a] = static_cast<std::uint8_t>(colours[i].c[a]);
            }
        }
        out.used = int(first + colours.size());
    } else {
        medianCut(colours, capacity, first, out);
        refine(colours, first, out);
    }

    // Every distinct colour takes its nearest entry once; pixels then look their colour up.
    std::sort(colours.begin(), colours.end(), [](const Colour& a, const Colour& b) { return a.c < b.c; });
    std::vector<std::uint8_t> nearest(colours.size(), 0);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        nearest[i] = static_cast<std::uint8_t>(nearestEntry(colours[i].c, first, out));
    }
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const std::uint8_t* p = &picture.rgba[i * 4];
        if (keyTransparent && p[3] < 128) {
            out.indices[i] = 0;
            continue;
        }
        const std::array<int, 3> c = {p[0], p[1], p[2]};
        const auto found =
            std::lower_bound(colours.begin(), colours.end(), c,
                             [](const Colour& a, const std::array<int, 3>& b) { return a.c < b; });
        out.indices[i] = nearest[static_cast<std::size_t>(found - colours.begin())];
    }
    return result;
}

} // namespace quarnel::mapc
