#pragma once
// The loaded game with the overlays' input helpers: keys released in one update, and clicks made
// of the three updates a button needs (over it, pressed, released).

#include "game/shell/shell_fixture.h"

#include "core/consts.h"
#include "core/player_profile.h"

#include <kov/button.h>
#include <kov/input.h>
#include <kov/sprite.h>

#include <algorithm>
#include <functional>

namespace kov_test {

class OverlayTest : public ShellEngineTest {
protected:
    void SetUp() override {
        ShellEngineTest::SetUp();
        UseGameData();
        LoadGame();
        m = &GetGameManager();
        m->m_fade.m_active = 0;
        m->m_slide.m_active = 0;
        ClearInput();
    }

    static void ClearInput() { std::fill(std::begin(KOV::g_input->m_keys), std::end(KOV::g_input->m_keys), KOV::u8{0}); }

    // `update` once with `keys` released, then the keys are up again.
    static void Release(std::initializer_list<KOV::u32> keys, const std::function<void()>& update) {
        for (KOV::u32 key : keys) KOV::g_input->m_keys[key] = KOV::KEY_STATE_RELEASED;
        update();
        ClearInput();
    }

    static void MouseAt(KOV::f32 x, KOV::f32 y) {
        KOV::g_input->m_mouse_x = static_cast<KOV::i32>(x);
        KOV::g_input->m_mouse_y = static_cast<KOV::i32>(y);
    }

    // A left click at (x, y) over three updates; the mouse then leaves for the far corner.
    static void ClickAt(KOV::f32 x, KOV::f32 y, const std::function<void()>& update) {
        MouseAt(x, y);
        for (KOV::u8 byte : {KOV::u8{0}, KOV::KEY_STATE_PRESSED, KOV::KEY_STATE_RELEASED}) {
            KOV::g_input->m_keys[KOV::KEY_LBUTTON] = byte;
            update();
        }
        ClearInput();
        MouseAt(-1000, -1000);
        update();
    }

    static void Click(const KOV::KC_BUTTON* button, const std::function<void()>& update) {
        ClickAt(button->m_placement->m_x, button->m_placement->m_y, update);
    }

    // Updates until the shared panel slide has ended (and one more, which sees it ended).
    void Settle(const std::function<void()>& update) {
        for (int i = 0; i < 200 && m->m_slide.m_active != 0; ++i) {
            KOV::SetFrameStep(0.05f);
            update();
        }
        update();
    }

    PLAYER_PROFILE SavedProfile() const { return PLAYER_PROFILE(PlayersFile().string(), m->m_profile->m_name); }

    MAHJONG_GAME_MANAGER* m = nullptr;
};

}  // namespace kov_test
