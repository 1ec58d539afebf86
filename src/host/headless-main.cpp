// The quarnel program's entry point in a build without a window (no SDL): headless runs only.
#include "host/ExitStatus.h"
#include "host/Program.h"
#include "io/OutputFile.h"

#include <iostream>

int main(int argc, char** argv) {
    quarnel::OutputFile::ignoreBrokenPipes();
    const int status =
        quarnel::Program::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, nullptr);
    return quarnel::OutputFile::finishStandardOutput("quarnel", status, quarnel::ExitFailure);
}
