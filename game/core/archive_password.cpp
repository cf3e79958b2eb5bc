#include "core/archive_password.h"

#include <cstdlib>

#ifndef KOV_ARCHIVE_PASSWORD_DEFAULT
#error "KOV_ARCHIVE_PASSWORD_DEFAULT comes from the build (cmake/data.cmake)"
#endif

const std::string& GetArchivePassword() {
    // Read once: the environment is not expected to change while the game runs.
    static const std::string password = [] {
        const char* env = std::getenv("KOV_ARCHIVE_PASSWORD");
        return std::string(env != nullptr && *env != 0 ? env : KOV_ARCHIVE_PASSWORD_DEFAULT);
    }();
    return password;
}
