// The quarnel program's entry point.
#include "host/Program.h"

#include <iostream>

int main(int argc, char** argv) {
    return quarnel::Program::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
