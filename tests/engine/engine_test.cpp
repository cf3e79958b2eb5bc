/*
 * Follows the engine's start-up from its default settings through InitEngine, and then two ways in
 * which the process ends. StartUpTest replaces the platform's factories with lambdas that note
 * each request in made, so a test can tell the order of creation and how far a failed start came.
 * The factories read window_opens and has_render_device when they are called, so a test must set
 * these before InitEngine. The tests of process exit run their last steps in a child process and
 * judge its status and error output.
 */
#include "engine/engine_fixture.h"

#include <kov/file_system.h>
#include <kov/input.h>
#include <kov/random.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/sound.h>
#include <kov/window.h>
#include <kov_testing/recording_device.h>
#include <kov_testing/scripted_window.h>

#include <algorithm>
#include <cstdlib>

using kov_test::EngineFixture;

namespace {

struct StartUpTest : EngineFixture {
    void SetUp() override {
        // The base must run first, as it makes the engine that InitEngine then works on.
        EngineFixture::SetUp();
        platform.m_make_window = [this]() -> KOV::KC_WINDOW_BACKEND* {
            made.push_back("window");
            window = new KOV::KC_SCRIPTED_WINDOW(1920, 1080);
            // The window is always made; only its opening fails, so a test can still look at it
            // after a failed start.
            window->m_fail_open = !window_opens;
            return window;
        };
        platform.m_make_render_device = [this](KOV::KC_WINDOW_BACKEND*) -> KOV::KC_RENDER_DEVICE* {
            made.push_back("render device");
            return has_render_device ? new KOV::KC_RECORDING_DEVICE : nullptr;
        };
        platform.m_make_audio_device = [this]() -> KOV::KC_AUDIO_DEVICE* {
            // Without an audio device start-up still succeeds, so this default serves the
            // successful starts too.
            made.push_back("audio device");
            return nullptr;
        };
    }

    bool window_opens = true;
    bool has_render_device = false;
    // Null until InitEngine has asked for a window, so it may be read only after that call.
    KOV::KC_SCRIPTED_WINDOW* window = nullptr;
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
    EXPECT_EQ(KOV::g_particle_random, nullptr);
    // The file system comes with the engine object itself, while input and the random generators
    // wait for InitEngine.
    EXPECT_NE(KOV::g_file_system, nullptr);
}

TEST_F(StartUpTest, AWindowThatCannotOpenEndsStartUpBeforeTheRenderer) {
    window_opens = false;
    // A lambda without captures can reach only static locals, and the slot takes a plain function
    // with no room for a capture.
    static int inits = 0;
    KOV::g_on_init = KOV::NewCallback([](uintptr_t) { return ++inits; });
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(KOV::InitEngine("caption"), KOV::KC_RESULT_FAIL);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("window could not be opened"), std::string::npos) << err;
    EXPECT_EQ(made, std::vector<std::string>{"window"});
    EXPECT_FALSE(window->m_open);
    // The desktop size is known even though the window failed to open, so it does not depend on
    // the opening.
    EXPECT_EQ(engine->m_desktop_width, 1920);
    EXPECT_EQ(g_render, nullptr);
    EXPECT_EQ(inits, 0);
    KOV::RunMainLoop();  // refuses to run: no renderer
    EXPECT_EQ(engine->m_running, 0);
}

// has_render_device keeps its default of false here, so the device factory returns null.
TEST_F(StartUpTest, NoGraphicsContextEndsStartUpWithAMessage) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(KOV::InitEngine(""), KOV::KC_RESULT_FAIL);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("OpenGL"), std::string::npos) << err;
    // Stops the test before front() is called on an empty vector.
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.front(), "window");
    EXPECT_EQ(std::count(made.begin(), made.end(), "audio device"), 0);  // start-up ended before the sound
    EXPECT_EQ(g_render, nullptr);
    // Input already exists at this point, so a failed start leaves the parts made earlier in
    // place.
    EXPECT_NE(KOV::g_input, nullptr);
}

namespace {

// What the init hook found when it ran: every singleton must exist by then.
std::vector<std::string> s_missing_at_init;

// Collects the names of what is missing and leaves the judging to the test, so one failure reports
// the gap by name. The 5 is a value the test can recognise when InitEngine hands it back.
KOV::i32 CheckSingletonsAtInit(uintptr_t) {
    s_missing_at_init.clear();
    const std::pair<const char*, const void*> singletons[] = {
        {"input", KOV::g_input},
        {"window", g_window},
        {"render", g_render},
        {"timer", KOV::g_game_timer},
        {"random", KOV::g_random},
        {"sound", KOV::g_sound},
        {"repository", KOV::g_repository},
        {"file system", KOV::g_file_system},
        {"frame slot", KOV::g_on_frame},
        {"texture slot", KOV::g_on_texture_release},
    };
    for (const auto& [name, object] : singletons) {
        if (object == nullptr) {
            s_missing_at_init.push_back(name);
        }
    }
    return 5;
}

}  // namespace

