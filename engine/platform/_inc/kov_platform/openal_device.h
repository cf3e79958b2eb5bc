#pragma once
/// The audio device over OpenAL Soft: the only code that calls OpenAL.

#include <kov/audio_device.h>

namespace KOV {

/// A new OpenAL device interface, not yet opened; the caller owns it.
KC_AUDIO_DEVICE* CreateOpenALDevice();

}  // namespace KOV
