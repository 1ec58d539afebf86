// quarnel-mapinfo LEVEL [--json]: what a level file holds and what is wrong with it.
#include "io/OutputFile.h"
#include "mapinfo/LevelInspector.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int OutputFailed = 3; // exit status when the report could not be written

} // namespace

int main(int argc, char** argv) {
    quarnel::OutputFile::ignoreBrokenPipes();
    std::string path;
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: quarnel-mapinfo LEVEL [--json]\n"
                        "exit status: 0 no problems, 1 problems found, 2 not a loadable level,\n"
                        "             3 the report could not be written\n");
            return quarnel::OutputFile::finishStandardOutput("quarnel-mapinfo", 0, OutputFailed);
        } else if (path.empty() && argv[i][0] != '-') {
            path = argv[i];
        } else {
            std::fprintf(stderr,
                         "quarnel-mapinfo: unexpected argument '%s'\nusage: quarnel-mapinfo LEVEL [--json]\n",
                         argv[i]);
            return 2;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr,
                     "quarnel-mapinfo: no level file was given\nusage: quarnel-mapinfo LEVEL [--json]\n");
        return 2;
    }
    quarnel::tools::LevelInspector inspector;
    inspector.inspect(path);
    errno = 0; // what a failed write sets is the reason given at the end
    std::fputs(json ? inspector.json().c_str() : inspector.report().c_str(), stdout);
    // A report that never reached its reader is no report: the status says so even with problems.
    const int status = quarnel::OutputFile::finishStandardOutput("quarnel-mapinfo", 0, OutputFailed);
    return status == OutputFailed ? status : inspector.exitStatus();
}
