// The guard every reader of a level section or record runs its body under: a failure while reading
// becomes the reader's own error line and the reader returns normally, keeping what it had read.
#pragma once

#include "io/DataInputStream.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <ios>
#include <string>

namespace quarnel {

class GuardedReader {
public:
    // Readers define one as a constant of their source file, named as the log names them
    // ("Zone::load"); the two error lines are composed here, at compile time.
    consteval explicit GuardedReader(const char* readerName) {
        compose(name, readerName, "");
        compose(streamFailureLine, readerName, " - std::ios_base::failure Exception");
        compose(otherFailureLine, readerName, " - std::exception Exception");
    }

    // Runs read(): a stream failure logs "<name> - std::ios_base::failure Exception", any other
    // standard exception "<name> - std::exception Exception"; nothing read is rolled back.
    template <typename Read> void run(Read&& read) const {
        run(read, [] {});
    }
    // The same, with beforeStreamFailure() run right before the stream-failure line (a reader that
    // still has a summary of its own to log first).
    template <typename Read, typename BeforeStreamFailure>
    void run(Read&& read, BeforeStreamFailure&& beforeStreamFailure) const {
        try {
            read();
        } catch (const std::ios_base::failure&) {
            beforeStreamFailure();
            logStreamFailure();
        } catch (const std::exception&) {
            logError(otherFailureLine);
        }
    }

    // Readers of records in lists, before run(): at the end of the stream the first read would fail,
    // so this logs the stream-failure line and returns true, sparing a throw for each record left in
    // a list that an earlier record ran to the end of the file.
    bool failsAtEnd(const DataInputStream& stream) const {
        if (!stream.atEnd()) {
            return false;
        }
        logStreamFailure();
        return true;
    }

    // A bad-input diagnosis under the reader's name, at the stream's position or at a given offset.
    void problem(const DataInputStream& stream, const std::string& message) const {
        problem(stream.position(), message);
    }
    void problem(std::int64_t offset, const std::string& message) const;
    // A record (or a count of records) at offset declares more than the stream's bytes left: the
    // input is cut inside it. Marks the stream run short; during a load the log leaves the message
    // out, with every problem line after it, since the loader says the cut itself; outside a load
    // it is a problem line.
    void shortfall(DataInputStream& stream, std::int64_t offset, const std::string& message) const;
    void shortfall(DataInputStream& stream, const std::string& message) const {
        shortfall(stream, stream.position(), message);
    }

private:
    static constexpr std::size_t lineCapacity = 64; // the longest line, PartikelManager::load's, has 56

    static consteval void compose(char (&line)[lineCapacity], const char* head, const char* tail) {
        std::size_t length = 0;
        for (const char* part : {head, tail}) {
            for (; *part != '\0'; ++part) {
                if (length + 1 >= lineCapacity) {
                    throw "reader name too long for its log lines"; // a compile-time error
                }
                line[length++] = *part;
            }
        }
        line[length] = '\0';
    }
    void logError(const char* line) const;
    // The stream-failure line: a stream fails where its input ends (or when it cannot be opened), so
    // the input of the load under way is cut.
    void logStreamFailure() const;

    char name[lineCapacity] = {};
    char streamFailureLine[lineCapacity] = {};
    char otherFailureLine[lineCapacity] = {};
};

} // namespace quarnel
