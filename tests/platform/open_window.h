#pragma once
// A real SDL window for tests and benchmarks, opened with a few tries: an X server started without
// -noreset resets when its last client leaves and refuses whoever connects meanwhile, and a
// display shared with other programs may be such a server.
#include <kov/window.h>
#include <kov_platform/sdl_window.h>

#include <SDL.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace kov_test {

inline constexpr std::chrono::seconds kDisplayPatience{20};

// Tries `open` until it holds or `limit` has passed; whether it held.
template <typename OPEN>
bool Retrying(OPEN open, std::chrono::steady_clock::duration limit = kDisplayPatience) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!open()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return true;
}

// A window made and opened as KC_WINDOW::Create opens it, on an SDL backend whose address goes to
// `sdl`; tried again while the display refuses. Check `m_open` on what comes back.
inline std::unique_ptr<KOV::KC_WINDOW> OpenWindow(const std::string& caption, KOV::KC_SDL_WINDOW*& sdl) {
    std::unique_ptr<KOV::KC_WINDOW> window;
    Retrying([&] {
        window.reset();  // the last try's backend, and its hold on SDL's video, go first
        auto backend = std::make_unique<KOV::KC_SDL_WINDOW>();
        sdl = backend.get();
        window = std::make_unique<KOV::KC_WINDOW>(std::move(backend));
        window->Create(caption);
        return window->m_open != 0;
    });
    return window;
}

}  // namespace kov_test
