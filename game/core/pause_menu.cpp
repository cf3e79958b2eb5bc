/*
 * Runs the in-game menu as a set of buttons that hang on one root placement, the toggle's own.
 * Update only reports what was asked for: the caller answers by calling Show, which alone changes
 * m_is_open, and that flag decides which buttons Update polls and what Draw paints.
 */
#include "core/pause_menu.h"

#include "core/consts.h"
#include "core/sound_bank.h"

#include <kov/button.h>
#include <kov/input.h>
#include <kov/repository.h>
#include <kov/sprite.h>

using namespace KOV;

namespace {

constexpr const char* kClickSound = "button_click.ogg";

}  // namespace

PAUSE_MENU::PAUSE_MENU() {
    const MAHJONG_CONSTS& c = GetMahjongConsts();
    m_placement.SetPosition(c.pos_button_memu.x - 5, c.pos_button_memu.y, 0);
    m_toggle_button = new KC_BUTTON(m_textures.Take("GUI_menu_button.png"), &m_placement, HIT_CIRCLE, 0, 0);
    const KC_POINT at = c.ingame_menu_pos;
    const KC_POINT step = c.ingame_menu_shift;
    // The four buttons stand in a row, one step apart: with a start of (10, 20) and a step of (0,
    // 50), the tutorials button lands at (10, 170).
    m_main_menu_button = MakeButton("MainMenu.png", at.x, at.y);
    m_options_button = MakeButton("Options.png", at.x + step.x, at.y + step.y);
    m_replay_button = MakeButton("Replay.png", at.x + 2 * step.x, at.y + 2 * step.y);
    m_tutorials_button = MakeButton("Tutorials.png", at.x + 3 * step.x, at.y + 3 * step.y);
    // The back has a placement of its own: the root's pivot is the toggle's centre.
    m_back = new KC_SPRITE(m_textures.Take("Menu_back.png"));
    m_back->SetAnchor(ALIGN_TOP, 0, 0);
    m_back->m_placement->m_parent = &m_placement;
    m_back->SetPosition(0, 0);
}

// Members are destroyed after this body, so the sprites and buttons go while the root placement
// and the texture references they use still exist.
PAUSE_MENU::~PAUSE_MENU() {
    delete m_back;
    for (KC_BUTTON* button :
         {m_toggle_button, m_main_menu_button, m_options_button, m_replay_button, m_tutorials_button})
        delete button;
}

KC_BUTTON* PAUSE_MENU::MakeButton(const char* picture, f32 x, f32 y) {
    auto* button = new KC_BUTTON(m_textures.Take(picture), nullptr, HIT_RECT, 0, 0);
    button->m_placement->m_parent = &m_placement;
    button->SetPosition(x, y);
    return button;
}

PAUSE_MENU_RESULT PAUSE_MENU::Update() {
    if (g_input == nullptr) return PAUSE_MENU_NOTHING;
    // Polled before the Escape test and outside its condition, so the toggle is updated whether or
    // not Escape was released.
    const bool toggled = m_toggle_button->Update() == KC_RESULT_CLICKED;
    if (toggled || g_input->m_keys[KEY_ESCAPE] == KEY_STATE_RELEASED) {
        SOUND_BANK::Play(kClickSound);
        return PAUSE_MENU_OPEN;
    }
    if (!m_is_open) return PAUSE_MENU_NOTHING;

    const std::pair<KC_BUTTON*, const KC_CALLBACK*> buttons[] = {{m_replay_button, &m_on_replay},
                                                                 {m_main_menu_button, &m_on_main_menu},
                                                                 {m_options_button, &m_on_options},
                                                                 {m_tutorials_button, &m_on_tutorials}};
    // The first clicked button ends the poll, so at most one slot runs per update. The array holds
    // pointers to the slots, which spares copying the callbacks.
    for (const auto& [button, slot] : buttons) {
        if (button->Update() != KC_RESULT_CLICKED) continue;
        SOUND_BANK::Play(kClickSound);
        FireSlot(slot);
        return PAUSE_MENU_CLOSE;
    }
    // Reached only when no button was clicked; a click on the toggle has already returned as a
    // request to open.
    return g_input->m_keys[KEY_LBUTTON] == KEY_STATE_RELEASED ? PAUSE_MENU_CLOSE : PAUSE_MENU_NOTHING;
}

void PAUSE_MENU::Show(bool open) {
    m_is_open = open;
    m_toggle_button->m_state = open ? BUTTON_SELECTED : BUTTON_NORMAL;
    // The state's value doubles as the number of the frame to show.
    m_toggle_button->ShowFrame(m_toggle_button->m_state);
}

void PAUSE_MENU::Draw() {
    if (!m_is_open) {
        m_toggle_button->m_sprite->Draw();
        return;
    }
    // The back is drawn first so that the buttons lie on top of it.
    m_back->Draw();
    for (KC_BUTTON* button :
         {m_toggle_button, m_replay_button, m_options_button, m_main_menu_button, m_tutorials_button})
        button->m_sprite->Draw();
}
