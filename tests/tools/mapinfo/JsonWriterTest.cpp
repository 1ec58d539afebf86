/*
 * Checks a JSON writer by comparing finished text, without parsing it. The first test drives two
 * writers side by side, one through the member helpers and one through separate key and value
 * calls, and demands equal output. That shows only that the two ways agree, so the second test
 * pins the literal text of a small object. Both begin and end the outer object themselves, since
 * members are written inside one.
 */
#include "mapinfo/JsonWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quarnel::tools {
namespace {

// The member helpers must write exactly what key() and value() written out by hand write.
TEST(JsonWriterTest, MemberHelpersWriteTheSameTextAsKeyAndValue) {
    struct Case {
        const char* name;
        std::function<void(JsonWriter&)> helpers;
        std::function<void(JsonWriter&)> byHand;
    };
    const Case cases[] = {
        {"whole number", [](JsonWriter& j) { j.field("n", -7); },
         [](JsonWriter& j) {
             j.key("n");
             j.value(-7);
         }},
        {"flag", [](JsonWriter& j) { j.field("b", true); },
         [](JsonWriter& j) {
             j.key("b");
             j.value(true);
         }},
        {"escaped text", [](JsonWriter& j) { j.field("s", std::string("a\"b\n")); },
         [](JsonWriter& j) {
             j.key("s");
             j.value(std::string("a\"b\n"));
         }},
        {"numbers",
         [](JsonWriter& j) {
             j.field("p", {1.5, -2.0, 0.1f});
         },
         [](JsonWriter& j) {
             j.key("p");
             j.beginArray();
             j.value(1.5);
             j.value(-2.0);
             // double(0.1f) is about 0.1000000015, not 0.1, so a plain 0.1 here would hand over a
             // different number from the float in the helper's list.
             j.value(double(0.1f));
             j.endArray();
         }},
        {"named containers",
         [](JsonWriter& j) {
             j.beginArray("a");
             j.numbers({1.0});
             j.endArray();
             j.beginObject("o");
             j.field("x", 2);
             j.endObject();
         },
         [](JsonWriter& j) {
             j.key("a");
             j.beginArray();
             j.beginArray();
             j.value(1.0);
             j.endArray();
             j.endArray();
             j.key("o");
             j.beginObject();
             j.key("x");
             j.value(2);
             j.endObject();
         }},
    };
    for (const Case& c : cases) {
        JsonWriter helpers, byHand;
        for (JsonWriter* j : {&helpers, &byHand}) {
            j->beginObject();
            // A member already stands before the one under test, so both writers also have to
            // place the comma between members.
            j->field("first", 1);
        }
        c.helpers(helpers);
        c.byHand(byHand);
        helpers.endObject();
        byHand.endObject();
        EXPECT_EQ(helpers.text(), byHand.text()) << c.name;
    }
}

TEST(JsonWriterTest, MembersAreSeparatedByCommas) {
    JsonWriter j;
    j.beginObject();
    j.field("a", 1);
    j.field("b", {2.0, 3.0});
    j.beginObject("c");
    j.endObject();
    j.endObject();
    // Whole doubles lose their fraction (2.0 becomes 2), and an object closed without members is
    // {}.
    EXPECT_EQ(j.text(), "{\"a\":1,\"b\":[2,3],\"c\":{}}");
}

} // namespace
} // namespace quarnel::tools
