#pragma once
// The HUD and the pause menu over real picture files in a temporary folder, the repository over
// it, the renderer on the recording device, and input and sound bank owned by the test.

#include "core/consts.h"
#include "core/hud.h"
#include "core/player_profile.h"
#include "core/sound_bank.h"
#include "engine/files_fixture.h"

#include <kov/button.h>
#include <kov/engine.h>
#include <kov/input.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/timer.h>
#include <kov_testing/recording_device.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace kov_test {

// Every picture the HUD and the menu load, each of its own size.
struct HUD_PICTURE {
    const char* name;
    KOV::u32 width;
    KOV::u32 height;
};
inline constexpr HUD_PICTURE kHudPictures[] = {
    {"Bonus_progres.png", 250, 280},
    {"full_bonus_pbar.png", 52, 54},
    {"Slots_back.png", 300, 160},
    {"Left_back.png", 120, 90},
    {"Right_back.png", 122, 92},
    {"Step_back.png", 80, 40},
    {"Money.png", 82, 42},
    {"mult_back.png", 255, 287},
    {"Multiplier_numbers.png", 400, 30},
    {"Multiplier_numbers_select.png", 420, 32},
    {"Bonus_Slot1.png", 70, 70},
    {"Skill_Slot1.png", 72, 72},
    {"Skill_01_small.png", 300, 60},
    {"Bonus_01_small.png", 310, 62},
    {"Skill3_s.png", 40, 40},
    {"Bonus1_2s.png", 42, 42},
    {"Menu_back.png", 200, 260},
    {"GUI_menu_button.png", 250, 50},
    {"MainMenu.png", 500, 40},
    {"Options.png", 505, 40},
    {"Replay.png", 510, 40},
    {"Tutorials.png", 515, 40},
};

class HudTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved_engine = KOV::g_engine;
        m_saved_input = KOV::g_input;
        m_saved_render = ::g_render;
        m_saved_repository = KOV::g_repository;
        m_saved_bank = g_sound_bank;
        KOV::g_engine = &KOV::KC_ENGINE::Get();
        KOV::g_input = &m_input;
        g_sound_bank = &m_bank;
        auto device = std::make_unique<KOV::KC_RECORDING_DEVICE>();
        m_device = device.get();
        ASSERT_EQ(m_render.Init(std::move(device), 0.1f, 0.0f), 1);
        ::g_render = &m_render;
        for (const HUD_PICTURE& p : kHudPictures) {
            const std::vector<std::byte> bytes = KOV::MakeFakeImage(p.width, p.height);
            m_temp.Write(p.name, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
        KOV::g_repository = &m_repository;
        ASSERT_EQ(m_repository.Load("", nullptr), 1);

        MAHJONG_CONSTS& c = GetMahjongConsts();
        c.pos_button_memu = {900, 40};
        c.ingame_menu_pos = {0, 120};
        c.ingame_menu_shift = {0, 50};
        c.pos_btn_skill = {60.7f, 700.2f};
        c.pos_btn_bonus = {960.5f, 700.9f};
        c.pos_circular_bar = {960, 640};
        c.pos_mult_back = {100, 100};
        c.pos_text_mult = {3, 4};
        // The digits take this colour; left at 0 they would be transparent and never sent.
        c.color_LeftPanel_Btns = KOV::KC_COLOR(0xFFFFFFFFu);

        m_profile.Reset(L"Tester");
        m_profile.m_bonuses = {{1, 15, 0, 0, 1}, {2, 10, 0, 1, 1}};
    }

    void TearDown() override {
        m_hud.reset();
        g_sound_bank = m_saved_bank;
        KOV::g_engine = m_saved_engine;
        KOV::g_input = m_saved_input;
        ::g_render = m_saved_render;
        KOV::g_repository = m_saved_repository;
    }

    GAME_HUD& Hud() {
        if (!m_hud) m_hud = std::make_unique<GAME_HUD>();
        return *m_hud;
    }

    const KOV::KC_DEVICE_TEXTURE* DeviceTexture(const char* name) {
        KOV::KC_TEXTURE* texture = KOV::GetTextureByName(name);
        KOV::ReleaseTexture(texture);
        return texture != nullptr ? texture->m_device_texture : nullptr;
    }

    // Quads one HUD draw sends to the device, counted by picture name.
    std::map<std::string, int> DrawnQuads(KOV::KC_FONT* font = nullptr) {
        m_device->ForgetCalls();
        Hud().Draw(font, 7, &m_profile);
        SendHeldDraws(m_render);
        std::map<const KOV::KC_DEVICE_TEXTURE*, std::string> names;
        for (const HUD_PICTURE& p : kHudPictures) names[DeviceTexture(p.name)] = p.name;
        std::map<std::string, int> counts;
        std::string current;
        for (const KOV::KC_RECORDED_CALL* call :
             m_device->CallsExcept({KOV::KC_DEVICE_CALL::SET_STATE, KOV::KC_DEVICE_CALL::SET_TRANSFORM})) {
            if (call->m_call == KOV::KC_DEVICE_CALL::SET_TEXTURE) current = names[call->m_texture];
            if (call->m_call == KOV::KC_DEVICE_CALL::DRAW_INDEXED)
                counts[current] += static_cast<int>(call->m_vertices.size() / 4);
        }
        return counts;
    }

    // The centre of a button as the screen sees it (its placement with the parents applied).
    static KOV::KC_POINT CentreOf(const KOV::KC_BUTTON* button) {
        KOV::KC_PLACEMENT combined;
        button->m_placement->GetCombined(combined);
        return {combined.m_x, combined.m_y};
    }

    // Moves the mouse to `at`, then presses and releases the left button there; `update` runs once
    // per step and the release step's result is returned.
    template <class UPDATE>
    auto ClickAt(KOV::KC_POINT at, UPDATE update) {
        m_input.m_mouse_x = static_cast<KOV::i32>(at.x);
        m_input.m_mouse_y = static_cast<KOV::i32>(at.y);
        ClearKeys();
        update();
        m_input.m_keys[KOV::KEY_LBUTTON] = KOV::KEY_STATE_PRESSED;
        update();
        m_input.m_keys[KOV::KEY_LBUTTON] = KOV::KEY_STATE_RELEASED;
        auto result = update();
        ClearKeys();
        return result;
    }

    void ClearKeys() {
        for (KOV::u8& key : m_input.m_keys) key = 0;
    }

    bool ClickSoundPlayed() const { return m_bank.m_effects.count("button_click.ogg") != 0; }

    TempFolder m_temp;
    KOV::KC_FILE_SYSTEM m_files = m_temp.Files();
    KOV::KC_REPOSITORY m_repository{&m_files};
    KOV::KC_INPUT m_input;
    KOV::KC_RENDER m_render;
    KOV::KC_RECORDING_DEVICE* m_device = nullptr;
    SOUND_BANK m_bank{false};
    PLAYER_PROFILE m_profile;
    std::unique_ptr<GAME_HUD> m_hud;

private:
    KOV::KC_ENGINE* m_saved_engine = nullptr;
    KOV::KC_INPUT* m_saved_input = nullptr;
    KOV::KC_RENDER* m_saved_render = nullptr;
    KOV::KC_REPOSITORY* m_saved_repository = nullptr;
    SOUND_BANK* m_saved_bank = nullptr;
};

}  // namespace kov_test
