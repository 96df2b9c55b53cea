#pragma once
// The two console streams of velmora. Reports, the summary and progress go to the
// output stream, warnings and failures to the error stream. They default to the
// process's standard output and standard error; tests redirect them to capture text.
#include <cstdio>

namespace velmora {

std::FILE* outputStream();
std::FILE* errorStream();

// Redirects the console streams (nullptr restores the standard stream).
void redirectConsole(std::FILE* output, std::FILE* error);

}  // namespace velmora
