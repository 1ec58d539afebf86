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
        auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
        }
        return *this;
    }
    Record& real(double value) {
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
    expectVertex(p.vertices[4], 0, 2, 0, 0, 0);
    EXPECT_EQ(p.normal.y, -1.0f); // (v2 - v0) x (v1 - v0) = (4,0,4) x (0,0,4)
    EXPECT_EQ(p.d, 2.0f);
    EXPECT_EQ(p.classify(Vec(1, 3, 1)), PlaneSide::Behind);
}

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

TEST(PolygonLoad, RejectsVertexCountsThatDoNotFitAndLogsWhere) {
    for (std::int32_t n : {0, 5, -1, 1000000, INT32_MIN}) {
        SCOPED_TRACE(n);
        Record r;
        r.integer(77).integer(n);
        for (int i = 0; i < 6; ++i) {
            r.vertex(9, 9, 9, 9, 9);
        }
        DataInputStream in(r.bytes.data(), r.bytes.size());
        in.readInt(); // the count sits at offset 4, as inside a larger record
        Polygon p;
        p.vertices[0].set(1, 2, 3, 4, 5);
        test::LogCapture log;

        const std::string message = "vertex count " + std::to_string(n) + " outside 1 to 4";
        try {
            p.load(in);
            ADD_FAILURE() << "no exception";
        } catch (const StreamFailure& failure) {
            EXPECT_EQ(std::string(failure.what()), message);
        }
        ASSERT_EQ(log.entries().size(), 1u);
        const LogEntry& entry = log.entries()[0];
        EXPECT_EQ(entry.level, LogLevel::Error);
        EXPECT_EQ(entry.source, "Polygon::load");
        EXPECT_EQ(entry.offset, 4);
        EXPECT_EQ(entry.message, message);
        EXPECT_EQ(entry.line, "ERROR: Polygon::load: " + message + " (offset 4)");

        // Nothing was stored and no vertex was read.
        EXPECT_EQ(p.vertexCount, 4);
        expectVertex(p.vertices[0], 1, 2, 3, 4, 5);
        EXPECT_EQ(in.position(), 8);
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
    r.integer(3).vertex(0, 0, 0, 0, 0).real(1).real(2);
    DataInputStream in(r.bytes.data(), r.bytes.size());
    Polygon p;
    try {
        p.load(in);
        ADD_FAILURE() << "no exception";
    } catch (const std::ios_base::failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "Error in readDouble");
    }
}

} // namespace
} // namespace quarnel
