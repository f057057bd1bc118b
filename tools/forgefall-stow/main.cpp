/*
 * Passes the arguments, without the program name, to Run.
 */
#include <iostream>

#include "StowTool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return forgefall_stow::Run(args, std::cout, std::cerr);
}
