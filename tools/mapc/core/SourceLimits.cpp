#include "mapc/core/SourceLimits.h"

#include <cstring>

namespace quarnel::mapc {
namespace {

bool isBareKeyCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Walks the text once, keeping line and column as the parser counts them (columns in characters,
// so UTF-8 continuation bytes do not count).
class Scanner {
public:
    Scanner(const std::string& source, const std::string& name, Diagnostics& messages)
        : text(source), file(name), diagnostics(messages) {}

    bool run() {
        while (at < text.size()) {
            const char c = text[at];
            if (c == '#') {
                skipComment();
            } else if (c == '"' || c == '\'') {
                const int openLine = line, openColumn = column;
                if (!skipString(c)) {
                    // The parser would name the end of the line, where nothing is wrong.
                    line = openLine;
                    column = openColumn;
                    return fail("this string is not closed: it runs to the end of its " +
                                std::string(text.compare(at, 1, "\n") == 0 ? "line" : "file") +
                                " without its closing " + (c == '"' ? "\"" : "'"));
                }
                keyPart(); // a quoted key part counts as one; a value string ends a key
            } else if (c == '[' || c == '{') {
                if (++depth > SourceLimits::MaxNesting) {
                    return fail("arrays and tables nest more than " +
                                std::to_string(SourceLimits::MaxNesting) + " deep here");
                }
                parts = 0;
                value();
                advance();
            } else if (c == ']' || c == '}') {
                depth = depth > 0 ? depth - 1 : 0;
                parts = 0;
                advance();
            } else if (c == '.') {
                dotted = true;
                advance();
            } else if (isBareKeyCharacter(c)) {
                while (at < text.size() && isBareKeyCharacter(text[at])) {
                    advance();
                }
                keyPart();
            } else if (c == ' ' || c == '\t') {
                advance();
            } else {
                if (c == ',' || c == '=') {
                    value();
                }
                parts = 0;
                dotted = false;
                advance();
            }
            if (failed) {
                return false;
            }
        }
        return true;
    }

private:
    void advance() {
        const char c = text[at++];
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++column;
        }
    }
    bool fail(const std::string& message) {
        diagnostics.error(SourcePlace{file, line, column}, message);
        failed = true;
        return false;
    }
    void value() {
        if (++values > SourceLimits::MaxValues) {
            fail("the description holds more than " + std::to_string(SourceLimits::MaxValues) +
                 " values, the most a level description may");
        }
    }
    // A bare or quoted key part, or something that ends one (a number like 1.5 counts twice,
    // which stays far below the bound).
    void keyPart() {
        parts = dotted || parts == 0 ? parts + 1 : 1;
        dotted = false;
        if (parts > SourceLimits::MaxKeyParts) {
            fail("a dotted key of more than " + std::to_string(SourceLimits::MaxKeyParts) + " parts");
        }
    }
    void skipComment() {
        while (at < text.size() && text[at] != '\n') {
            advance();
        }
    }
    // A basic or literal string, single-line or multi-line; false when it does not end.
    bool skipString(char quote) {
        const bool multiLine = text.compare(at, 3, std::string(3, quote)) == 0;
        const std::size_t open = multiLine ? 3 : 1;
        for (std::size_t k = 0; k < open; ++k) {
            advance();
        }
        while (at < text.size()) {
            const char c = text[at];
            if (quote == '"' && c == '\\' && at + 1 < text.size()) {
                advance();
                advance();
                continue;
            }
            if (!multiLine && c == '\n') {
                return false;
            }
            if (c == quote && (!multiLine || text.compare(at, 3, std::string(3, quote)) == 0)) {
                for (std::size_t k = 0; k < open; ++k) {
                    advance();
                }
                // A multi-line string may end in up to two more quotes of its own.
                while (multiLine && at < text.size() && text[at] == quote) {
                    advance();
                }
                return true;
            }
            advance();
        }
        return false;
    }

    const std::string& text;
    const std::string& file;
    Diagnostics& diagnostics;
    std::size_t at = 0;
    int line = 1;
    int column = 1;
    int depth = 0;
    int parts = 0;       // parts of the key being read so far
    bool dotted = false; // a dot followed the last part
    std::size_t values = 0;
    bool failed = false;
};

} // namespace

bool SourceLimits::checkSize(std::size_t size, const std::string& file, Diagnostics& diagnostics) {
    if (size <= MaxBytes) {
        return true;
    }
    diagnostics.error(SourcePlace{file, 0, 0}, "the description is " + std::to_string(size) +
                                                   " bytes, more than the " + std::to_string(MaxBytes) +
                                                   " a level description may be");
    return false;
}

bool SourceLimits::check(const std::string& text, const std::string& file, Diagnostics& diagnostics) {
    return checkSize(text.size(), file, diagnostics) && Scanner(text, file, diagnostics).run();
}

} // namespace quarnel::mapc
