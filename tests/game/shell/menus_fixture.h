#pragma once
// The loaded game over the real data set for the menu screens (left panel, packs, levels, goal
// panel): the manager after loading, with clicks and key releases made through the input state.

#include "game/shell/shell_fixture.h"

#include "core/consts.h"
#include "core/player_profile.h"
#include "core/sound_bank.h"
#include "shell/message_box.h"
#include "shell/pack_entry.h"

#include <kov/button.h>
#include <kov/convert.h>
#include <kov/input.h>
#include <kov/sprite.h>
#include <kov/timer.h>

#include <functional>

namespace kov_test {

class MenusTest : public ShellEngineTest {
protected:
    void SetUp() override {
        ShellEngineTest::SetUp();
        UseGameData();
        LoadGame();
        m = &GetGameManager();
        m->m_fade.m_active = 0;
        m->m_slide.m_active = 0;
        m->m_content_slide.m_active = 0;
        KOV::SetFrameStep(0.01f);
        ClearKeys();
    }

    PLAYER_PROFILE& Profile() { return *m->m_profile; }

    // Puts the left panel where it shows once it has slid in.
    void ShowLeftPanel() {
        const float x = m->m_panel_back->GetPosition().x;
        if (x + 2 >= 0) return;
        m->m_slide.Start(x, x + 300, 0);
        m->SlideLeftPanel();
        m->m_slide.m_active = 0;
    }

    static void ClearKeys() {
        for (KOV::u8& key : KOV::g_input->m_keys) key = 0;
    }

    static KOV::KC_POINT CentreOf(const KOV::KC_BUTTON* button) {
        KOV::KC_PLACEMENT combined;
        button->m_placement->GetCombined(combined);
        return {combined.m_x, combined.m_y};
    }

    static void MouseAt(KOV::KC_POINT at) {
        KOV::g_input->m_mouse_x = static_cast<KOV::i32>(at.x);
        KOV::g_input->m_mouse_y = static_cast<KOV::i32>(at.y);
    }

    // Hover, press and release of the left button over `button`, one `update` per step.
    static void Click(const KOV::KC_BUTTON* button, const std::function<void()>& update) {
        MouseAt(CentreOf(button));
        ClearKeys();
        update();
        KOV::g_input->m_keys[KOV::KEY_LBUTTON] = KOV::KEY_STATE_PRESSED;
        update();
        KOV::g_input->m_keys[KOV::KEY_LBUTTON] = KOV::KEY_STATE_RELEASED;
        update();
        ClearKeys();
    }

    // One `update` with `key` released in it.
    static void Release(KOV::u32 key, const std::function<void()>& update) {
        ClearKeys();
        KOV::g_input->m_keys[key] = KOV::KEY_STATE_RELEASED;
        update();
        ClearKeys();
    }

    // Runs `update` until `done` holds, at most `limit` times; the number of updates run.
    static int RunUntil(const std::function<bool()>& done, const std::function<void()>& update, int limit = 1000) {
        int count = 0;
        while (!done() && count < limit) {
            update();
            ++count;
        }
        return count;
    }

    void ForgetSounds() { g_sound_bank->m_effects.clear(); }
    bool Played(const char* name) const { return g_sound_bank->m_effects.count(name) != 0; }

    MAHJONG_GAME_MANAGER* m = nullptr;
};

}  // namespace kov_test
