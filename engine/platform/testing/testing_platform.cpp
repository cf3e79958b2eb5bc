/*
 * Plays the platform with a clock moved by hand, lists of the sleeps and messages asked for, and
 * devices from factories that give null when unset.
 */
#include <kov_testing/testing_platform.h>

namespace KOV {

u32 KC_TESTING_PLATFORM::Milliseconds() {
    // The step comes after the read: from 100 with 16 per read, the answers are 100, 116, 132.
    const u32 now = m_now;
    m_now += m_ms_per_read;
    return now;
}

void KC_TESTING_PLATFORM::SleepMs(u32 ms) {
    m_sleeps.push_back(ms);
    if (m_sleep_advances) {
        m_now += ms;
    }
}

void KC_TESTING_PLATFORM::ShowMessage(const std::string& caption, const std::string& text) {
    m_messages.push_back({caption, text});
}

KC_WINDOW_BACKEND* KC_TESTING_PLATFORM::CreateWindowBackend() {
    return m_make_window ? m_make_window() : nullptr;
}

KC_RENDER_DEVICE* KC_TESTING_PLATFORM::CreateRenderDevice(KC_WINDOW_BACKEND* window) {
    return m_make_render_device ? m_make_render_device(window) : nullptr;
}

KC_AUDIO_DEVICE* KC_TESTING_PLATFORM::CreateAudioDevice() {
    return m_make_audio_device ? m_make_audio_device() : nullptr;
}

}  // namespace KOV
