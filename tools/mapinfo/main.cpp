// quarnel-mapinfo LEVEL [--json]: what a level file holds and what is wrong with it.
#include "mapinfo/LevelInspector.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string path;
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: quarnel-mapinfo LEVEL [--json]\n"
                        "exit status: 0 no problems, 1 problems found, 2 not a loadable level\n");
            return 0;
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
    std::fputs(json ? inspector.json().c_str() : inspector.report().c_str(), stdout);
    return inspector.exitStatus();
}
