// The reader guard: which line each kind of failure gives, in which order with a reader's own lines,
// and the end-of-stream shortcut of the list readers.
#include "io/GuardedReader.h"
#include "io/StreamFailure.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarnel {
namespace {

using Lines = std::vector<std::string>;

constexpr GuardedReader zoneReader("Zone::load");
constexpr GuardedReader managerReader("PartikelManager::load");

// One way for a reader's body to end, with the log lines it must produce, in order.
struct FailureCase {
    const char* name;
    std::function<void()> fail; // runs after the body has logged one problem line
    Lines expected;
};

// The summary callback runs for stream failures, before the guard's own line, and is skipped for
// other exceptions. Since std::ios_base::failure is itself a std::exception, the guard has to tell
// the narrower type apart first.
const FailureCase failureCases[] = {
    {"no failure", [] {}, {"ERROR: Zone::load: first (offset 7)", "ERROR: Zone::load: after (offset 7)"}},
    {"stream failure",
     [] { throw StreamFailure("Error in readInt"); },
     {"ERROR: Zone::load: first (offset 7)", "ERROR: Zone::load: summary (offset 7)",
      "ERROR: Zone::load - std::ios_base::failure Exception"}},
    {"other ios failure",
     [] { throw std::ios_base::failure("any"); },
     {"ERROR: Zone::load: first (offset 7)", "ERROR: Zone::load: summary (offset 7)",
      "ERROR: Zone::load - std::ios_base::failure Exception"}},
    {"memory exhausted",
     [] { throw std::bad_alloc(); },
     {"ERROR: Zone::load: first (offset 7)", "ERROR: Zone::load - std::exception Exception"}},
    {"other standard exception",
     [] { throw std::length_error("vector"); },
     {"ERROR: Zone::load: first (offset 7)", "ERROR: Zone::load - std::exception Exception"}},
};

// The body logs a line, runs the case's failure and logs again, so the expected lines show both
// where the body was cut off and that its earlier output is kept. An exception escaping from run()
// would fail the test.
TEST(GuardedReader, TurnsEachFailureIntoTheReadersOwnLineAfterWhatItLoggedItself) {
    for (const FailureCase& failure : failureCases) {
        SCOPED_TRACE(failure.name);
        // Created anew for each case, so that lines of one case do not count for the next.
        test::LogCapture log;
        bool ranOn = false;
        zoneReader.run(
            [&] {
                zoneReader.problem(7, "first");
                failure.fail();
                zoneReader.problem(7, "after");
                ranOn = true;
            },
            [&] { zoneReader.problem(7, "summary"); });
        EXPECT_EQ(log.lines(), failure.expected);
        // The body reaches its end exactly in the case whose last expected line is "after"; in the
        // others that line is the guard's.
        EXPECT_EQ(ranOn, failure.expected.back() == "ERROR: Zone::load: after (offset 7)");
    }
}

TEST(GuardedReader, ComposesBothLinesFromTheLongestReaderName) {
    test::LogCapture log;
    // No summary callback is passed here, so the guard's line is the only one expected for each
    // run.
    managerReader.run([] { throw StreamFailure("Error in read"); });
    managerReader.run([] { throw std::bad_alloc(); });
    EXPECT_EQ(log.lines(), (Lines{"ERROR: PartikelManager::load - std::ios_base::failure Exception",
                                  "ERROR: PartikelManager::load - std::exception Exception"}));
}

TEST(GuardedReader, ProblemsCarryTheReaderNameAndTheStreamPosition) {
    const std::uint8_t bytes[] = {0, 0, 0, 5, 1};
    DataInputStream in(bytes, sizeof bytes);
    // Reading the integer moves the position to 4 and leaves the last byte unread. The problem
    // line must take its offset from there.
    in.readInt();
    test::LogCapture log;
    zoneReader.problem(in, "count 5");
    // Stops the test here if the count is wrong, because the lines below index the first entry.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].source, "Zone::load");
    EXPECT_EQ(log.entries()[0].offset, 4);
    EXPECT_EQ(log.entries()[0].message, "count 5");
}

TEST(GuardedReader, FailsAtEndOnlyWithNoByteLeftAndThenLogsTheStreamFailureLine) {
    const std::uint8_t bytes[] = {0x7f};
    DataInputStream oneByte(bytes, sizeof bytes);
    DataInputStream empty(bytes, 0);
    test::LogCapture log;
    // One byte is too few for an integer, yet the shortcut does not apply: the record's ordinary
    // read has to run and fail by itself. Nothing may be logged in that case.
    EXPECT_FALSE(zoneReader.failsAtEnd(oneByte));
    EXPECT_TRUE(log.lines().empty());
    // Here the shortcut logs the line that a thrown stream failure would have given, without any
    // read being tried.
    EXPECT_TRUE(zoneReader.failsAtEnd(empty));
    EXPECT_EQ(log.lines(), Lines{"ERROR: Zone::load - std::ios_base::failure Exception"});
}

} // namespace
} // namespace quarnel
