#pragma once
/// The seam between the portable engine and the operating system. app/main.cpp installs the real
/// (SDL2, OpenGL, OpenAL) platform; tests install the testing platform with a manual clock, scripted
/// events, a recording render device and, where they need it, a fake audio device.

#include <kov/types.h>

#include <string>

namespace KOV {

class KC_WINDOW_BACKEND;  // kov/window.h: the native window and its event queue
class KC_RENDER_DEVICE;   // kov/render_device.h: what the renderer sends to the graphics card
class KC_AUDIO_DEVICE;    // kov/audio_device.h: what the sound system sends to the audio library

/// The services the engine takes from the operating system. Every Create call hands its object to
/// the caller, who owns it; a null result means the service is not there.
class KC_PLATFORM {
public:
    virtual ~KC_PLATFORM() = default;

    /// A millisecond clock that wraps at 2^32.
    virtual u32 Milliseconds() = 0;
    /// Gives the processor back for `ms` milliseconds.
    virtual void SleepMs(u32 ms) = 0;
    /// Shows a modal OK box; platforms without a display print caption and text on stderr instead.
    virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
    /// True when ShowMessage puts a box on the screen rather than a line on stderr.
    virtual bool ShowsBoxes() const { return false; }
    /// Shows or hides the system's mouse cursor over the game's window (the game may draw its own).
    virtual void ShowSystemCursor(bool show) = 0;
    /// Hands heap the program has freed back to the system, where the allocator can; else nothing.
    virtual void GiveBackFreedMemory() {}

    /// Makes the native window object (not yet opened).
    virtual KC_WINDOW_BACKEND* CreateWindowBackend() = 0;
    /// Makes the graphics device over an opened window.
    virtual KC_RENDER_DEVICE* CreateRenderDevice(KC_WINDOW_BACKEND* window) = 0;
    /// Makes the audio device interface (its device is opened by the sound system).
    virtual KC_AUDIO_DEVICE* CreateAudioDevice() = 0;
};

/// Installs the platform every engine call goes through; the caller keeps ownership.
void SetPlatform(KC_PLATFORM* platform);
/// The installed platform, or null before SetPlatform.
KC_PLATFORM* GetPlatform();

}  // namespace KOV
