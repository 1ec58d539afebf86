/*
 * Pins down the text format of input scripts from both sides: reading it with InputScript and
 * producing it with InputRecorder. The parsing tests hand parse() a literal script, then look at
 * its result, the events, the messages and the length. The last tests go the other way, turning
 * events or a recorded session into text and parsing that text again. A recorder has to be opened
 * first, then told of inputs and rendered frames in the order they happen, and closed before its
 * file is read back. No state is shared between tests.
 */
#include "host/InputScript.h"
#include "engine/Action.h"
#include "host/InputRecorder.h"

#include "HostTestSupport.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

using Type = InputScript::Type;

TEST(InputScript, ReadsEveryKindOfLineWithCommentsAndBlanks) {
    const std::string text = "# a walk\n"
                             "\n"
                             "1 W down\n"
                             "  3\tmouse -12 +7   # look\n"
                             "3 click\r\n"
                             "4 PageDown up\n"
                             "5 F12 down\n"
                             "9 end\n";
    InputScript script;
    std::vector<std::string> errors;
    ASSERT_TRUE(script.parse(text, errors));
    EXPECT_TRUE(errors.empty());
    const auto& e = script.events();
    // Eight lines give five events: the comment, the blank line and "end" add none. ASSERT stops
    // the test here, because the checks below index the list.
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].frame, 1u);
    EXPECT_EQ(e[0].type, Type::Key);
    EXPECT_EQ(e[0].virtualKey, Key::W);
    EXPECT_TRUE(e[0].pressed);
    EXPECT_EQ(e[0].line, 3);
    EXPECT_EQ(e[1].type, Type::Mouse);
    EXPECT_EQ(e[1].dx, -12);
    EXPECT_EQ(e[1].dy, 7);
    EXPECT_EQ(e[2].type, Type::Click);
    EXPECT_EQ(e[2].frame, 3u);
    EXPECT_EQ(e[3].virtualKey, Key::PageDown);
    EXPECT_FALSE(e[3].pressed);
    EXPECT_EQ(e[4].virtualKey, Key::F12);
    // The length comes from "9 end", not from the last event at frame 5.
    EXPECT_EQ(script.length(), 9u);
}

TEST(InputScript, ALastLineCutShortIsLeftOutWithAWarningNamingIt) {
    struct Case {
        const char* text;
        std::size_t events;      // events read
        const char* warning;     // start of the one warning, or "" for none
    };
    const Case cases[] = {
        {"1 W down\n2 W up\n1150", 2, "line 3: the file ends inside this line (an event must follow"},
        {"1 W down\n2 mouse 4", 1, "line 2: the file ends inside this line ('mouse' needs"},
        {"1 W down\n2 W do", 1, "line 2: the file ends inside this line (key W needs"},
        {"1 W down\n2 cli", 1, "line 2: the file ends inside this line (unknown event 'cli'"},
        {"1 W down\n2 W up", 2, ""}, // a whole last line without its line break is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        InputScript script;
        std::vector<std::string> errors;
        // A cut last line must not cost the whole script: parse() still succeeds, and the
        // incomplete line goes to warnings() instead of errors.
        ASSERT_TRUE(script.parse(std::string(c.text), errors));
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(script.events().size(), c.events);
        if (*c.warning == '\0') {
            EXPECT_TRUE(script.warnings().empty());
        } else {
            ASSERT_EQ(script.warnings().size(), 1u);
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test; the rest of the message stays free to change.
            EXPECT_EQ(script.warnings()[0].rfind(c.warning, 0), 0u) << script.warnings()[0];
        }
    }
    // A bad line that ends with its line break is still an error, wherever it is.
    InputScript script;
    // The same "1150" that only warned in the first case above fails here, because a line break
    // follows it.
    std::vector<std::string> errors;
    EXPECT_FALSE(script.parse(std::string("1 W down\n1150\n"), errors));
    EXPECT_EQ(errors, std::vector<std::string>{"line 2: an event must follow the frame number"});
}

