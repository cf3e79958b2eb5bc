#include "core/archive_password.h"

#include <cstdlib>

// The build's setting lives in a header of the build tree that cmake/data.cmake writes.
#ifndef KOV_ARCHIVE_PASSWORD_HEADER
#error "KOV_ARCHIVE_PASSWORD_HEADER comes from the build (cmake/data.cmake)"
#endif
#include KOV_ARCHIVE_PASSWORD_HEADER

const std::string& GetArchivePassword() {
    // Read once: the environment is not expected to change while the game runs.
    static const std::string password = [] {
        const char* env = std::getenv("KOV_ARCHIVE_PASSWORD");
        return std::string(env != nullptr && *env != 0 ? env : KOV_ARCHIVE_PASSWORD_DEFAULT);
    }();
    return password;
}
