// The level editor's panel: a column of controls on the right of the screen. Its pictures come
// from the editor's own folder; the line boxes take focus on a click and give it up on Return.

#include "core/editor_panel.h"

#include "core/editor_layout.h"
#include "core/xml_ref.h"

#include <kov/button.h>
#include <kov/engine.h>
#include <kov/font.h>
#include <kov/input.h>
#include <kov/linebox.h>
#include <kov/repository.h>
#include <kov/sprite.h>

using namespace KOV;

namespace {

using L = EDITOR_LAYOUT;
constexpr f32 kMargin = 8;  // between the panel and the screen's edges
constexpr f32 kPaletteCell = L::kPaletteCell;
constexpr std::size_t kMessageLines = 4;  // a longer message is cut on the last of them
constexpr i32 kLineGap = 32;              // between the message line and the layer line below it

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
        if (pugi::xml_document* strings = GetXmlByName("strings.xml")) {
            m_strings.Load(*strings);
            ReleaseXmlReference(strings);
        }
    }
    m_left = ScreenWidth() - kMargin - L::kPanelWidth;
    m_top = kMargin;
    m_back = new KC_SPRITE(m_textures.Take("data/editor/ editMenuBack.png"));
    m_back->SetPosition(m_left + L::kPanelWidth / 2, m_top + L::kPanelHeight / 2);

    m_save_button = MakeButton("data/editor/ save_btn.png", L::kColumnLeft, L::kButtonRows[0]);
    m_load_button = MakeButton("data/editor/ BTN_load.png", L::kColumnRight, L::kButtonRows[0]);
    m_clear_button = MakeButton("data/editor/ BTN_clear.png", L::kColumnLeft, L::kButtonRows[1]);
    m_palette_button = MakeButton("data/buttons/ BTN_4.png", L::kColumnRight, L::kButtonRows[1]);
    m_layer_down_button = MakeButton("data/editor/ lvl_dwn.png", L::kColumnLeft, L::kButtonRows[2]);
    m_layer_up_button = MakeButton("data/editor/ lvl_up.png", L::kColumnRight, L::kButtonRows[2]);

    m_bonus_kind_button = MakeButton("data/editor/ bonus_btn.png", L::kKindX[0], L::kKindRow);
    m_normal_kind_button = MakeButton("data/editor/ normal_btn.png", L::kKindX[1], L::kKindRow);
    m_special_kind_button = MakeButton("data/editor/ spec_btn.png", L::kKindX[2], L::kKindRow);
    m_kind_highlight = new KC_SPRITE(m_textures.Take("data/editor/ circle.png"));
    const KC_POINT normal = m_normal_kind_button->GetPosition();
    m_kind_highlight->SetPosition(normal.x - 1, normal.y - 1);

    for (int i = 0; i < kSuitCount; ++i)
        m_suit_toggles[static_cast<size_t>(i)] =
            MakeToggle(L::kSuitX0 + static_cast<f32>(i) * L::kSuitStep, L::kSuitRow);

    m_boxes = new KC_GUI_OBJECT(0);
    m_name_box = MakeBox(L::kFields[L::NAME].box);
    m_task1_value_box = MakeBox(L::kFields[L::TASK1].box);
    for (int k = 0; k < kTaskKinds; ++k)
        m_task1_kind_toggles[static_cast<size_t>(k)] =
            MakeToggle(L::kTaskToggleX[k], L::kFields[L::TASK1].toggles);
    m_task2_value_box = MakeBox(L::kFields[L::TASK2].box);
    for (int k = 0; k < kTaskKinds; ++k)
        m_task2_kind_toggles[static_cast<size_t>(k)] =
            MakeToggle(L::kTaskToggleX[k], L::kFields[L::TASK2].toggles);
    m_specials_box = MakeBox(L::kFields[L::SPECIALS].box);
    m_background_box = MakeBox(L::kFields[L::BACKGROUND].box);

    // Time, money and moves beside the task kinds' toggles.
    const char* icons[kTaskKinds] = {"data/editor/ time.png", "data/editor/ money.png",
                                     "data/editor/ walk.png"};
    for (int k = 0; k < kTaskKinds; ++k)
        m_task_icons[static_cast<size_t>(k)] = new KC_SPRITE(m_textures.Take(icons[k]));

    // The palette opens over the board, left of the panel, on a back of its own.
    const f32 palette_x = m_left - 9 * kPaletteCell - 26;
    const f32 palette_y = 40;
    m_palette_back = new KC_SPRITE(m_textures.Take("data/editor/ tooltip-bubble.png"));
    m_palette_back->SetPosition(palette_x + 9 * kPaletteCell / 2 + L::kPaletteInsetX,
                                palette_y + 5 * kPaletteCell / 2 + L::kPaletteInsetY);
    for (int i = 0; i < kPaletteSize; ++i) {
        auto* button = new KC_BUTTON(palette, nullptr, HIT_RECT, kPaletteCell - 2, kPaletteCell - 2);
        button->SetPosition(
            palette_x + L::kPaletteInsetX + kPaletteCell / 2 + static_cast<f32>(i % 9) * kPaletteCell,
            palette_y + L::kPaletteInsetY + kPaletteCell / 2 + static_cast<f32>(i / 9) * kPaletteCell);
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
    box->SetPosition(m_left + L::kBoxX, m_top + y);
    box->m_enabled = 0;  // no field is being edited until one is clicked
    m_boxes->AddChild(box);
    return box;
}

