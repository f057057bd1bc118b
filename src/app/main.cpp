// forgefall: the game, in a window or headless (see --help).
#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "app/Runner.h"

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    forgefall::ParseResult parsed = forgefall::ParseCommandLine(args);
    if (parsed.error) {
        std::fprintf(stderr, "forgefall: %s\n", parsed.error->what.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(forgefall::Usage().c_str(), stdout);
        return 0;
    }
    try {
        return forgefall::Run(parsed.options);
    } catch (const std::exception& e) {
        // Nothing may end the program with a stack trace; say what broke.
        std::fprintf(stderr, "forgefall: internal error: %s\n", e.what());
        return 1;
    }
}
