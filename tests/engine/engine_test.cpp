#include "engine/engine_fixture.h"

#include <kov/file_system.h>
#include <kov/input.h>
#include <kov/random.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/sound.h>
#include <kov/window.h>

#include <algorithm>

using kov_test::EngineFixture;
using kov_test::SCRIPTED_WINDOW;

namespace {

struct StartUpTest : EngineFixture {
    void SetUp() override {
        EngineFixture::SetUp();
        platform.m_make_window = [this]() -> KOV::KC_WINDOW_BACKEND* {
            made.push_back("window");
            window = new SCRIPTED_WINDOW(window_opens);
            return window;
        };
        platform.m_make_render_device = [this](KOV::KC_WINDOW_BACKEND*) -> KOV::KC_RENDER_DEVICE* {
            made.push_back("render device");
            return nullptr;
        };
        platform.m_make_audio_device = [this]() -> KOV::KC_AUDIO_DEVICE* {
            made.push_back("audio device");
            return nullptr;
        };
    }

    bool window_opens = true;
    SCRIPTED_WINDOW* window = nullptr;
    std::vector<std::string> made;
};

}  // namespace

TEST_F(StartUpTest, SettingsStartWithTheDocumentedDefaultsAndTheFileSystem) {
    EXPECT_EQ(engine->m_width, 1024);
    EXPECT_EQ(engine->m_height, 768);
    EXPECT_EQ(engine->m_draw_rate, 60);
    EXPECT_EQ(engine->m_update_rate, 0);
    EXPECT_EQ(engine->m_caption, "Korvane Game");
    EXPECT_EQ(engine->m_running, 0);
    EXPECT_EQ(KOV::g_input, nullptr);
    EXPECT_EQ(KOV::g_random, nullptr);
    EXPECT_NE(KOV::g_file_system, nullptr);
}

TEST_F(StartUpTest, AWindowThatCannotOpenEndsStartUpBeforeTheRenderer) {
    window_opens = false;
    static int inits = 0;
    KOV::g_on_init = KOV::NewCallback([](uintptr_t) { return ++inits; });
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(KOV::InitEngine("caption"), KOV::KC_RESULT_FAIL);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("window could not be opened"), std::string::npos) << err;
    EXPECT_EQ(made, std::vector<std::string>{"window"});
    EXPECT_EQ(window->m_width, 1024);
    EXPECT_EQ(window->m_caption, "caption");
    EXPECT_EQ(engine->m_desktop_width, 1920);
    EXPECT_EQ(g_render, nullptr);
    EXPECT_EQ(inits, 0);
    KOV::RunMainLoop();  // refuses to run: no renderer
    EXPECT_EQ(engine->m_running, 0);
}

TEST_F(StartUpTest, NoGraphicsContextEndsStartUpWithAMessage) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(KOV::InitEngine(""), KOV::KC_RESULT_FAIL);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("OpenGL"), std::string::npos) << err;
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.front(), "window");
    EXPECT_EQ(std::count(made.begin(), made.end(), "audio device"), 0);  // start-up ended before the sound
    EXPECT_EQ(g_render, nullptr);
    EXPECT_NE(KOV::g_input, nullptr);
}
