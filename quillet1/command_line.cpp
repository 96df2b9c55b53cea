/*
 * Decides from the arguments alone whether the demonstration runs. Arguments are read left to
 * right and the first recognised or refused option ends the scan, so whatever follows it is not
 * looked at. Answers go to the console stream, refusals to the error stream.
 */
#include "quillet1/command_line.h"

#include <string_view>

#include "quillet1/constants.h"

#ifndef QUILLET1_VERSION
// Used when the build defines no version, so that --version still prints a line.
#define QUILLET1_VERSION "unknown"
#endif

namespace quillet1 {

const char* quillet1UsageLine() { return "Usage: quillet1 [--help | --version]\n"; }

int takeQuillet1Arguments(int argc, const char* const* argv, std::FILE* console, std::FILE* errors) {
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--help" || argument == "-h") {
            std::fputs(quillet1UsageLine(), console);
            std::fputs(
                "\nRuns the fixed waveguide demonstration: a 0.0229 m x 0.0102 m rectangular\n"
                "waveguide, five free-space wavelengths long, driven at 10 GHz, 1000 steps on a\n"
                "132 x 20 x 9 grid. Writes the z-component of the electric field every fifth\n"
                "step as brick-of-bytes volumes c_NNNNNN.bob with their index Quillet1c.viz\n"
                "into the working directory. Without arguments it runs the demonstration.\n"
                "\nOptions:\n"
                "  -h, --help    print this help and exit\n"
                "  --version     print the version and exit\n",
                console);
            return EXIT_COMPLETED;
        }
        if (argument == "--version") {
            std::fprintf(console, "quillet1 %s\n", QUILLET1_VERSION);
            return EXIT_COMPLETED;
        }
        // The size test lets a lone "-" pass as an ordinary argument and keeps argument[0] from
        // being read when the argument is empty.
        if (argument.size() > 1 && argument[0] == '-') {
            std::fprintf(errors, "quillet1: unknown option %s\n%s", argv[index], quillet1UsageLine());
            return EXIT_BAD_OPTION;
        }
    }
    // Negative, so it cannot be confused with an exit status.
    return RUN_DEMONSTRATION;
}

}  // namespace quillet1
