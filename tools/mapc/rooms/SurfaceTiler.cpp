/*
 * Projects a surface onto its texture frame, cuts it along the borders of the texture cells,
 * splits each piece into parts of at most four corners and lifts those back into the world. Inside
 * tile, clip cuts at one border, clean removes the surplus corners this leaves, and thickness
 * rejects slivers. The frame fixes where the cell borders fall, so surfaces that share a frame
 * share one grid. TileBudget carries state from one call to the next: after one surface fails,
 * later ones add nothing.
 */
#include "mapc/rooms/SurfaceTiler.h"

#include "base/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace quarnel::mapc {
namespace {

// A point in the texture frame, in texels: s is the column and t the row.
struct P2 {
    double s = 0.0;
    double t = 0.0;
};

// Keeps the part of a convex polygon where sign × (coordinate axis of p − limit) ≥ 0.
std::vector<P2> clip(const std::vector<P2>& in, int axis, double limit, double sign) {
    std::vector<P2> out;
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n; ++i) {
        const P2& a = in[i];
        const P2& b = in[(i + 1) % n];
        const double da = sign * ((axis == 0 ? a.s : a.t) - limit);
        const double db = sign * ((axis == 0 ? b.s : b.t) - limit);
        if (da >= 0.0) {
            out.push_back(a);
        }
        // A crossing needs one end kept and the other not, so da - db is never zero. With limit 64
        // and an edge from s = 50 to s = 80, da = -14, db = 16 and k = 14/30, which gives s = 64.
        // A corner exactly on the limit can come out twice; clean drops the copy.
        if ((da >= 0.0) != (db >= 0.0)) {
            const double k = da / (da - db);
            P2 p{a.s + (b.s - a.s) * k, a.t + (b.t - a.t) * k};
            // The crossing lies on the limit exactly.
            (axis == 0 ? p.s : p.t) = limit;
            out.push_back(p);
        }
    }
    return out;
}

// Twice the signed area of the triangle o, a, b; zero when the three lie on one line.
double cross(const P2& o, const P2& a, const P2& b) {
    return (a.s - o.s) * (b.t - o.t) - (a.t - o.t) * (b.s - o.s);
}

// Drops repeated corners and corners that lie on the line through their neighbours.
std::vector<P2> clean(std::vector<P2> polygon) {
    bool changed = true;
    while (changed && polygon.size() >= 3) {
        changed = false;
        for (std::size_t i = 0; i < polygon.size() && polygon.size() >= 3; ++i) {
            const P2& prev = polygon[(i + polygon.size() - 1) % polygon.size()];
            const P2& here = polygon[i];
            const P2& next = polygon[(i + 1) % polygon.size()];
            const double ds = PortableMath::hypot(here.s - prev.s, here.t - prev.t);
            const double dn = PortableMath::hypot(next.s - prev.s, next.t - prev.t);
            const bool repeated = ds < 1e-9;
            // Distance of `here` from the line prev-next.
            const bool onLine = dn > 1e-12 && std::fabs(cross(prev, here, next)) / dn < 1e-7;
            // Erasing changes the neighbours of other corners and invalidates the references
            // above, so the scan starts again. The result may have fewer than three corners, which
            // callers must check.
            if (repeated || onLine) {
                polygon.erase(polygon.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
                break;
            }
        }
    }
    return polygon;
}

// Signed: corners (0,0), (2,0), (2,2), (0,2) give 4, and the reverse order gives -4.
double area(const std::vector<P2>& polygon) {
    double a = 0.0;
    for (std::size_t i = 0; i + 2 < polygon.size(); ++i) {
        a += cross(polygon[0], polygon[i + 1], polygon[i + 2]);
    }
    return 0.5 * a;
}

// Smallest extent of the polygon across any of its edges: tells slivers from real pieces.
double thickness(const std::vector<P2>& polygon) {
    // For a strip of 100 by 0.005 the long edges measure 0.005 and the short ones 100, so the
    // result is 0.005.
    double thinnest = 1e300;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const P2& a = polygon[i];
        const P2& b = polygon[(i + 1) % n];
        const double len = PortableMath::hypot(b.s - a.s, b.t - a.t);
        if (len <= 0.0) {
            continue;
        }
        double widest = 0.0;
        for (const P2& p : polygon) {
            widest = std::max(widest, std::fabs(cross(a, b, p)) / len);
        }
        thinnest = std::min(thinnest, widest);
    }
    return thinnest;
}

