#pragma once
// The real program run in-process for end-to-end tests: a fresh application-data folder, the
// build's Resources as the working folder, the game's own entry slots.
#include "entry.h"

#include <kov/callback.h>
#include <kov/types.h>
#include <kov_platform/gl_device.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

// Runs the program with `on_loop_start` fired when its main loop starts (to wrap the game's
// slots); the players file goes under `app_data`, emptied first. Stderr goes to `errors` when given.
inline int RunGame(const std::filesystem::path& app_data, KOV::i32 (*on_loop_start)(uintptr_t),
                   std::string* errors = nullptr) {
    std::filesystem::remove_all(app_data);
    ::setenv("XDG_DATA_HOME", app_data.c_str(), 1);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(KOV_TEST_BINARY_DIR) / "app");  // holds Resources
    KOV::InstallEntrySlots();
    KOV::g_on_loop_start = KOV::NewCallback(on_loop_start);
    if (errors != nullptr) testing::internal::CaptureStderr();
    const int result = KOV::RunProgram();
    if (errors != nullptr) *errors = testing::internal::GetCapturedStderr();
    std::filesystem::current_path(previous);
    return result;
}

// A 1024 x 768 block from the middle of the drawable: on a full-screen desktop the logical screen
// is letterboxed into the middle, so the block lies inside the game's picture at any window size.
inline std::vector<KOV::u32> ReadMiddle(KOV::KC_GL_DEVICE& gl) {
    KOV::i32 width = 0, height = 0;
    gl.GetDrawableSize(width, height);
    return gl.ReadPixels(width > 1024 ? (width - 1024) / 2 : 0, height > 768 ? (height - 768) / 2 : 0, 1024,
                         768);
}

// The share of pixels that are not the black clear colour: a screen whose picture is missing, or
// covered by an opaque mask, shows as black.
inline double LitShare(const std::vector<KOV::u32>& pixels) {
    std::size_t lit = 0;
    for (KOV::u32 pixel : pixels) lit += (pixel & 0x00FFFFFFu) != 0 ? 1u : 0u;
    return pixels.empty() ? 0.0 : static_cast<double>(lit) / static_cast<double>(pixels.size());
}

}  // namespace e2e
