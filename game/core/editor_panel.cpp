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

constexpr f32 kPanelWidth = 240;
constexpr f32 kPanelHeight = 560;
constexpr f32 kRow = 40;          // distance of two rows of controls
constexpr f32 kPaletteCell = 36;  // palette buttons, nine to a row

f32 ScreenWidth() {
    return g_engine != nullptr ? static_cast<f32>(g_engine->m_width) : 1024.0f;
}

}  // namespace

EDITOR_PANEL::EDITOR_PANEL(KC_FONT* font, KC_TEXTURE* palette) : m_font(font) {
    if (g_repository != nullptr) {
        g_repository->Load("data/editor/", "");
        g_repository->Load("data/buttons/", "");
    }
    const f32 right = ScreenWidth() - 10;
    const f32 left = right - kPanelWidth + 10;
    const f32 col1 = left + 55;
    const f32 col2 = right - 55;
    m_back = new KC_SPRITE(m_textures.Take("data/editor/ editMenuBack.png"));
    m_back->SetPosition(right + 10 - kPanelWidth / 2, 10 + kPanelHeight / 2);

    f32 y = 35;
    m_save_button = MakeButton("data/editor/ save_btn.png", col1, y);
    m_load_button = MakeButton("data/editor/ BTN_load.png", col2, y);
    y += kRow;
    m_clear_button = MakeButton("data/editor/ BTN_clear.png", col1, y);
    m_palette_button = MakeButton("data/buttons/ BTN_4.png", col2, y);
    y += kRow;
    m_layer_up_button = MakeButton("data/editor/ lvl_up.png", col1, y);
    m_layer_down_button = MakeButton("data/editor/ lvl_dwn.png", col2, y);
    y += kRow;
    m_bonus_kind_button = MakeButton("data/editor/ bonus_btn.png", col1, y);
    m_special_kind_button = MakeButton("data/editor/ spec_btn.png", col2, y);
    y += kRow;
    m_normal_kind_button = MakeButton("data/editor/ normal_btn.png", col1, y);
    m_kind_highlight = new KC_SPRITE(m_textures.Take("data/editor/ circle.png"));
    const KC_POINT normal = m_normal_kind_button->GetPosition();
    m_kind_highlight->SetPosition(normal.x - 1, normal.y - 1);
    y += kRow;
    for (int i = 0; i < kSuitCount; ++i)
        m_suit_toggles[static_cast<size_t>(i)] = MakeToggle(left + 15 + static_cast<f32>(i) * 31, y);

    m_boxes = new KC_GUI_OBJECT(0);
    const f32 box_x = (left + right) / 2;
    y += kRow;
    m_name_box = MakeBox(box_x, y);
    y += kRow;
    m_task1_value_box = MakeBox(box_x, y);
    y += kRow;
    for (int k = 0; k < kTaskKinds; ++k)
        m_task1_kind_toggles[static_cast<size_t>(k)] = MakeToggle(left + 40 + static_cast<f32>(k) * 70, y);
    y += kRow;
    m_task2_value_box = MakeBox(box_x, y);
    y += kRow;
    for (int k = 0; k < kTaskKinds; ++k)
        m_task2_kind_toggles[static_cast<size_t>(k)] = MakeToggle(left + 40 + static_cast<f32>(k) * 70, y);
    y += kRow;
    m_specials_box = MakeBox(box_x, y);
    y += kRow;
    m_background_box = MakeBox(box_x, y);

    // The palette opens over the board, left of the panel.
    const f32 palette_left = left - 9 * kPaletteCell - 10;
    for (int i = 0; i < kPaletteSize; ++i) {
        auto* button = new KC_BUTTON(palette, nullptr, HIT_RECT, kPaletteCell - 2, kPaletteCell - 2);
        button->SetPosition(palette_left + static_cast<f32>(i % 9) * kPaletteCell,
                            60 + static_cast<f32>(i / 9) * kPaletteCell);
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
    delete m_back;
}

KC_BUTTON* EDITOR_PANEL::MakeButton(const char* picture, f32 x, f32 y) {
    auto* button = new KC_BUTTON(m_textures.Take(picture), nullptr, HIT_RECT, 0, 0);
    button->SetPosition(x, y);
    return button;
}

KC_TOGGLE_BUTTON* EDITOR_PANEL::MakeToggle(f32 x, f32 y) {
    auto* toggle = new KC_TOGGLE_BUTTON(m_textures.Take("data/buttons/ checkbox.png"));
    toggle->m_placement->SetPosition(x, y, 0);
    return toggle;
}

KC_GUI_LINEBOX* EDITOR_PANEL::MakeBox(f32 x, f32 y) {
    auto* box = new KC_GUI_LINEBOX(GetTextureByName("data/editor/ textbox.png"), m_font);
    box->SetPosition(x, y);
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

void EDITOR_PANEL::Draw() {
    m_back->Draw();
    for (KC_BUTTON* button :
         {m_save_button, m_load_button, m_clear_button, m_palette_button, m_layer_up_button,
          m_layer_down_button, m_bonus_kind_button, m_special_kind_button, m_normal_kind_button})
        button->m_sprite->DrawLocal();
    m_kind_highlight->Draw();
    for (KC_TOGGLE_BUTTON* toggle : m_suit_toggles) toggle->Draw();
    for (KC_TOGGLE_BUTTON* toggle : m_task1_kind_toggles) toggle->Draw();
    for (KC_TOGGLE_BUTTON* toggle : m_task2_kind_toggles) toggle->Draw();
    m_boxes->DrawTree();
    if (m_is_palette_open)
        for (KC_BUTTON* button : m_palette) button->m_sprite->DrawLocal();
    if (m_font != nullptr && !m_message.empty()) {
        const KC_POINT c = m_back->GetPosition();
        m_font->DrawText(static_cast<i32>(c.x - kPanelWidth / 2),
                         static_cast<i32>(c.y + kPanelHeight / 2 + 10), m_message.c_str());
    }
}
