#pragma once
// The two console streams of velmora. Reports, the summary and progress go to the
// output stream, warnings and failures to the error stream. They default to the
// process's standard output and standard error; tests redirect them to capture text.
#include <cstdio>

namespace velmora {

std::FILE* outputStream();
std::FILE* errorStream();

// Makes sure descriptors 0, 1 and 2 are open before the run creates any file: a closed
// one is opened on /dev/null (which takes the lowest free number, that one), so that no
// output file takes its number and receives the console text. Returns false when
// /dev/null cannot be opened.
bool openStandardDescriptors();

// Redirects the console streams (nullptr restores the standard stream).
void redirectConsole(std::FILE* output, std::FILE* error);

}  // namespace velmora
