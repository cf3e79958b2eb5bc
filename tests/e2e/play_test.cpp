// The play command's program in-process: the real SDL window and OpenGL under Xvfb.
#include "entry.h"

#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/render.h>
#include <kov/window.h>
#include <kov_platform/gl_device.h>
#include <kov_platform/sdl_window.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// Filled by the draw callback while the program runs and read by the test after RunProgram
// returns.
struct FRAME_LOOK {
    int frames = 0;
    int window_width = 0;
    int window_height = 0;
    KOV::u32 clear_colour = 0;
    std::vector<KOV::u32> pixels;
};
FRAME_LOOK s_look;

constexpr int kFramesBeforeClose = 3;

// Inside the third frame: read the cleared picture back, then close the window as a user would.
KOV::i32 LookThenClose(uintptr_t) {
    // Calls one and two only count. A fourth call would also return here, but leave frames at 4,
    // which the test's check on the count rejects.
    if (++s_look.frames != kFramesBeforeClose) {
        return 0;
    }
    // With another kind of device the cast gives null and pixels stays empty, so the size check in
    // the test fails.
    if (auto* gl = dynamic_cast<KOV::KC_GL_DEVICE*>(g_render->GetDevice())) {
        s_look.pixels = gl->ReadPixels(0, 0, 1024, 768);
    }
    if (auto* sdl = dynamic_cast<KOV::KC_SDL_WINDOW*>(g_window->GetBackend())) {
        SDL_GetWindowSize(sdl->GetSdlWindow(), &s_look.window_width, &s_look.window_height);
    }
    s_look.clear_colour = g_render->m_clear_color.Argb();
    SDL_Event close{};
    close.type = SDL_QUIT;
    SDL_PushEvent(&close);
    return 0;
}

}  // namespace

TEST(PlayTest, TheWindowOpensAt1024x768ShowsClearedFramesAndTheProgramEndsWithZeroOnClose) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    }
    const auto folder = std::filesystem::temp_directory_path() / "kov_play_test";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);

    KOV::InstallEntrySlots();
    // Set after InstallEntrySlots, so that nothing installed there can replace this callback.
    KOV::g_on_draw = KOV::NewCallback(&LookThenClose);
    EXPECT_EQ(KOV::RunProgram(), 0);

    EXPECT_EQ(s_look.frames, kFramesBeforeClose);  // no frame after the update that saw the close
    EXPECT_EQ(s_look.window_width, 1024);
    EXPECT_EQ(s_look.window_height, 768);
    // Fatal on a mismatch, since front() below needs a non-empty vector.
    ASSERT_EQ(s_look.pixels.size(), 1024u * 768u);
    size_t other = 0;
    for (KOV::u32 pixel : s_look.pixels) {
        // Alpha is forced to FF on both sides so only colour counts: 0x00102030 and 0xFF102030
        // compare equal.
        other += (pixel | 0xFF000000u) != (s_look.clear_colour | 0xFF000000u) ? 1 : 0;
    }
    EXPECT_EQ(other, 0u) << "first pixel " << std::hex << s_look.pixels.front() << ", clear colour "
                         << s_look.clear_colour;
    // Step out of the folder before deleting it, so the process keeps a working directory that
    // exists.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(folder);
}
