#pragma once
// A fresh engine for each test: the testing platform's manual clock, empty slots, and a
// temporary current folder for the file system's first use.

#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/window.h>
#include <kov_testing/testing_platform.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kov_test {

// A native window that opens (or not) and hands out the events a test queued.
class SCRIPTED_WINDOW : public KOV::KC_WINDOW_BACKEND {
public:
    explicit SCRIPTED_WINDOW(bool opens) : m_opens(opens) {}
    void GetDesktopSize(KOV::i32& width, KOV::i32& height) override {
        width = 1920;
        height = 1080;
    }
    bool Open(const std::string& caption, KOV::i32 width, KOV::i32 height) override {
        m_caption = caption;
        m_width = width;
        m_height = height;
        return m_opens;
    }
    void SetWindowed(KOV::i32, KOV::i32) override {}
    void SetFullScreen(KOV::i32, KOV::i32, bool) override {}
    void ClipCursor(const KOV::KC_RECT*) override {}
    void SetTitle(const std::string&) override {}
    bool PollEvent(KOV::KC_WINDOW_EVENT& event) override {
        if (m_events.empty()) {
            return false;
        }
        event = m_events.front();
        m_events.pop_front();
        return true;
    }

    bool m_opens;
    std::string m_caption;
    KOV::i32 m_width = 0;
    KOV::i32 m_height = 0;
    std::deque<KOV::KC_WINDOW_EVENT> m_events;
};

inline void ClearSlots() {
    for (KOV::KC_CALLBACK** slot :
         {&KOV::g_on_main, &KOV::g_on_quit, &KOV::g_on_init, &KOV::g_on_update, &KOV::g_on_draw, &KOV::g_on_exit,
          &KOV::g_on_focus_gained, &KOV::g_on_focus_lost, &KOV::g_on_key_down, &KOV::g_on_key_up,
          &KOV::g_on_mouse_move, &KOV::g_on_reserved, &KOV::g_on_frame, &KOV::g_on_loop_start, &KOV::g_on_message,
          &KOV::g_on_texture_release}) {
        *slot = nullptr;
    }
}

struct EngineFixture : ::testing::Test {
    void SetUp() override {
        m_start = std::filesystem::current_path();
        m_folder = std::filesystem::temp_directory_path() /
                   ("kov_engine_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        std::filesystem::current_path(m_folder);
        ClearSlots();
        KOV::SetFrameStep(0.0f);
        engine = std::make_unique<KOV::KC_ENGINE>();
        KOV::g_engine = engine.get();
    }
    void TearDown() override {
        KOV::StopEngineThreads();
        KOV::g_engine = nullptr;
        ClearSlots();
        std::filesystem::current_path(m_start);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    KOV::KC_TESTING_PLATFORM platform;
    KOV::KC_SCOPED_PLATFORM scoped{&platform};
    std::unique_ptr<KOV::KC_ENGINE> engine;

private:
    std::filesystem::path m_start;
    std::filesystem::path m_folder;
};

}  // namespace kov_test