double clamp01(double value) {
    return std::clamp(value, 0.0, 1.0);
}

// Cell numbers beyond this cannot come from coordinates in the description's range.
constexpr double MaxCell = 1e12;

} // namespace

bool TileBudget::take(std::size_t count) {
    if (exhausted || count > left) {
        // Failure is final: with left at zero, even a smaller request is refused afterwards.
        exhausted = true;
        left = 0;
        return false;
    }
    left -= count;
    return true;
}

TextureFrame SurfaceTiler::wallFrame(const V3& away) {
    TextureFrame frame;
    // For away = (0, 0, 1) this gives u = (1, 0, 0). A vertical away would make the cross product
    // zero and leave no direction to normalize.
    frame.u = normalized(cross(V3{0.0, 1.0, 0.0}, away));
    frame.v = {0.0, -1.0, 0.0};
    return frame;
}

TextureFrame SurfaceTiler::flatFrame(const V3& normal) {
    TextureFrame frame;
    const V3 n = normalized(normal);
    // +x projected into the plane; planes that contain no horizontal x use z instead.
    V3 u = V3{1.0, 0.0, 0.0} - n * n.x;
    if (length(u) < 1e-9) {
        u = V3{0.0, 0.0, 1.0} - n * n.z;
    }
    frame.u = normalized(u);
    V3 v = normalized(cross(frame.u, n));
    // The sign of v must not depend on which side the normal points to. Normal (0, 1, 0) gives v =
    // (0, 0, 1), which is flipped to (0, 0, -1); normal (0, -1, 0) gives (0, 0, -1) directly. When
    // v has no z part, it is made to point down.
    if (v.z > 0.0 || (v.z == 0.0 && v.y > 0.0)) {
        v = -v;
    }
    frame.v = v;
    return frame;
}

