// Start-up with OpenAL Soft but no output device: one warning, then a silent game.

#include "engine/engine_fixture.h"

#include <kov/engine.h>
#include <kov/repository.h>
#include <kov/sound.h>
#include <kov_platform/openal_device.h>
#include <kov_testing/recording_device.h>
#include <kov_testing/scripted_window.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct SoundStartUpTest : kov_test::EngineFixture {};

TEST_F(SoundStartUpTest, WithNoAudioDeviceOneWarningIsShownAndTheGameGoesOn) {
    // In this style the child runs the test program anew instead of going on from a fork, so
    // OpenAL Soft has not yet read its settings when the variable is set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The parent sees only the exit code, so the checks are gathered in bools and turned into 0 or
    // 1. The 7 returned by the init callback must come back from InitEngine, which shows that
    // start-up went on to call it. The sound thread must also start and stop with no device.
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "nosuch", 1);  // read by OpenAL Soft on its first call
            platform.m_make_window = [] { return new KOV::KC_SCRIPTED_WINDOW; };
            platform.m_make_render_device = [](KOV::KC_WINDOW_BACKEND*) {
                // The window and the render device come from kov_testing, so audio is the only
                // real backend in this start-up.
                return new KOV::KC_RECORDING_DEVICE;
            };
            platform.m_make_audio_device = [] { return KOV::CreateOpenALDevice(); };
            KOV::g_on_init = KOV::NewCallback([](uintptr_t) { return 7; });
            const bool started = KOV::InitEngine("") == 7 && KOV::g_repository != nullptr;
            const bool one_warning =
                platform.m_messages.size() == 1 && platform.m_messages[0].caption == "Warning" &&
                platform.m_messages[0].text ==
                    "No sound device has been detected. The game will continue without audio.";
            const bool silent = KOV::g_sound != nullptr && KOV::g_sound->GetDevice() == nullptr;
            KOV::KC_THREAD* thread = KOV::StartSoundThread();
            KOV::StopSoundThread(thread);
            std::exit(started && one_warning && silent ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