TEST(InputScript, KeyNamesMapToTheEngineCodesBothWays) {
    // The codes are written as numbers rather than Key constants, so a changed constant cannot go
    // unnoticed by changing both sides of the comparison.
    const std::pair<const char*, int> keys[] = {
        {"W", 0x57},    {"A", 0x41},     {"S", 0x53},      {"D", 0x44},        {"Up", 0x26}, {"Down", 0x28},
        {"Left", 0x25}, {"Right", 0x27}, {"PageUp", 0x21}, {"PageDown", 0x22}, {"F1", 0x70}, {"F2", 0x71},
        {"F3", 0x72},   {"F4", 0x73},    {"F5", 0x74},     {"F6", 0x75},       {"F7", 0x76}, {"F8", 0x77},
        {"F9", 0x78},   {"F10", 0x79},   {"F11", 0x7A},    {"F12", 0x7B},      {"Tab", 0x09},
    };
    for (const auto& [name, code] : keys) {
        EXPECT_EQ(InputScript::keyCode(name), code) << name;
        EXPECT_EQ(InputScript::keyName(code), name) << name;
    }
    EXPECT_FALSE(InputScript::keyCode("w")); // names are exact
    EXPECT_FALSE(InputScript::keyCode("F13"));
    EXPECT_EQ(InputScript::keyName(0x1B), ""); // Escape never reaches the engine
    EXPECT_EQ(InputScript::keyName(0x20), "");
}

TEST(InputScript, EventsAreOrderedByFrameKeepingScriptOrderWithinAFrame) {
    InputScript script;
    std::vector<std::string> errors;
    ASSERT_TRUE(script.parse("50 W up\n1 W down\n10 A down\n10 click\n1 S down\n", errors));
    std::vector<std::pair<std::uint32_t, int>> order;
    for (const auto& e : script.events()) {
        order.emplace_back(e.frame, e.line);
    }
    const std::vector<std::pair<std::uint32_t, int>> expected{{1, 2}, {1, 5}, {10, 3}, {10, 4}, {50, 1}};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(script.length(), 50u); // no end line: the last event's frame
}

TEST(InputScript, AnEmptyScriptCoversNoFrames) {
    InputScript script;
    std::vector<std::string> errors;
    ASSERT_TRUE(script.parse("# nothing\n\n", errors));
    EXPECT_TRUE(script.events().empty());
    EXPECT_EQ(script.length(), 0u);
}

