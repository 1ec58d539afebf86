// quarnel-mapc: compiles a level description into the engine's level file, or turns a level
// file back into a description with its pictures.
#include "levelfile/LevelReader.h"
#include "levelfile/MapWriter.h"
#include "mapc/level/Decompiler.h"
#include "mapc/level/LevelCompiler.h"
#include "mapc/source/Diagnostics.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const Usage = "usage: quarnel-mapc LEVEL.toml -o Map.dat [--Werror]\n"
                          "       quarnel-mapc --decompile Map.dat -o DIRECTORY\n";

int compile(const std::string& input, const std::string& output, bool warningsFail) {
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
    if (warningsFail && diagnostics.getWarningCount() > 0) {
        std::fprintf(stderr, "%s: %d warning%s, which --Werror makes errors; nothing written\n",
                     input.c_str(), diagnostics.getWarningCount(),
                     diagnostics.getWarningCount() == 1 ? "" : "s");
        return 1;
    }
    // Written beside the target first, so that a failed write leaves no half file behind.
    const std::string partial = output + ".part";
    std::string error;
    errno = 0;
    if (!quarnel::MapWriter().writeFile(level, partial, &error)) {
        const int reason = errno;
        std::remove(partial.c_str());
        std::fprintf(stderr, "%s: error: cannot write the level file: %s\n", output.c_str(),
                     reason != 0 ? std::strerror(reason) : "the disk did not take all of it");
        return 1;
    }
    if (std::rename(partial.c_str(), output.c_str()) != 0) {
        const int reason = errno;
        std::remove(partial.c_str());
        std::fprintf(stderr, "%s: error: cannot put the level file in place: %s\n", output.c_str(),
                     std::strerror(reason));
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
    if (!quarnel::mapc::Decompiler::decompile(level, directory, &error)) {
        std::fprintf(stderr, "%s: error: %s\n", directory.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

// What is wrong with the command line, then how it is used; exit status 2.
int usageError(const std::string& problem) {
    std::fprintf(stderr, "quarnel-mapc: %s\n%s", problem.c_str(), Usage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string input, output;
    bool decompiling = false;
    bool warningsFail = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg == "--decompile") {
            decompiling = true;
        } else if (arg == "--Werror") {
            warningsFail = true;
        } else if (arg == "-o") {
            if (i + 1 >= argc) {
                return usageError("-o needs the name of the file to write");
            }
            output = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError("unknown option '" + arg + "'");
        } else if (!input.empty()) {
            return usageError("one input at a time: '" + input + "' and '" + arg + "' were given");
        } else {
            input = arg;
        }
    }
    if (input.empty()) {
        return usageError(decompiling ? "no level file to decompile was given"
                                      : "no level description to compile was given");
    }
    if (output.empty()) {
        return usageError(decompiling ? "no output directory was given: add -o DIRECTORY"
                                      : "no output file was given: add -o Map.dat");
    }
    return decompiling ? decompile(input, output) : compile(input, output, warningsFail);
}
