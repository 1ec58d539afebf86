/*
 * Checks a list of text lines whose records outlive a clear. Adding fills the next record and
 * makes a new one only when none is left; clearing resets the count alone. The count therefore
 * says how many lines are in use, while the vector may hold more with old text, so a reader must
 * stop at the count.
 */
#include "engine/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace quarnel {
namespace {

TEST(Text, AddFillsTheNextRecordAtXTen) {
    Text text;
    EXPECT_EQ(text.getCount(), 0);
    EXPECT_TRUE(text.getLines().empty());
    text.add(10, "first");
    text.add(22, "second");
    ASSERT_EQ(text.getCount(), 2);
    ASSERT_EQ(text.getLines().size(), 2u);
    EXPECT_EQ(text.getLines()[0]->x, 10);
    EXPECT_EQ(text.getLines()[0]->y, 10);
    EXPECT_STREQ(text.getLines()[0]->text.data(), "first");
    EXPECT_EQ(text.getLines()[1]->y, 22);
    EXPECT_STREQ(text.getLines()[1]->text.data(), "second");
}

TEST(Text, ClearKeepsTheRecordsForReuse) {
    Text text;
    text.add(10, "a long first line");
    text.add(22, "b");
    text.add(34, "c");
    // The address identifies the record: neither the clear nor the next add may replace it.
    const Text::Line* first = text.getLines()[0].get();
    text.clear();
    EXPECT_EQ(text.getCount(), 0);
    EXPECT_EQ(text.getLines().size(), 3u); // never shrinks
    text.add(40, "x");
    EXPECT_EQ(text.getLines()[0].get(), first); // the same record, refilled
    EXPECT_EQ(text.getLines()[0]->y, 40);
    EXPECT_STREQ(first->text.data(), "x"); // the shorter text is terminated, not mixed with the old
    EXPECT_STREQ(text.getLines()[1]->text.data(), "b");
    EXPECT_EQ(text.getLines().size(), 3u);
    text.add(1, "y");
    text.add(2, "z");
    text.add(3, "w"); // a fourth record only now
    EXPECT_EQ(text.getLines().size(), 4u);
    EXPECT_EQ(text.getCount(), 4);
}

TEST(Text, AStringTooLongForTheRecordIsCut) {
    Text text;
    // The terminator takes one of the lineChars places, so this is the longest text kept whole.
    const std::string exact(Text::lineChars - 1, 'e');
    const std::string longer(Text::lineChars + 100, 'l');
    text.add(10, exact.c_str());
    text.add(22, longer.c_str());
    // A null string still uses up a record, with an empty text.
    text.add(34, nullptr);
    EXPECT_EQ(std::string(text.getLines()[0]->text.data()), exact);
    EXPECT_EQ(std::string(text.getLines()[1]->text.data()), longer.substr(0, Text::lineChars - 1));
    EXPECT_STREQ(text.getLines()[2]->text.data(), "");
    EXPECT_EQ(text.getCount(), 3);
}

} // namespace
} // namespace quarnel
