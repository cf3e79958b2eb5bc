// The level editor's panel: a column of controls on the right of the screen. Its pictures come
// from the editor's own folder; the line boxes take focus on a click and give it up on Return.

#include "core/editor_panel.h"

#include <kov/button.h>
#include <kov/engine.h>
#include <kov/font.h>
#include <kov/input.h>
#include <kov/linebox.h>
#include <kov/repository.h>
#include <kov/sprite.h>

using namespace KOV;

namespace {

// The panel stands at the right edge of the screen; the captions of its back picture (drawn by the
// data generator) sit at these rows, so the two move together.
constexpr f32 kPanelWidth = 240;
constexpr f32 kPanelHeight = 752;
constexpr f32 kMargin = 8;
constexpr f32 kPaletteCell = 36;  // palette buttons, nine to a row
constexpr f32 kColumnLeft = 64;   // the two columns of push buttons
constexpr f32 kColumnRight = 176;
constexpr f32 kBoxX = 120;  // line boxes, centred
constexpr f32 kKindX[3] = {48, 120, 192};  // bonus, normal, special
constexpr f32 kTaskToggleX[EDITOR_PANEL::kTaskKinds] = {30, 100, 170};  // time, money, moves
constexpr f32 kIconOffset = 26;  // a task kind's icon stands right of its toggle

f32 ScreenWidth() {
    return g_engine != nullptr ? static_cast<f32>(g_engine->m_width) : 1024.0f;
}

f32 ScreenHeight() {
    return g_engine != nullptr ? static_cast<f32>(g_engine->m_height) : 768.0f;
}

}  // namespace

EDITOR_PANEL::EDITOR_PANEL(KC_FONT* font, KC_TEXTURE* palette) : m_font(font) {
    if (g_repository != nullptr) {
        g_repository->Load("data/editor/", "");
        g_repository->Load("data/buttons/", "");
    }
    m_left = ScreenWidth() - kMargin - kPanelWidth;
    m_top = kMargin;
    m_back = new KC_SPRITE(m_textures.Take("data/editor/ editMenuBack.png"));
    m_back->SetPosition(m_left + kPanelWidth / 2, m_top + kPanelHeight / 2);

    m_save_button = MakeButton("data/editor/ save_btn.png", kColumnLeft, 64);
    m_load_button = MakeButton("data/editor/ BTN_load.png", kColumnRight, 64);
    m_clear_button = MakeButton("data/editor/ BTN_clear.png", kColumnLeft, 104);
    m_palette_button = MakeButton("data/buttons/ BTN_4.png", kColumnRight, 104);
    m_layer_down_button = MakeButton("data/editor/ lvl_dwn.png", kColumnLeft, 144);
    m_layer_up_button = MakeButton("data/editor/ lvl_up.png", kColumnRight, 144);

    m_bonus_kind_button = MakeButton("data/editor/ bonus_btn.png", kKindX[0], 218);
    m_normal_kind_button = MakeButton("data/editor/ normal_btn.png", kKindX[1], 218);
    m_special_kind_button = MakeButton("data/editor/ spec_btn.png", kKindX[2], 218);
    m_kind_highlight = new KC_SPRITE(m_textures.Take("data/editor/ circle.png"));
    const KC_POINT normal = m_normal_kind_button->GetPosition();
    m_kind_highlight->SetPosition(normal.x - 1, normal.y - 1);

    for (int i = 0; i < kSuitCount; ++i)
        m_suit_toggles[static_cast<size_t>(i)] = MakeToggle(30 + static_cast<f32>(i) * 30, 302);

    m_boxes = new KC_GUI_OBJECT(0);
    m_name_box = MakeBox(380);
    m_task1_value_box = MakeBox(442);
    for (int k = 0; k < kTaskKinds; ++k)
        m_task1_kind_toggles[static_cast<size_t>(k)] = MakeToggle(kTaskToggleX[k], 478);
    m_task2_value_box = MakeBox(538);
    for (int k = 0; k < kTaskKinds; ++k)
        m_task2_kind_toggles[static_cast<size_t>(k)] = MakeToggle(kTaskToggleX[k], 574);
    m_specials_box = MakeBox(634);
    m_background_box = MakeBox(696);

    // Time, money and moves beside the task kinds' toggles.
    const char* icons[kTaskKinds] = {"data/editor/ time.png", "data/editor/ money.png", "data/editor/ walk.png"};
    for (int k = 0; k < kTaskKinds; ++k)
        m_task_icons[static_cast<size_t>(k)] = new KC_SPRITE(m_textures.Take(icons[k]));

    // The palette opens over the board, left of the panel, on a back of its own.
    const f32 palette_x = m_left - 9 * kPaletteCell - 26;
    const f32 palette_y = 40;
    m_palette_back = new KC_SPRITE(m_textures.Take("data/editor/ tooltip-bubble.png"));
    m_palette_back->SetPosition(palette_x + 9 * kPaletteCell / 2 + 8, palette_y + 5 * kPaletteCell / 2 + 13);
    for (int i = 0; i < kPaletteSize; ++i) {
        auto* button = new KC_BUTTON(palette, nullptr, HIT_RECT, kPaletteCell - 2, kPaletteCell - 2);
        button->SetPosition(palette_x + 8 + kPaletteCell / 2 + static_cast<f32>(i % 9) * kPaletteCell,
                            palette_y + 13 + kPaletteCell / 2 + static_cast<f32>(i / 9) * kPaletteCell);
        m_palette[static_cast<size_t>(i)] = button;
    }
}

