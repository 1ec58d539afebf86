/*
 * Feeds hand-built byte records through a DataInputStream into Polygon::load and checks what the
 * polygon holds, what is logged and where the stream stops. A record is an int count followed by
 * five doubles per vertex. A good load copies vertex 0 behind the last vertex and derives the
 * plane from vertices 0, 2 and 1. For a bad count the stream position matters as much as the
 * polygon, since a later read continues from there.
 */
#include "geometry/Polygon.h"
#include "io/DataInputStream.h"
#include "io/StreamFailure.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace quarnel {
namespace {

// Builds the big-endian bytes of a level record.
class Record {
public:
    Record& integer(std::int32_t value) {
        // Going through the unsigned type keeps the two's complement bits, so -1 is written as
        // four 0xFF bytes.
        auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
        }
        return *this;
    }
    Record& real(double value) {
        // Takes the bit pattern of the double, eight bytes; five of these make the 40 bytes of one
        // vertex.
        auto bits = std::bit_cast<std::uint64_t>(value);
        for (int shift = 56; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
        }
        return *this;
    }
    Record& vertex(double x, double y, double z, double u, double v) {
        return real(x).real(y).real(z).real(u).real(v);
    }
    std::vector<std::uint8_t> bytes;
};

// The last argument is the expected v coordinate, named w because v is already the vertex.
void expectVertex(const Vertex& v, float x, float y, float z, float u, float w) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.u, u);
    EXPECT_EQ(v.v, w);
}

TEST(PolygonLoad, ReadsATriangleClosesItAndComputesThePlaneFrom021) {
    Record r;
    r.integer(3).vertex(0, 0, 0, 0.1, 0.2).vertex(1, 0, 0, 0.3, 0.4).vertex(0, 1, 0, 0.5, 0.6);
    DataInputStream in(r.bytes.data(), r.bytes.size());
    Polygon p;
    p.load(in);
    // Nothing may be left over: load has to take exactly 4 + 3 * 40 = 124 bytes, or the next read
    // would start in the wrong place.
    EXPECT_EQ(in.remaining(), 0);
    EXPECT_EQ(p.vertexCount, 3);
    expectVertex(p.vertices[0], 0, 0, 0, 0.1f, 0.2f); // doubles rounded to float
    expectVertex(p.vertices[1], 1, 0, 0, 0.3f, 0.4f);
    expectVertex(p.vertices[2], 0, 1, 0, 0.5f, 0.6f);
    expectVertex(p.vertices[3], 0, 0, 0, 0.1f, 0.2f); // closing copy, all five fields
    // Counter-clockwise seen from +z, but the plane is made from 0, 2, 1: the normal points to -z.
    EXPECT_EQ(p.normal.x, 0.0f);
    EXPECT_EQ(p.normal.y, 0.0f);
    EXPECT_EQ(p.normal.z, -1.0f);
    EXPECT_EQ(p.d, 0.0f);
}

TEST(PolygonLoad, ReadsAQuad) {
    Record r;
    r.integer(4).vertex(0, 2, 0, 0, 0).vertex(0, 2, 4, 1, 0).vertex(4, 2, 4, 1, 1).vertex(4, 2, 0, 0, 1);
    DataInputStream in(r.bytes.data(), r.bytes.size());
    Polygon p;
    p.load(in);
    EXPECT_EQ(p.vertexCount, 4);
    expectVertex(p.vertices[3], 4, 2, 0, 0, 1);
    // The closing copy of a quad goes into slot 4, so four corners need five slots.
    expectVertex(p.vertices[4], 0, 2, 0, 0, 0);
    EXPECT_EQ(p.normal.y, -1.0f); // (v2 - v0) x (v1 - v0) = (4,0,4) x (0,0,4)
    EXPECT_EQ(p.d, 2.0f);
    EXPECT_EQ(p.classify(Vec(1, 3, 1)), PlaneSide::Behind);
}

// The plane still uses vertices 0, 2 and 1, and with two corners slot 2 is the closing copy. v2 -
// v0 is then zero and so is the cross product, which relies on the polygon being closed before the
// plane is computed.
TEST(PolygonLoad, TwoVerticesGiveAZeroNormal) {
    Record r;
    r.integer(2).vertex(1, 2, 3, 0, 0).vertex(5, 7, 9, 0, 0);
    DataInputStream in(r.bytes.data(), r.bytes.size());
    Polygon p;
    p.load(in);
    EXPECT_EQ(p.vertexCount, 2);
    expectVertex(p.vertices[2], 1, 2, 3, 0, 0); // vertex 2 is the closing copy of vertex 0
    EXPECT_EQ(p.normal.x, 0.0f);
    EXPECT_EQ(p.normal.y, 0.0f);
    EXPECT_EQ(p.normal.z, 0.0f);
    EXPECT_EQ(p.classify(Vec(-40, 3, 8)), PlaneSide::OnPlane);
}

