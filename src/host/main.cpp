// The quarnel program's entry point, with its window.
#include "host/ExitStatus.h"
#include "host/WindowStart.h"
#include "io/OutputFile.h"

#include <iostream>

int main(int argc, char** argv) {
    quarnel::OutputFile::ignoreBrokenPipes();
    const int status = quarnel::WindowStart::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    // The run's status is not returned directly: finishStandardOutput has the last word on the
    // exit status, with ExitFailure as its other value.
    return quarnel::OutputFile::finishStandardOutput("quarnel", status, quarnel::ExitFailure);
}
