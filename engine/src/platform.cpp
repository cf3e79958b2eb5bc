/*
 * Keeps one shared platform pointer, null until SetPlatform stores one.
 */
#include <kov/platform.h>

namespace KOV {
namespace {
KC_PLATFORM* s_platform = nullptr;
}  // namespace

void SetPlatform(KC_PLATFORM* platform) {
    s_platform = platform;
}

KC_PLATFORM* GetPlatform() {
    return s_platform;
}

}  // namespace KOV
