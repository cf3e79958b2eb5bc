// The program's --editor switch in-process: the real window and OpenGL under Xvfb, the generated
// data set. The editor opens a campaign level on the board and ends when the window closes.
#include "editor_entry.h"
#include "entry.h"

#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/render.h>
#include <kov_platform/gl_device.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

struct EDITOR_LOOK {
    KOV::KC_CALLBACK* draw = nullptr;
    int frames = 0;
    std::vector<KOV::u32> pixels;
};
EDITOR_LOOK s_look;

constexpr int kFramesBeforeClose = 3;

KOV::i32 DrawAndLook(uintptr_t) {
    KOV::i32 result = 0;
    KOV::FireSlot(s_look.draw, &result);
    if (++s_look.frames != kFramesBeforeClose) return result;
    ::g_render->Flush();
    if (auto* gl = dynamic_cast<KOV::KC_GL_DEVICE*>(::g_render->GetDevice()))
        s_look.pixels = gl->ReadPixels(0, 0, 1024, 768);
    SDL_Event close{};
    close.type = SDL_QUIT;
    SDL_PushEvent(&close);
    return result;
}

KOV::i32 WrapTheDraw(uintptr_t) {
    s_look.draw = KOV::g_on_draw;
    KOV::g_on_draw = KOV::NewCallback(&DrawAndLook);
    return 0;
}

// Pixels of the layout's middle (left of the panel) that are not the black clear colour.
std::size_t LitPixels(const std::vector<KOV::u32>& pixels) {
    std::size_t lit = 0;
    for (int y = 200; y < 600; ++y)
        for (int x = 150; x < 700; ++x)
            lit += (pixels[static_cast<std::size_t>(y * 1024 + x)] & 0x00FFFFFFu) != 0 ? 1u : 0u;
    return lit;
}

// Runs the program with --editor [level] until its third frame; the lit pixels of that frame.
std::size_t RunEditor(const char* level, int& result) {
    s_look = EDITOR_LOOK{};
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(KOV_TEST_BINARY_DIR) / "app");  // holds Resources
    KOV::InstallEntrySlots();
    KOV::InstallEditorSlots(level);
    KOV::g_on_loop_start = KOV::NewCallback(&WrapTheDraw);
    result = KOV::RunProgram();
    std::filesystem::current_path(previous);
    EXPECT_EQ(s_look.frames, kFramesBeforeClose);
    if (s_look.pixels.size() != 1024u * 768u) {
        ADD_FAILURE() << "no picture read back";
        return 0;
    }
    return LitPixels(s_look.pixels);
}

}  // namespace

TEST(EditorSwitchTest, OpensACampaignLevelOnTheBoardAndEndsWhenTheWindowCloses) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    }
    int result = -1;
    const std::size_t empty = RunEditor(nullptr, result);
    EXPECT_EQ(result, 0);
    const std::size_t level = RunEditor("pk1lv1.xml", result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(empty, 0u) << "an empty board shows no tiles";
    EXPECT_GT(level, 20000u) << "the level's tiles are drawn";
}
