/*
 * The tests compare the complete text of a JsonWriter with the text expected, so a stray comma,
 * space or quote fails them. One test drives two writers side by side, one through the member
 * helpers and one through key() and value(); the others hold the expected JSON as literals.
 * Together they fix how members are separated, how text is escaped and how numbers are printed.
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
             // 0.1f widened to double is about 0.10000000149, so a plain 0.1 here would hand
             // value() a different number.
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
             // numbers() inside an open array adds a nested one, so the member comes out as
             // "a":[[1]].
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
            // With a member already in the object, the one under test must also get its comma
            // right by either route.
            j->field("first", 1);
        }
        c.helpers(helpers);
        c.byHand(byHand);
        helpers.endObject();
        byHand.endObject();
        EXPECT_EQ(helpers.text(), byHand.text()) << c.name;
    }
}

TEST(JsonWriterTest, TextIsWrittenAsValidUtf8WhateverItsBytes) {
    struct Case {
        const char* what;
        std::string text;
        std::string written;
    };
    // Valid sequences pass through as raw bytes, while a byte that belongs to none is replaced by
    // its own escape of U+FFFD: e2 82 without a third byte gives two of them, not one.
    const Case cases[] = {
        {"UTF-8 is kept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82\""},
        {"a lone 0xff byte of a path", "level\xff.dat", "\"level\\ufffd.dat\""},
        {"a sequence cut short", "a\xe2\x82", "\"a\\ufffd\\ufffd\""},
        {"a continuation byte alone", "\x80x", "\"\\ufffdx\""},
        {"an overlong slash", "\xc0\xaf", "\"\\ufffd\\ufffd\""},
        {"a surrogate", "\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JsonWriter j;
        j.value(c.text);
        EXPECT_EQ(j.text(), c.written);
    }
}

TEST(JsonWriterTest, MembersAreSeparatedByCommas) {
    JsonWriter j;
    j.beginObject();
    j.field("a", 1);
    // Doubles without a fraction lose their decimal point, so 2.0 is expected as 2.
    j.field("b", {2.0, 3.0});
    j.beginObject("c");
    j.endObject();
    j.endObject();
    EXPECT_EQ(j.text(), "{\"a\":1,\"b\":[2,3],\"c\":{}}");
}

} // namespace
} // namespace quarnel::tools