TEST(InputScript, BadLinesAreReportedWithTheirLineNumbers) {
    struct Case {
        const char* line;
        const char* reason; // part of the message
    };
    // The large numbers test ranges: 99999999999 does not fit the 32-bit frame number, and
    // 3000000000 lies above the largest 32-bit int, 2147483647.
    const Case cases[] = {
        {"0 W down", "from 1 on"},
        {"-2 W down", "from 1 on"},
        {"x W down", "from 1 on"},
        {"1.5 W down", "from 1 on"},
        {"99999999999 W down", "from 1 on"},
        {"7", "must follow"},
        {"7 Q down", "unknown event 'Q'"},
        {"7 w down", "unknown event 'w'"},
        {"7 W", "'down' or 'up'"},
        {"7 W pressed", "'down' or 'up'"},
        {"7 W down now", "'down' or 'up'"},
        {"7 mouse 3", "two whole numbers"},
        {"7 mouse 3 y", "two whole numbers"},
        {"7 mouse 3 4 5", "two whole numbers"},
        {"7 mouse 3000000000 0", "two whole numbers"},
        {"7 click twice", "takes nothing"},
        {"7 end now", "takes nothing"},
    };
    for (const Case& c : cases) {
        InputScript script;
        std::vector<std::string> errors;
        EXPECT_FALSE(script.parse(std::string("1 W down\n# ok\n") + c.line + "\n2 W up\n", errors)) << c.line;
        ASSERT_EQ(errors.size(), 1u) << c.line;
        EXPECT_EQ(errors[0].rfind("line 3: ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        EXPECT_TRUE(script.events().empty()) << "a bad script delivers nothing";
    }
}

TEST(InputScript, EveryBadLineIsReportedNotOnlyTheFirst) {
    InputScript script;
    std::vector<std::string> errors;
    EXPECT_FALSE(script.parse("1 W down\n2 X up\n3 W up\n4 mouse\n", errors));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("line 2: ", 0), 0u);
    EXPECT_EQ(errors[1].rfind("line 4: ", 0), 0u);
}

TEST(InputScript, TheEndLineBoundsTheScript) {
    InputScript script;
    std::vector<std::string> errors;
    // "end" need not come last: "3 W down" after it is accepted since frame 3 is within the 5
    // frames, and only frame 6 is refused.
    EXPECT_FALSE(script.parse("5 end\n3 W down\n6 W up\n", errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("line 3: frame 6 lies after the script's end at frame 5"), std::string::npos)
        << errors[0];

    errors.clear();
    EXPECT_FALSE(script.parse("5 end\n8 end\n", errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("line 2: a second 'end'"), std::string::npos) << errors[0];

    errors.clear();
    // The same object has failed twice by now. An end frame kept from an earlier parse would make
    // "40 end" a second end, so parse() has to start afresh.
    ASSERT_TRUE(script.parse("2 W down\n40 end\n", errors));
    EXPECT_EQ(script.length(), 40u); // idle frames after the last event count
}

TEST(InputScript, WrittenLinesReadBackAsTheSameEvents) {
    std::vector<InputScript::Event> events(4);
    events[0] = {3, Type::Key, Key::PageUp, true, 0, 0, 0};
    // The lowest and highest int check that mouse distances survive the round trip. The lowest is
    // written as a subtraction because 2147483648 alone is too large for an int literal.
    events[1] = {3, Type::Mouse, 0, false, -2147483647 - 1, 2147483647, 0};
    events[2] = {8, Type::Click, 0, false, 0, 0, 0};
    // The function key codes are consecutive, so F1 + 9 is 0x70 + 9 = 0x79, which is written as
    // F10.
    events[3] = {9, Type::Key, Key::F1 + 9, false, 0, 0, 0};
    std::string text;
    for (const auto& e : events) {
        text += InputScript::format(e) + "\n";
    }
    text += InputScript::formatEnd(12) + "\n";
    EXPECT_EQ(text, "3 PageUp down\n3 mouse -2147483648 2147483647\n8 click\n9 F10 up\n12 end\n");
    InputScript script;
    std::vector<std::string> errors;
    ASSERT_TRUE(script.parse(text, errors));
    ASSERT_EQ(script.events().size(), events.size());
    // The source line is left out of the comparison: parsing sets it from the position in the
    // text, while the events built by hand carry 0.
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& got = script.events()[i];
        EXPECT_EQ(got.frame, events[i].frame);
        EXPECT_EQ(got.type, events[i].type);
        EXPECT_EQ(got.virtualKey, events[i].virtualKey);
        EXPECT_EQ(got.pressed, events[i].pressed);
        EXPECT_EQ(got.dx, events[i].dx);
        EXPECT_EQ(got.dy, events[i].dy);
    }
    EXPECT_EQ(script.length(), 12u);
}

TEST(InputRecorder, EventsAreNumberedWithTheFrameTheyPrecedeAndTheLastOnesAreDropped) {
    test::TempDir dir;
    const std::string path = dir.file("session.txt");
    {
        InputRecorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.open(path, &error)) << error;
        recorder.frameRendered(1); // the first frame comes before any input
        // An input gets the number of the next rendered frame: this key comes after frame 1 and
        // before frame 2, so it is written as "2 W down".
        recorder.key(Key::W, true);
        recorder.key(0x20, true); // no script name: means nothing to the engine, not recorded
        recorder.frameRendered(2);
        recorder.frameRendered(3);
        recorder.click();
        recorder.mouse(5, -3);
        // Two moves before the same frame stay two lines; they are not added up to "6 -3".
        recorder.mouse(1, 0);
        recorder.frameRendered(4);
        recorder.key(Key::W, false); // after the last frame: the engine never drew it
        ASSERT_TRUE(recorder.close(&error)) << error;
    }
    const std::vector<std::string> lines = test::readLines(path);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].rfind("# ", 0), 0u);
    EXPECT_EQ(lines[1], "2 W down");
    EXPECT_EQ(lines[2], "4 click");
    EXPECT_EQ(lines[3], "4 mouse 5 -3");
    EXPECT_EQ(lines[4], "4 mouse 1 0");
    // The end line carries the last rendered frame. Frame 3 had no input and leaves no line, and
    // the late "W up" is missing.
    EXPECT_EQ(lines[5], "4 end");
    InputScript script;
    std::vector<std::string> errors;
    std::string text = test::readFile(path);
    ASSERT_TRUE(script.parse(text, errors)) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(script.length(), 4u);
}

TEST(InputRecorder, AnUnwritableFileIsReported) {
    InputRecorder recorder;
    std::string error;
    // The missing parent folder makes open() fail; the message has to name the path, and the
    // recorder must stay closed.
    EXPECT_FALSE(recorder.open("/nonexistent-folder/session.txt", &error));
    EXPECT_NE(error.find("/nonexistent-folder/session.txt"), std::string::npos);
    EXPECT_FALSE(recorder.isOpen());
}

} // namespace
} // namespace quarnel