TEST_F(StartUpTest, SingletonsAreMadeInOrderAndTheInitSlotRunsLastWithItsResultReturned) {
    has_render_device = true;
    // A hook that never ran would leave this entry in place and fail the check for an empty list
    // below.
    s_missing_at_init = {"not run"};
    KOV::g_on_init = KOV::NewCallback(&CheckSingletonsAtInit);
    EXPECT_EQ(KOV::InitEngine("title"), 5);
    EXPECT_EQ(made, (std::vector<std::string>{"window", "render device", "audio device"}));
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(s_missing_at_init.empty()) << s_missing_at_init.front();
    EXPECT_EQ(engine->m_caption, "title");
    EXPECT_EQ(window->m_caption, "title");
    ASSERT_FALSE(window->m_modes.empty());
    // The first mode asked of the window is the engine's default size, not that of the 1920x1080
    // desktop.
    EXPECT_EQ(window->m_modes.front().m_width, 1024);
    EXPECT_EQ(window->m_modes.front().m_height, 768);
    EXPECT_EQ(engine->m_desktop_width, 1920);
    EXPECT_EQ(engine->m_desktop_height, 1080);
    EXPECT_EQ(KOV::g_random->state, 0u);
    // Both pointers lead to the same generator, so each particle draw also moves on the sequence
    // that other draws take from.
    EXPECT_EQ(KOV::g_particle_random, KOV::g_random)
        << "the particles draw from another sequence than the deal";
    EXPECT_EQ(KOV::g_game_timer->m_out, &KOV::g_frame_step);
}

// One start per test: the engine makes its singletons once per process.
class InitResultTest : public StartUpTest, public testing::WithParamInterface<bool> {};

// A missing slot and a slot without a function are different cases: the first gives -108, the
// second 0.
TEST_P(InitResultTest, InitResultIsMissingWithoutTheSlotAndZeroWithoutItsFunction) {
    has_render_device = true;
    const bool has_slot = GetParam();
    KOV::g_on_init = has_slot ? KOV::NewCallback(nullptr) : nullptr;
    EXPECT_EQ(KOV::InitEngine(""), has_slot ? 0 : -108);
}

// These names replace the running index that would otherwise end the names of the two tests.
INSTANTIATE_TEST_SUITE_P(Slots, InitResultTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "SlotWithoutFunction" : "NoSlot");
                         });

TEST_F(StartUpTest, NoAudioDeviceShowsOneWarningAndStartUpGoesOn) {
    has_render_device = true;
    KOV::g_on_init = KOV::NewCallback([](uintptr_t) { return 1; });
    EXPECT_EQ(KOV::InitEngine(""), 1);
    ASSERT_EQ(platform.m_messages.size(), 1u);
    EXPECT_EQ(platform.m_messages[0].caption, "Warning");
    EXPECT_EQ(platform.m_messages[0].text,
              "No sound device has been detected. The game will continue without audio.");
    EXPECT_NE(KOV::g_repository, nullptr);
}

TEST_F(StartUpTest, TheDefaultQuitHookEndsTheProcessWithTheProgramsExitCode) {
    // In this style the child starts the test program anew and repeats the test up to the checked
    // statement, instead of forking a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            KOV::g_engine->m_sound_thread = KOV::StartSoundThread();
            KOV::QuitProgram();
        },
        ::testing::ExitedWithCode(KOV::KC_EXIT_CODE & 0xFF), "");
}

// The display gone: the exit save is made once, only by a run whose loop started and has not made
// it yet (a save that exits with 7 tells it was made), and the end is status 1 either way.
TEST_F(StartUpTest, ALostDisplayMakesTheExitSaveOnlyWhereTheLoopStillOwesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit ends the process on the spot, so a status of 7 shows that the hook ran and that
    // nothing after it did.
    KOV::g_on_exit = KOV::NewCallback([](uintptr_t) -> KOV::i32 { std::_Exit(7); });
    const struct {
        const char* name;
        KOV::u8 save_due;
        int status;
    } cases[] = {{"in the loop", 1, 7},
                 {"before the loop or after its exit save", 0, KOV::KC_DISPLAY_LOST_STATUS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The child sets this as well, because it repeats the test's lines up to the checked
        // statement.
        KOV::g_engine->m_exit_save_due = c.save_due;
        EXPECT_EXIT(
            {
                KOV::g_engine->m_sound_thread = KOV::StartSoundThread();
                KOV::EndRunWithoutDisplay();
            },
            ::testing::ExitedWithCode(c.status), "the connection to the display was lost");
    }
}
