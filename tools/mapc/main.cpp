// quarnel-mapc: compiles a level description into the engine's level file, or turns a level
// file back into a description with its pictures.
#include "io/OutputFile.h"
#include "io/OutputFolder.h"
#include "levelfile/LevelReader.h"
#include "levelfile/MapWriter.h"
#include "mapc/Compiler.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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
    // Written beside the target and renamed into place, so that a failed write leaves no half
    // file behind; a device, FIFO or link target is written through, never replaced.
    const std::vector<std::uint8_t> bytes = quarnel::MapWriter().write(level);
    quarnel::OutputFile file;
    std::string error;
    if (!file.open(output, quarnel::OutputFile::Kind::Whole, &error) ||
        !file.write(bytes.data(), bytes.size()) || !file.commit(&error)) {
        // The helper names the file it wrote to; the message names the one the user gave.
        std::string reason = error.empty() ? file.failure() : error;
        const std::string::size_type colon = reason.rfind(": ");
        if (colon != std::string::npos) {
            reason = reason.substr(colon + 2);
        }
        std::fprintf(stderr, "%s: error: cannot write the level file: %s\n", output.c_str(), reason.c_str());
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
    // A folder that holds files already would keep those of an earlier level beside the new ones.
    std::error_code listing;
    if (std::filesystem::is_directory(directory, listing) &&
        !std::filesystem::is_empty(directory, listing)) {
        std::fprintf(stderr, "%s: error: the folder holds files already; decompile into a new or empty folder\n",
                     directory.c_str());
        return 1;
    }
    // Written into a fresh folder beside the target and moved into place when complete; a failed
    // run (a full disk) removes everything it wrote.
    quarnel::OutputFolder folder;
    if (!folder.open(directory, &error) || !quarnel::mapc::Decompiler::decompile(level, folder.path(), &error)) {
        std::fprintf(stderr, "%s: error: %s\n", directory.c_str(), error.c_str());
        return 1;
    }
    // What the compiler would refuse in the written description (a level the engine loads may
    // hold what no description may: a camera outside every zone, a tile of one vertex) is said
    // now, and nothing is kept.
    quarnel::mapc::Diagnostics diagnostics;
    quarnel::mapc::LevelCompiler compiler(diagnostics);
    quarnel::LevelData back;
    if (!compiler.compileFile(folder.path() + "/level.toml", back)) {
        std::string messages = diagnostics.format();
        for (std::string::size_type at = 0; (at = messages.find(folder.path(), at)) != std::string::npos;) {
            messages.replace(at, folder.path().size(), directory);
            at += directory.size();
        }
        std::fprintf(stderr, "%s%s: error: the level holds what its compiler refuses, so its description would not "
                             "compile back; nothing was written\n",
                     messages.c_str(), input.c_str());
        return 1;
    }
    if (!folder.commit(&error)) {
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
    quarnel::OutputFile::ignoreBrokenPipes();
    std::string input, output;
    bool decompiling = false;
    bool warningsFail = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(Usage, stdout);
            return quarnel::OutputFile::finishStandardOutput("quarnel-mapc", 0, 1);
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
    const int status = decompiling ? decompile(input, output) : compile(input, output, warningsFail);
    return quarnel::OutputFile::finishStandardOutput("quarnel-mapc", status, 1);
}
