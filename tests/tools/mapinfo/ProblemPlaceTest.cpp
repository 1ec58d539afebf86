// Where a problem's message is placed on the plan: the first point it quotes, the zone it names
// by source name or by id, and the camera; messages of any length are read in one pass.
#include "mapinfo/ProblemPlace.h"

#include <gtest/gtest.h>

#include <string>

namespace quarnel::tools {
namespace {

TEST(ProblemPlaceTest, ReadsThePointTheZoneAndTheCameraAMessageNames) {
    const std::map<std::int32_t, std::string> names{{3, "hall"}, {7, "court"}};
    struct Case {
        const char* message;
        bool hasPoint;
        float x, y, z;
        int zone; // -1000: none
        bool camera;
    } cases[] = {
        {"light at (1.5, -2, 3e2) lies outside zone 4", true, 1.5f, -2.0f, 300.0f, 4, false},
        {"a (x) then (1, 2) then (4, 5, 6) point", true, 4.0f, 5.0f, 6.0f, -1000, false},
        {"zone 'court' overlaps zone 3", false, 0, 0, 0, 7, false},
        {"zone 'nowhere' is unknown", false, 0, 0, 0, -1000, false},
        {"zone - and then zone -12 is empty", false, 0, 0, 0, -12, false},
        {"zone 99999999999999999999 is out of range", false, 0, 0, 0, -1000, false},
        {"the camera lies at (1e40, 0, 0)", false, 0, 0, 0, -1000, true},
        {"unclosed zone 'hall and (1, 2, 3", false, 0, 0, 0, -1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ProblemPlace place = ProblemPlace::of(c.message, names);
        ASSERT_EQ(place.point.has_value(), c.hasPoint);
        if (c.hasPoint) {
            EXPECT_EQ(place.point->x, c.x);
            EXPECT_EQ(place.point->y, c.y);
            EXPECT_EQ(place.point->z, c.z);
        }
        EXPECT_EQ(place.zone.value_or(-1000), c.zone);
        EXPECT_EQ(place.camera, c.camera);
    }
}

TEST(ProblemPlaceTest, AVeryLongMessageIsReadWhole) {
    // A name from a level file can be as long as the file allows.
    const std::string message = "zone '" + std::string(200000, 'x') + "' at (1, 2, 3) " + std::string(200000, '(');
    const ProblemPlace place = ProblemPlace::of(message, {{5, std::string(200000, 'x')}});
    ASSERT_TRUE(place.point.has_value());
    EXPECT_EQ(place.point->z, 3.0f);
    EXPECT_EQ(place.zone.value_or(-1000), 5);
}

} // namespace
} // namespace quarnel::tools