EDITOR_PANEL::~EDITOR_PANEL() {
    for (KC_BUTTON* button :
         {m_save_button, m_load_button, m_clear_button, m_layer_up_button, m_layer_down_button,
          m_palette_button, m_bonus_kind_button, m_special_kind_button, m_normal_kind_button})
        delete button;
    for (KC_BUTTON* button : m_palette) delete button;
    for (KC_TOGGLE_BUTTON* toggle : m_suit_toggles) delete toggle;
    for (KC_TOGGLE_BUTTON* toggle : m_task1_kind_toggles) delete toggle;
    for (KC_TOGGLE_BUTTON* toggle : m_task2_kind_toggles) delete toggle;
    for (KC_GUI_LINEBOX* box :
         {m_name_box, m_task1_value_box, m_task2_value_box, m_specials_box, m_background_box})
        delete box;  // each gives its own picture back
    delete m_boxes;
    delete m_kind_highlight;
    for (KC_SPRITE* icon : m_task_icons) delete icon;
    delete m_palette_back;
    delete m_back;
}

KC_BUTTON* EDITOR_PANEL::MakeButton(const char* picture, f32 x, f32 y) {
    auto* button = new KC_BUTTON(m_textures.Take(picture), nullptr, HIT_RECT, 0, 0);
    button->SetPosition(m_left + x, m_top + y);
    return button;
}

KC_TOGGLE_BUTTON* EDITOR_PANEL::MakeToggle(f32 x, f32 y) {
    auto* toggle = new KC_TOGGLE_BUTTON(m_textures.Take("data/buttons/ checkbox.png"));
    toggle->m_placement->SetPosition(m_left + x, m_top + y, 0);
    return toggle;
}

KC_GUI_LINEBOX* EDITOR_PANEL::MakeBox(f32 y) {
    auto* box = new KC_GUI_LINEBOX(GetTextureByName("data/editor/ editor_textbox.png"), m_font);
    box->SetPosition(m_left + kBoxX, m_top + y);
    box->m_enabled = 0;  // no field is being edited until one is clicked
    m_boxes->AddChild(box);
    return box;
}

bool EDITOR_PANEL::Contains(f32 x, f32 y) const {
    const KC_POINT c = m_back->GetPosition();
    const bool on_back = x >= c.x - kPanelWidth / 2 && x <= c.x + kPanelWidth / 2 &&
                         y >= c.y - kPanelHeight / 2 && y <= c.y + kPanelHeight / 2;
    if (on_back || !m_is_palette_open) return on_back;
    const KC_POINT first = m_palette[0]->GetPosition();
    const f32 half = kPaletteCell / 2;
    return x >= first.x - half && x <= first.x + 9 * kPaletteCell - half && y >= first.y - half &&
           y <= first.y + 5 * kPaletteCell - half;
}

void EDITOR_PANEL::UpdateFocus() {
    if (g_input == nullptr) return;
    if (g_input->m_keys[KEY_LBUTTON] == KEY_STATE_PRESSED) {
        const f32 x = static_cast<f32>(g_input->m_mouse_x);
        const f32 y = static_cast<f32>(g_input->m_mouse_y);
        for (KC_GUI_OBJECT* child : m_boxes->m_children) {
            auto* box = static_cast<KC_GUI_LINEBOX*>(child);
            box->m_enabled = box->m_hit_area->Contains(x, y) ? 1 : 0;
            if (box->m_enabled == 0) box->m_focused = 0;
        }
    }
    if (g_input->m_keys[KEY_RETURN] == KEY_STATE_RELEASED) {
        for (KC_GUI_OBJECT* child : m_boxes->m_children) {
            child->m_enabled = 0;
            child->m_focused = 0;
        }
    }
    m_boxes->DispatchInput();
}

bool EDITOR_PANEL::IsEditingText() const {
    for (const KC_GUI_OBJECT* child : m_boxes->m_children)
        if (child->m_enabled != 0) return true;
    return false;
}

void EDITOR_PANEL::Draw(i32 layer, i32 max_layer) {
    DrawStatus(layer, max_layer);
    m_back->Draw();
    for (KC_BUTTON* button :
         {m_save_button, m_load_button, m_clear_button, m_palette_button, m_layer_up_button,
          m_layer_down_button, m_bonus_kind_button, m_special_kind_button, m_normal_kind_button})
        button->m_sprite->DrawLocal();
    m_kind_highlight->Draw();
    for (KC_TOGGLE_BUTTON* toggle : m_suit_toggles) toggle->Draw();
    for (KC_TOGGLE_BUTTON* toggle : m_task1_kind_toggles) toggle->Draw();
    for (KC_TOGGLE_BUTTON* toggle : m_task2_kind_toggles) toggle->Draw();
    for (int k = 0; k < kTaskKinds; ++k) {
        KC_SPRITE* icon = m_task_icons[static_cast<size_t>(k)];
        for (f32 y : {478.0f, 574.0f}) icon->DrawAt(m_left + kTaskToggleX[k] + kIconOffset, m_top + y, 0, 1);
    }
    m_boxes->DrawTree();
    if (m_is_palette_open) {
        m_palette_back->Draw();
        for (KC_BUTTON* button : m_palette) button->m_sprite->DrawLocal();
    }
}

// The layer and what the last save or load said run along the bottom of the screen on the board,
// left of the panel: drawn before the panel, they are not part of it.
void EDITOR_PANEL::DrawStatus(i32 layer, i32 max_layer) {
    if (m_font == nullptr) return;
    m_font->m_alignment = ALIGN_TOP_LEFT;
    m_font->m_page->SetColor(0xFFF6E7C1);
    const i32 x = static_cast<i32>(kMargin + 4);
    const i32 y = static_cast<i32>(ScreenHeight() - 36);
    m_font->Print(x, y, "Layer %d of %d", layer + 1, max_layer + 1);
    if (!m_message.empty()) m_font->DrawText(x, y - 32, m_message.c_str());
}
