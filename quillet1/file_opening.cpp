/*
 * Opens a file in a bounded loop that returns at the first success and otherwise ends in an
 * exception, so the caller never gets a null pointer.
 */
#include "quillet1/file_opening.h"

#include <cerrno>
#include <cstring>

#include "quillet1/constants.h"

namespace quillet1 {

std::FILE* openWithRetries(const std::string& path, const char* mode, const std::string& displayName,
                           const RunEnvironment& environment) {
    for (int attempt = 1; attempt <= environment.openAttempts; ++attempt) {
        errno = 0;
        std::FILE* file = std::fopen(path.c_str(), mode);
        if (file != nullptr) return file;
        // Saved at once, because the printing below may change errno.
        const int openError = errno;
        std::fprintf(environment.errors, "Difficulty opening %s : %s\n", displayName.c_str(), std::strerror(openError));
        std::fflush(environment.errors);
        // No pause follows the last attempt: 10 attempts pause at most 9 times.
        if (attempt < environment.openAttempts && environment.pauseBetweenAttempts) environment.pauseBetweenAttempts();
    }
    std::fprintf(environment.errors, "Giving up on %s after %d attempts\n", displayName.c_str(),
                 environment.openAttempts);
    throw RunAborted{EXIT_CANNOT_OPEN};
}

}  // namespace quillet1