TEST(PolygonLoad, OtherVertexCountsAreLoggedWhereAndKeepTheStreamInStep) {
    struct Case {
        std::int32_t n;
        const char* message;
        bool kept;             // an empty polygon rather than a dropped record
        std::int64_t consumed; // bytes read after the count
    };
    const std::int64_t six = 6 * Polygon::vertexRecordBytes;
    const Case cases[] = {
        {0, "vertex count 0: an empty polygon", true, 0},
        {5, "vertex count 5 outside 0 to 4; its vertex records are skipped", false, 5 * 40},
        {6, "vertex count 6 outside 0 to 4; its vertex records are skipped", false, 6 * 40},
        {-1, "vertex count -1 outside 0 to 4; the record is dropped", false, 0},
        {INT32_MIN, "vertex count -2147483648 outside 0 to 4; the record is dropped", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        Record r;
        r.integer(77).integer(c.n);
        // Six records follow whatever the count says, so skipping five or six has enough bytes,
        // and a skip of the wrong length shows in the position.
        for (int i = 0; i < 6; ++i) {
            r.vertex(9, 9, 9, 9, 9);
        }
        DataInputStream in(r.bytes.data(), r.bytes.size());
        in.readInt(); // the count sits at offset 4, as inside a larger record
        Polygon p;
        // Marker values: a rejected record must leave them in place, while a count of 0 must clear
        // them.
        p.vertices[0].set(1, 2, 3, 4, 5);
        test::LogCapture log;

        EXPECT_EQ(p.load(in), c.kept);
        ASSERT_EQ(log.entries().size(), 1u);
        const LogEntry& entry = log.entries()[0];
        EXPECT_EQ(entry.level, LogLevel::Error);
        EXPECT_EQ(entry.source, "Polygon::load");
        EXPECT_EQ(entry.offset, 4);
        EXPECT_EQ(entry.message, c.message);
        EXPECT_EQ(entry.line, "ERROR: Polygon::load: " + std::string(c.message) + " (offset 4)");
        // The 8 covers the leading int and the count. For a count of 5 the position is 8 + 200 =
        // 208.
        EXPECT_EQ(in.position(), 8 + c.consumed);
        EXPECT_LE(c.consumed, six);
        if (c.kept) {
            EXPECT_EQ(p.vertexCount, 0);
            expectVertex(p.vertices[0], 0, 0, 0, 0, 0);
            EXPECT_EQ(p.normal.x, 0.0f);
            EXPECT_EQ(p.normal.y, 0.0f);
            EXPECT_EQ(p.normal.z, 0.0f);
        } else {
            EXPECT_EQ(p.vertexCount, 4); // nothing was stored
            expectVertex(p.vertices[0], 1, 2, 3, 4, 5);
        }
    }
}

// The 244 bytes are six vertex records and one int. Even 7 vertices need 280, so load logs the
// count, uses up the stream and throws. INT32_MAX * 40 does not fit in 32 bits, so the check
// against the bytes left must not rest on a product of that width.
TEST(PolygonLoad, ACountBeyondTheBytesLeftEndsInAShortRead) {
    for (std::int32_t n : {7, 1000000, INT32_MAX}) {
        SCOPED_TRACE(n);
        Record r;
        r.integer(n);
        for (int i = 0; i < 6; ++i) {
            r.vertex(9, 9, 9, 9, 9);
        }
        r.integer(5); // a stray int: the short read takes it too
        DataInputStream in(r.bytes.data(), r.bytes.size());
        Polygon p;
        test::LogCapture log;
        EXPECT_THROW(p.load(in), std::ios_base::failure);
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].message, "vertex count " + std::to_string(n) +
                                                " outside 0 to 4; its vertex records are skipped, more than "
                                                "the 244 bytes left hold");
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(p.vertexCount, 4);
    }
}

TEST(PolygonLoad, RejectionIsCaughtLikeAnyReadFailure) {
    Record r;
    r.integer(9);
    DataInputStream in(r.bytes.data(), r.bytes.size());
    Polygon p;
    test::LogCapture log;
    EXPECT_THROW(p.load(in), std::ios_base::failure);
}

TEST(PolygonLoad, ShortVertexDataThrowsTheStreamFailure) {
    Record r;
    // Three vertices are promised, but vertex 1 stops after y: reading its z is what fails.
    r.integer(3).vertex(0, 0, 0, 0, 0).real(1).real(2);
    DataInputStream in(r.bytes.data(), r.bytes.size());
    Polygon p;
    try {
        p.load(in);
        // Without this line a load that returned normally would let the test pass.
        ADD_FAILURE() << "no exception";
    } catch (const std::ios_base::failure& failure) {
        // The exception is caught by reference, so what() runs on the object as thrown and not on
        // a sliced copy.
        EXPECT_EQ(std::string(failure.what()), "Error in readDouble");
    }
}

} // namespace
} // namespace quarnel
