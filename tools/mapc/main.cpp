// quarnel-mapc: compiles a level description into the engine's level file, or turns a level
// file back into a description with its pictures.
#include "io/OutputFile.h"
#include "io/OutputFolder.h"
#include "levelfile/LevelReader.h"
#include "levelfile/MapWriter.h"
#include "mapc/level/Decompiler.h"
#include "mapc/level/LevelCompiler.h"
#include "mapc/source/Diagnostics.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const Usage = "usage: quarnel-mapc LEVEL.toml -o Map.dat\n"
                          "       quarnel-mapc --decompile Map.dat -o DIRECTORY\n";

int compile(const std::string& input, const std::string& output) {
    quarnel::mapc::Diagnostics diagnostics;
    quarnel::mapc::LevelCompiler compiler(diagnostics);
    quarnel::LevelData level;
    const bool ok = compiler.compileFile(input, level);
    std::fputs(diagnostics.format().c_str(), stderr);
    if (!ok) {
        std::fprintf(stderr, "%s: %d error%s; nothing written\n", input.c_str(), diagnostics.getErrorCount(),
                     diagnostics.getErrorCount() == 1 ? "" : "s");
        return 1;
    }
    // Written beside the target and renamed into place, so that a failed write leaves no half
    // file behind; a device, FIFO or link target is written through, never replaced.
    const std::vector<std::uint8_t> bytes = quarnel::MapWriter().write(level);
    quarnel::OutputFile file;
    std::string error;
    if (!file.open(output, quarnel::OutputFile::Kind::Whole, &error) ||
        !file.write(bytes.data(), bytes.size()) || !file.commit(&error)) {
        std::fprintf(stderr, "error: cannot write the level file %s\n",
                     (error.empty() ? file.failure() : error).c_str());
        return 1;
    }
    return 0;
}

int decompile(const std::string& input, const std::string& directory) {
    quarnel::LevelData level;
    std::string error;
    quarnel::LevelReader reader;
    if (!reader.readFile(input, level, &error)) {
        std::fprintf(stderr, "%s: error: %s\n", input.c_str(), error.c_str());
        return 1;
    }
    if (reader.trailingBytes() > 0) {
        std::fprintf(stderr, "%s: warning: %lld bytes after the font are not kept\n", input.c_str(),
                     static_cast<long long>(reader.trailingBytes()));
    }
    // Written into a fresh folder beside the target and moved into place when complete; a failed
    // run (a full disk) removes everything it wrote.
    quarnel::OutputFolder folder;
    if (!folder.open(directory, &error) ||
        !quarnel::mapc::Decompiler::decompile(level, folder.path(), &error) || !folder.commit(&error)) {
        std::fprintf(stderr, "%s: error: %s\n", directory.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string input, output;
    bool decompiling = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(Usage, stdout);
            return quarnel::OutputFile::finishStandardOutput("quarnel-mapc", 0, 1);
        }
        if (arg == "--decompile") {
            decompiling = true;
        } else if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && input.empty()) {
            input = arg;
        } else {
            std::fputs(Usage, stderr);
            return 2;
        }
    }
    if (input.empty() || output.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const int status = decompiling ? decompile(input, output) : compile(input, output);
    return quarnel::OutputFile::finishStandardOutput("quarnel-mapc", status, 1);
}
