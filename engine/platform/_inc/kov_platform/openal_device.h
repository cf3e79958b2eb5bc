#pragma once
/// The audio device over OpenAL Soft: the only code that calls OpenAL.

#include <kov/audio_device.h>

namespace KOV {

/// A new OpenAL device interface, not yet opened; the caller owns it.
KC_AUDIO_DEVICE* CreateOpenALDevice();

/// A new OpenAL Soft loopback device that plays nothing by itself and mixes stereo float frames at
/// `rate` only when RenderOpenALLoopback asks (tests and benchmarks); the caller owns it.
KC_AUDIO_DEVICE* CreateOpenALLoopbackDevice(i32 rate);
/// Mixes the next `frames` stereo frames of a loopback device into `stereo`; false for any other device.
bool RenderOpenALLoopback(KC_AUDIO_DEVICE* device, f32* stereo, i32 frames);

}  // namespace KOV
