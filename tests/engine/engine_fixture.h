/*
 * Puts each test in a folder of its own with a new engine behind g_engine, and takes both away
 * again afterwards. A derived fixture that overrides SetUp must call this one before it touches
 * the engine.
 */
#pragma once
// A fresh engine for each test: the testing platform's manual clock, empty slots, and a
// temporary current folder for the file system's first use.

#include "temp_folder.h"

#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/window.h>
#include <kov_testing/testing_platform.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kov_test {

// The slots are globals, so one left set would carry a finished test's callback into the next.
inline void ClearSlots() {
    for (KOV::KC_CALLBACK** slot :
         {&KOV::g_on_main, &KOV::g_on_quit, &KOV::g_on_init, &KOV::g_on_update, &KOV::g_on_draw,
          &KOV::g_on_exit, &KOV::g_on_focus_gained, &KOV::g_on_focus_lost, &KOV::g_on_key_down,
          &KOV::g_on_key_up, &KOV::g_on_mouse_move, &KOV::g_on_reserved, &KOV::g_on_frame,
          &KOV::g_on_loop_start, &KOV::g_on_message, &KOV::g_on_texture_release}) {
        *slot = nullptr;
    }
}

struct EngineFixture : ::testing::Test {
    void SetUp() override {
        m_start = std::filesystem::current_path();
        // The folder is entered before the engine is constructed, since the engine's file system
        // works from the current folder.
        std::filesystem::current_path(m_folder.Path());
        ClearSlots();
        KOV::SetFrameStep(0.0f);
        engine = std::make_unique<KOV::KC_ENGINE>();
        KOV::g_engine = engine.get();
    }
    void TearDown() override {
        // Threads end while g_engine still points at a live engine.
        KOV::StopEngineThreads();
        KOV::g_engine = nullptr;
        ClearSlots();
        std::filesystem::current_path(m_start);
    }

    // Members are destroyed in reverse order: the engine first, then the scoped platform, then the
    // platform it points to.
    KOV::KC_TESTING_PLATFORM platform;
    KOV::KC_SCOPED_PLATFORM scoped{&platform};
    std::unique_ptr<KOV::KC_ENGINE> engine;

private:
    std::filesystem::path m_start;
    TEMP_FOLDER m_folder{"engine"};
};

}  // namespace kov_test
