/*
 * Opens the sound system on the platform's audio device, or on null without a platform.
 */
#include <kov/platform.h>
#include <kov/sound.h>

namespace KOV {

i32 KC_SOUND_SYSTEM::InitDevice() {
    KC_PLATFORM* platform = GetPlatform();
    return InitDevice(platform != nullptr ? platform->CreateAudioDevice() : nullptr);
}

}  // namespace KOV
