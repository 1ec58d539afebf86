// Collects the compiler's errors and warnings with the place in the level description they refer
// to, so that all of them can be reported at once as "file:line:col: error: message".
#pragma once

#include <string>
#include <vector>

namespace quarnel::mapc {

// A place in a source file; line and column count from 1, 0 means unknown.
struct SourcePlace {
    std::string file;
    int line = 0;
    int column = 0;
};

struct Diagnostic {
    SourcePlace place;
    bool isError = true;
    std::string message;
};

class Diagnostics {
public:
    virtual ~Diagnostics() = default;

    // Any stage that finds something wrong: the compile fails, nothing is written.
    void error(const SourcePlace& place, const std::string& message);
    // Something legal that the designer probably did not mean; the compile goes on.
    void warning(const SourcePlace& place, const std::string& message);

    bool hasErrors() const { return errorCount > 0; }
    int getErrorCount() const { return errorCount; }
    int getWarningCount() const { return int(list.size()) - errorCount; }
    const std::vector<Diagnostic>& entries() const { return list; }
    // Every entry as "file:line:col: error: message", one per line, in the order found.
    std::string format() const;
    // One entry in that form.
    static std::string format(const Diagnostic& diagnostic);

private:
    std::vector<Diagnostic> list;
    int errorCount = 0;
};

// Every message that quotes a coordinate or size: the value as "%g" prints it.
std::string number(double value);

} // namespace quarnel::mapc