void SurfaceTiler::tile(const std::vector<V3>& polygon, const V3& away, const TextureFrame& frame,
                        int textureWidth, int textureHeight, const TileRecord& prototype, bool split,
                        std::vector<TileRecord>& out, TileBudget& budget) {
    if (polygon.size() < 3 || textureWidth <= 0 || textureHeight <= 0) {
        return;
    }
    const V3 origin = polygon[0];
    std::vector<P2> flat;
    for (const V3& p : polygon) {
        flat.push_back({dot(p, frame.u) + frame.offsetS, dot(p, frame.v) + frame.offsetT});
    }
    // Taken before the corners are reversed or cleaned, because it must stay the image of origin:
    // the way back to world space measures from this pair, which also cancels the frame's offsets.
    const P2 originFlat = flat[0];
    if (area(flat) < 0.0) {
        std::reverse(flat.begin(), flat.end());
    }
    flat = clean(flat);
    if (flat.size() < 3) {
        return;
    }
    double minS = flat[0].s, maxS = flat[0].s, minT = flat[0].t, maxT = flat[0].t;
    for (const P2& p : flat) {
        minS = std::min(minS, p.s);
        maxS = std::max(maxS, p.s);
        minT = std::min(minT, p.t);
        maxT = std::max(maxT, p.t);
    }
    const double w = textureWidth;
    const double h = textureHeight;
    // The cells the polygon touches; an unsplit polygon is one cell spanning its own extent. They
    // are counted against the budget before any is cut.
    const double cellI0 = split ? std::floor(minS / w + 1e-9) : 0.0;
    // With w = 64, s from 0 to 128 gives cells 0 and 1, and s from 10 to 130 gives 0 to 2. The
    // tolerance keeps a rounding error at a border from adding an empty cell.
    const double cellI1 = split ? std::ceil(maxS / w - 1e-9) - 1.0 : 0.0;
    const double cellJ0 = split ? std::floor(minT / h + 1e-9) : 0.0;
    const double cellJ1 = split ? std::ceil(maxT / h - 1e-9) - 1.0 : 0.0;
    const double cells = (cellI1 - cellI0 + 1.0) * (cellJ1 - cellJ0 + 1.0);
    const bool bounded = std::fabs(cellI0) < MaxCell && std::fabs(cellI1) < MaxCell &&
                         std::fabs(cellJ0) < MaxCell && std::fabs(cellJ1) < MaxCell;
    // Written as a negated comparison so that NaN is refused too. Asking for one tile more than is
    // left marks the budget exhausted.
    if (!bounded || !(cells <= double(budget.left))) {
        budget.take(budget.left + 1);
        return;
    }
    const long firstI = long(cellI0);
    const long lastI = long(cellI1);
    const long firstJ = long(cellJ0);
    const long lastJ = long(cellJ1);
    const std::size_t before = out.size();

    for (long j = firstJ; j <= lastJ; ++j) {
        for (long i = firstI; i <= lastI; ++i) {
            std::vector<P2> piece = flat;
            // An unsplit polygon uses its whole extent as the cell, so its parts share one 0 to 1
            // range.
            double cellS = minS, cellT = minT, cellW = maxS - minS, cellH = maxT - minT;
            if (split) {
                cellS = double(i) * w;
                cellT = double(j) * h;
                cellW = w;
                cellH = h;
                piece = clip(piece, 0, cellS, 1.0);
                piece = clip(piece, 0, cellS + w, -1.0);
                piece = clip(piece, 1, cellT, 1.0);
                piece = clip(piece, 1, cellT + h, -1.0);
                piece = clean(piece);
            }
            // This also protects the divisions by cellW and cellH below, since a polygon this
            // thick has some extent in both s and t.
            if (piece.size() < 3 || thickness(piece) < 0.01) {
                continue;
            }
            // Fans of at most four corners: (0, k, k + 1, k + 2) of a convex polygon is convex.
            for (std::size_t k = 1; k + 1 < piece.size(); k += 2) {
                // Five corners give the parts 0, 1, 2, 3 and 0, 3, 4; six give 0, 1, 2, 3 and 0,
                // 3, 4, 5.
                std::vector<P2> part = {piece[0], piece[k], piece[k + 1]};
                if (k + 2 < piece.size()) {
                    part.push_back(piece[k + 2]);
                }
                if (thickness(part) < 0.01) {
                    continue;
                }
                TileRecord tile = prototype;
                tile.vertices.clear();
                for (const P2& p : part) {
                    const V3 world = origin + frame.u * (p.s - originFlat.s) + frame.v * (p.t - originFlat.t);
                    // With a 64 wide texture, s = 96 in cell 1 gives u = (96 - 64) / 64 = 0.5. The
                    // clamp removes rounding just outside the cell.
                    tile.vertices.push_back({world.x, world.y, world.z, clamp01((p.s - cellS) / cellW),
                                             clamp01((p.t - cellT) / cellH)});
                }
                // The plane is taken from vertices 0, 2, 1: its normal must point away from the viewer.
                const V3 a{tile.vertices[0].x, tile.vertices[0].y, tile.vertices[0].z};
                const V3 b{tile.vertices[1].x, tile.vertices[1].y, tile.vertices[1].z};
                const V3 c{tile.vertices[2].x, tile.vertices[2].y, tile.vertices[2].z};
                if (dot(cross(c - a, b - a), away) < 0.0) {
                    // Vertex 0 stays in place: 0, 1, 2, 3 becomes 0, 3, 2, 1, which turns the
                    // normal around.
                    std::reverse(tile.vertices.begin() + 1, tile.vertices.end());
                }
                out.push_back(tile);
            }
        }
    }
    // The cell count was only an estimate: a cell can yield several tiles or none. The real number
    // is taken here, and on failure the whole surface is removed again.
    if (!budget.take(out.size() - before)) {
        out.resize(before);
    }
}

} // namespace quarnel::mapc
