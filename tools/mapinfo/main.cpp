// quarnel-mapinfo LEVEL [--json] [--plan FILE.svg]: what a level file (or a level source) holds
// and what is wrong with it, as text or JSON, and drawn from above.
#include "io/OutputFile.h"
#include "mapinfo/LevelInspector.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int OutputFailed = 3; // exit status when the report or the plan could not be written
const char* const Usage = "usage: quarnel-mapinfo LEVEL [--json] [--plan FILE.svg]\n";

// The plan written whole to path, or not at all; false with the reason said on standard error.
bool writePlan(const std::string& path, const std::string& svg) {
    quarnel::OutputFile out;
    std::string error;
    if (!out.open(path, quarnel::OutputFile::Kind::Whole, &error) || !out.write(svg.data(), svg.size()) ||
        !out.commit(&error)) {
        std::fprintf(stderr, "quarnel-mapinfo: %s\n", (error.empty() ? out.failure() : error).c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    quarnel::OutputFile::ignoreBrokenPipes();
    std::string path;
    bool json = false;
    std::string planPath;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--plan") == 0 && i + 1 < argc) {
            planPath = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s"
                        "  LEVEL        a level file (.dat) or a level source (.toml), compiled in memory\n"
                        "  --json       the report as one JSON document\n"
                        "  --plan FILE  also draw the level from above as SVG into FILE\n"
                        "exit status: 0 no problems, 1 problems found, 2 not a loadable level,\n"
                        "             3 the report or the plan could not be written\n",
                        Usage);
            return quarnel::OutputFile::finishStandardOutput("quarnel-mapinfo", 0, OutputFailed);
        } else if (path.empty() && argv[i][0] != '-') {
            path = argv[i];
        } else {
            std::fprintf(stderr, "quarnel-mapinfo: unexpected argument '%s'\n%s", argv[i], Usage);
            return 2;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "quarnel-mapinfo: no level file was given\n%s", Usage);
        return 2;
    }
    std::string unwritable;
    if (!planPath.empty() &&
        !quarnel::OutputFile::checkWritable(planPath, quarnel::OutputFile::Kind::Whole, &unwritable)) {
        std::fprintf(stderr, "quarnel-mapinfo: %s\n", unwritable.c_str());
        return OutputFailed;
    }
    quarnel::tools::LevelInspector inspector;
    inspector.inspect(path);
    if (!planPath.empty() && !writePlan(planPath, inspector.plan())) {
        return OutputFailed;
    }
    errno = 0; // what a failed write sets is the reason given at the end
    std::fputs(json ? inspector.json().c_str() : inspector.report().c_str(), stdout);
    // A report that never reached its reader is no report: the status says so even with problems.
    const int status = quarnel::OutputFile::finishStandardOutput("quarnel-mapinfo", 0, OutputFailed);
    return status == OutputFailed ? status : inspector.exitStatus();
}
