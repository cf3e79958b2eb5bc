#include <kov_platform/gl_device.h>
#include <kov_platform/sdl_platform.h>
#include <kov_platform/sdl_window.h>

#include <kov_platform/openal_device.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace KOV {
namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

void ShowDefaultMessage(const std::string& caption, const std::string& text) {
    if (MessagesGoToStderr() ||
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), nullptr) != 0) {
        PrintMessageToStderr(caption, text);
    }
}

}  // namespace

void PrintMessageToStderr(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

bool MessagesGoToStderr() {
    if (X11ConnectionLost()) return true;
    const char* mode = std::getenv("KOV_MESSAGE_BOX");
    if (mode != nullptr && std::strcmp(mode, "stderr") == 0) {
        return true;
    }
    return !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY");
}

KC_SDL_PLATFORM::KC_SDL_PLATFORM() : m_message_box(&ShowDefaultMessage) {}

KC_SDL_PLATFORM::~KC_SDL_PLATFORM() {
    SDL_Quit();
}

u32 KC_SDL_PLATFORM::Milliseconds() {
    return SDL_GetTicks();
}

void KC_SDL_PLATFORM::SleepMs(u32 ms) {
    SDL_Delay(ms);
}

void KC_SDL_PLATFORM::ShowMessage(const std::string& caption, const std::string& text) {
    if (m_message_box) {
        m_message_box(caption, text);
    }
}

bool KC_SDL_PLATFORM::ShowsBoxes() const { return !MessagesGoToStderr(); }

void KC_SDL_PLATFORM::ShowSystemCursor(bool show) {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

KC_WINDOW_BACKEND* KC_SDL_PLATFORM::CreateWindowBackend() {
    return new KC_SDL_WINDOW;
}

KC_RENDER_DEVICE* KC_SDL_PLATFORM::CreateRenderDevice(KC_WINDOW_BACKEND* window) {
    auto* sdl_window = dynamic_cast<KC_SDL_WINDOW*>(window);
    return sdl_window != nullptr ? new KC_GL_DEVICE(sdl_window) : nullptr;
}

KC_AUDIO_DEVICE* KC_SDL_PLATFORM::CreateAudioDevice() {
    return CreateOpenALDevice();
}

}  // namespace KOV
