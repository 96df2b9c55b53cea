#pragma once
// quillet1's command line: the demonstration takes no input, so the only arguments it
// knows are the two that answer without running it,
//   quillet1 --help | -h     what the program does and writes, exit 0
//   quillet1 --version       "quillet1 <version>", exit 0
// Any other argument beginning with "-" is refused with the usage line (exit
// EXIT_BAD_OPTION) rather than starting a run that writes into the working directory;
// arguments that do not begin with "-" are ignored, as they always were.
#include <cstdio>

namespace quillet1 {

inline constexpr int RUN_DEMONSTRATION = -1;

// The usage line, ended by a newline.
const char* quillet1UsageLine();

// RUN_DEMONSTRATION when the run should go on, else the exit status after the text
// asked for (or the refusal) was printed.
int takeQuillet1Arguments(int argc, const char* const* argv, std::FILE* console, std::FILE* errors);

}  // namespace quillet1