bool EDITOR_PANEL::Contains(f32 x, f32 y) const {
    const KC_POINT c = m_back->GetPosition();
    const bool on_back = x >= c.x - L::kPanelWidth / 2 && x <= c.x + L::kPanelWidth / 2 &&
                         y >= c.y - L::kPanelHeight / 2 && y <= c.y + L::kPanelHeight / 2;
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
    const wchar_t typed = g_input->m_chars[0];
    // A number field that shows 0 holds no number typed yet: the first digit typed replaces it.
    for (KC_GUI_LINEBOX* box : {m_specials_box, m_task1_value_box, m_task2_value_box}) {
        if (box->m_focused != 0 && box->m_enabled != 0 && box->m_text == L"0" && box->m_caret == 1 &&
            typed >= L'0' && typed <= L'9' && !KC_INPUT::IsNavigationKey(g_input->m_last_key))
            box->Clear();
    }
    // A character the full name box refuses is said on the message line, not dropped in silence.
    const bool typing = m_name_box->m_focused != 0 && m_name_box->m_enabled != 0 && typed >= 32 &&
                        g_input->m_last_key != ' ' && !KC_INPUT::IsNavigationKey(g_input->m_last_key);
    const std::size_t length = m_name_box->m_text.size();
    m_boxes->DispatchInput();
    if (typing && m_name_box->m_text.size() == length &&
        (!m_name_box->Fits(typed) || length >= m_name_box->m_max_length))
        m_message = Text("editor_txt_name_full", {std::to_string(length)});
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
        for (f32 y : {L::kFields[L::TASK1].toggles, L::kFields[L::TASK2].toggles})
            icon->DrawAt(m_left + L::kTaskToggleX[k] + L::kTaskIconOffset, m_top + y, 0, 1);
    }
    m_boxes->DrawTree();
    if (m_is_palette_open) {
        m_palette_back->Draw();
        for (KC_BUTTON* button : m_palette) button->m_sprite->DrawLocal();
    }
}

std::string EDITOR_PANEL::Text(const char* key, std::initializer_list<std::string> values) const {
    // A key missing from the table shows as itself, so the gap is seen and named.
    const std::string* found = m_strings.Find(key);
    std::string text = found != nullptr ? *found : key;
    // Filled by hand, not by printf: a text of the table never decides how its values are read.
    std::size_t from = 0;
    for (const std::string& value : values) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

const std::vector<std::string>& EDITOR_PANEL::MessageLines() {
    if (m_wrapped != m_message) WrapMessage();
    return m_message_lines;
}

// Words go on a line while it fits left of the panel; a word wider than a line is cut.
void EDITOR_PANEL::WrapMessage() {
    m_wrapped = m_message;
    m_message_lines.clear();
    if (m_message.empty()) return;
    const auto width = [this](const std::string& text) {
        return m_font != nullptr ? m_font->GetTextWidth(text.c_str()) : static_cast<i32>(text.size());
    };
    const i32 room = static_cast<i32>(m_left - 2 * (kMargin + 4));
    const auto fits = [&](const std::string& text) { return width(text) <= room; };
    std::vector<std::string> lines(1);
    for (std::size_t at = 0; at < m_message.size();) {
        const std::size_t space = m_message.find(' ', at);
        const std::string word =
            m_message.substr(at, space == std::string::npos ? std::string::npos : space - at);
        at = space == std::string::npos ? m_message.size() : space + 1;
        std::string& line = lines.back();
        const std::string longer = line.empty() ? word : line + " " + word;
        if (fits(longer) || line.empty()) {
            line = longer;
        } else {
            lines.push_back(word);
        }
        while (!fits(lines.back()) && lines.back().size() > 1) {
            // A word alone wider than the line: what does not fit goes on the next.
            std::string& wide = lines.back();
            std::size_t keep = wide.size();
            while (keep > 1 && !fits(wide.substr(0, keep))) --keep;
            std::string rest = wide.substr(keep);
            wide.resize(keep);
            lines.push_back(rest);
        }
    }
    if (lines.size() > kMessageLines) {
        lines.resize(kMessageLines);
        std::string& last = lines.back();
        while (!last.empty() && (!fits(last + "...") || last.back() == ',' || last.back() == ' '))
            last.pop_back();
        last += "...";
    }
    m_message_lines = std::move(lines);
}

// The layer and what the last save or load said run along the bottom of the screen on the board,
// left of the panel: drawn before the panel, they are not part of it. A long message wraps upwards.
void EDITOR_PANEL::DrawStatus(i32 layer, i32 max_layer) {
    if (m_font == nullptr) return;
    m_font->m_alignment = ALIGN_TOP_LEFT;
    m_font->m_page->SetColor(0xFFF6E7C1);
    const i32 x = static_cast<i32>(kMargin + 4);
    const i32 y = static_cast<i32>(ScreenHeight() - 36);
    if (m_layer_shown[0] != layer || m_layer_shown[1] != max_layer) {
        m_layer_shown[0] = layer;
        m_layer_shown[1] = max_layer;
        m_layer_line = Text("editor_txt_layer", {std::to_string(layer + 1), std::to_string(max_layer + 1)});
    }
    m_font->DrawText(x, y, m_layer_line.c_str());
    const std::vector<std::string>& lines = MessageLines();
    const i32 step = m_font->m_line_height > 0 ? m_font->m_line_height : kLineGap;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const i32 from_bottom = static_cast<i32>(lines.size() - 1 - i);
        m_font->DrawText(x, y - kLineGap - from_bottom * step, lines[i].c_str());
    }
}
