// The board's level editor: a cursor tile on the half-tile grid anchored at the board's origin,
// painting and erasing by drags, the panel's controls and keys, and level files saved into and
// read back from XML/levels of the working folder.

#include "core/board.h"
#include "core/editor_panel.h"

#include <kov/button.h>
#include <kov/engine.h>
#include <kov/file_system.h>
#include <kov/input.h>
#include <kov/linebox.h>
#include <kov/sprite.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

using namespace KOV;

namespace {

constexpr u32 kKeyNumpadPlus = 0x6B;
constexpr u32 kKeyNumpadMinus = 0x6D;
constexpr std::size_t kMaxLevelName = 64;

// The panel's suit toggles in their order; the board's suit flags go by SUIT.
constexpr SUIT kToggleSuits[EDITOR_PANEL::kSuitCount] = {SUIT_DIGITS, SUIT_DOTS,    SUIT_BAMBOO, SUIT_DRAGONS,
                                                         SUIT_WINDS,  SUIT_FLOWERS, SUIT_SEASONS};
// The panel's task toggles are time, money, moves.
constexpr EXTRA_TASK_KIND kToggleTasks[EDITOR_PANEL::kTaskKinds] = {EXTRA_TASK_TIME, EXTRA_TASK_MONEY,
                                                                    EXTRA_TASK_MOVES};

bool Clicked(KC_BUTTON* button) {
    return button != nullptr && button->Update() == KC_RESULT_CLICKED;
}
bool IsChecked(const KC_TOGGLE_BUTTON* toggle) {
    return toggle->m_state == BUTTON_SELECTED;
}

void SetChecked(KC_TOGGLE_BUTTON* toggle, bool on) {
    toggle->m_state = on ? BUTTON_SELECTED : BUTTON_NORMAL;
    toggle->ShowFrame(on ? BUTTON_SELECTED : BUTTON_NORMAL);
}

std::string BoxText(const KC_GUI_LINEBOX* box) {
    const char* text = box->GetTextNarrow();
    return text != nullptr ? text : "";
}

void SetBoxText(KC_GUI_LINEBOX* box, const std::string& text) {
    box->SetText(std::wstring(text.begin(), text.end()));
}

// The leading decimal integer of a field, or `empty` when the field has no text.
i32 LeadingNumber(const std::string& text, i32 empty) {
    if (text.empty()) return empty;
    return static_cast<i32>(std::strtol(text.c_str(), nullptr, 10));
}

// Unchecks the other two toggles of a task when one of them was clicked.
void UpdateRadioGroup(std::array<KC_TOGGLE_BUTTON*, EDITOR_PANEL::kTaskKinds>& toggles) {
    for (KC_TOGGLE_BUTTON* toggle : toggles) {
        if (toggle->Update() != KC_RESULT_CLICKED) continue;
        for (KC_TOGGLE_BUTTON* other : toggles)
            if (other != toggle) SetChecked(other, false);
    }
}

// Why EditorLevelPath refused a typed name, in the panel's words.
std::string RefusedName(const EDITOR_PANEL& panel, const std::string& why, const std::string& name) {
    if (why == "editor_txt_name_long") return panel.Text(why.c_str(), {std::to_string(kMaxLevelName), name});
    return panel.Text(why.c_str(), {name});
}

void Report(EDITOR_PANEL* panel, const std::string& message) {
    std::fprintf(stderr, "editor: %s\n", message.c_str());
    if (panel == nullptr) return;
    // The panel's line is short: paths there start at the levels folder, as the name box does.
    std::string shown = message;
    const std::string folder = g_file_system != nullptr ? g_file_system->m_resources_path : std::string();
    for (std::size_t at; !folder.empty() && (at = shown.find(folder)) != std::string::npos;)
        shown.erase(at, folder.size());
    panel->m_message = shown;
}

}  // namespace

std::string MAHJONG_BOARD::EditorLevelsFolder() {
    const std::string base = g_file_system != nullptr ? g_file_system->m_resources_path : std::string();
    return base + "XML/levels/";
}

bool MAHJONG_BOARD::EditorLevelPath(const std::string& name, std::string& path, std::string& why) {
    if (name.size() > kMaxLevelName) {
        why = "editor_txt_name_long";
        return false;
    }
    // Letters, digits, "-" and "_" only: no separator, no "..", no absolute path reaches the folder.
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
    if (!plain) {
        why = "editor_txt_name_chars";
        return false;
    }
    path = EditorLevelsFolder() + (name.empty() ? std::string("default") : name) + ".xml";
    return true;
}

void MAHJONG_BOARD::DestroyEditor() {
    EditorReleaseCursor();
    delete m_editor_panel;
    m_editor_panel = nullptr;
}

void MAHJONG_BOARD::UpdateEditor() {
    if (g_input == nullptr) return;
    if (m_editor_panel == nullptr) {
        m_editor_panel =
            new EDITOR_PANEL(m_font, m_face_atlas != nullptr ? m_face_atlas->m_texture : nullptr);
        EditorShowLevel();
    }
    EDITOR_PANEL& panel = *m_editor_panel;
    panel.UpdateFocus();

    const i32 w = g_tile_width / 2;
    const i32 h = g_tile_height / 2;
    const f32 mouse_x = static_cast<f32>(g_input->m_mouse_x);
    const f32 mouse_y = static_cast<f32>(g_input->m_mouse_y);
    const f32 right = m_origin_x + static_cast<f32>(g_layout_columns * g_tile_width);
    const f32 bottom = m_origin_y + static_cast<f32>(g_layout_rows * g_tile_height);
    // A click on the panel or the open palette is not a click on the grid.
    const bool on_grid = mouse_x >= m_origin_x && mouse_x <= right && mouse_y >= m_origin_y &&
                         mouse_y <= bottom && !panel.Contains(mouse_x, mouse_y) && w > 0 && h > 0;
    if (on_grid) {
        // Grid points are whole half tiles from the origin, as level files store them.
        const f32 mx =
            m_origin_x + std::floor((mouse_x - m_origin_x) / static_cast<f32>(w)) * static_cast<f32>(w);
        const f32 my =
            m_origin_y + std::floor((mouse_y - m_origin_y) / static_cast<f32>(h)) * static_cast<f32>(h);
        const i32 layer = EditorPlacementLayer(mx, my);
        EditorMoveCursor(mx, my, layer);
        m_editor_face = panel.m_palette_index;
        if (!panel.m_is_palette_open) {
            EditorPaint(mx, my, layer);
            if (g_input->m_keys[KEY_LBUTTON] == 0 && g_input->m_keys[KEY_RBUTTON] == 0) {
                m_editor_last_x = m_editor_last_y = -1;
                m_editor_drag_layer = -1;
            }
            if (!m_chips.empty()) EditorErase(mx, my, layer);
        }
    } else {
        EditorReleaseCursor();
    }
    EditorControls();
    UpdateEditorPanel();
}

i32 MAHJONG_BOARD::EditorPlacementLayer(f32 mx, f32 my) const {
    const f32 w = static_cast<f32>(g_tile_width / 2);
    const f32 h = static_cast<f32>(g_tile_height / 2);
    for (auto it = m_chips.rbegin(); it != m_chips.rend(); ++it) {
        const CHIP* chip = *it;
        if (chip->m_layer > m_editor_layer) continue;
        if (std::abs(chip->m_x - mx) <= w && std::abs(chip->m_y - my) <= h) return chip->m_layer + 1;
    }
    return 0;
}

void MAHJONG_BOARD::EditorMoveCursor(f32 mx, f32 my, i32 layer) {
    if (m_editor_cursor == nullptr)
        m_editor_cursor = new CHIP(m_editor_blocked_sprite, mx, my, layer, false, false);
    m_editor_cursor->m_x = m_editor_cursor->m_rest_x = mx;
    m_editor_cursor->m_y = m_editor_cursor->m_rest_y = my;
    m_editor_cursor->m_layer = layer;
}

void MAHJONG_BOARD::EditorReleaseCursor() {
    delete m_editor_cursor;
    m_editor_cursor = nullptr;
}

// One step of a drag with `button`: true when the point is new to the drag and has the layer the
// drag began on; the point then becomes the drag's last one.
bool MAHJONG_BOARD::EditorDragStep(u32 button, f32 mx, f32 my, i32 layer) {
    const u8 state = g_input->m_keys[button];
    if (state == KEY_STATE_PRESSED) m_editor_drag_layer = layer;
    if (state == 0) return false;
    if ((mx == m_editor_last_x && my == m_editor_last_y) || m_editor_drag_layer != layer) return false;
    m_editor_last_x = mx;
    m_editor_last_y = my;
    return true;
}

// A drag paints only on the layer it began on: points that would stack higher are skipped.
void MAHJONG_BOARD::EditorPaint(f32 mx, f32 my, i32 layer) {
    if (!EditorDragStep(KEY_LBUTTON, mx, my, layer)) return;
    EditorPlaceChip(layer, m_editor_bonus, m_editor_special, m_editor_face, mx - m_origin_x, my - m_origin_y);
}

// A right drag takes off the tiles of the layer just below the placement layer where it began.
void MAHJONG_BOARD::EditorErase(f32 mx, f32 my, i32 layer) {
    if (!EditorDragStep(KEY_RBUTTON, mx, my, layer)) return;
    const auto found = std::find_if(m_chips.begin(), m_chips.end(), [&](const CHIP* chip) {
        return chip->m_x == mx && chip->m_y == my && chip->m_layer == layer - 1;
    });
    if (found == m_chips.end()) return;
    EditorRemoveChip(*found);
    UpdateFreeChips();
}

void MAHJONG_BOARD::EditorRemoveChip(CHIP* chip) {
    std::erase_if(m_deal_order, [chip](const std::pair<CHIP*, CHIP*>& pair) {
        return pair.first == chip || pair.second == chip;
    });
    const auto at = std::find(m_chips.begin(), m_chips.end(), chip);
    if (at != m_chips.end()) DestroyChipAt(static_cast<std::size_t>(at - m_chips.begin()));
    m_editor_unsaved = true;
}

bool MAHJONG_BOARD::EditorPlaceChip(i32 layer, u8 bonus, u8 special, i32 face, f32 x, f32 y) {
    const f32 w = static_cast<f32>(g_tile_width / 2);
    const f32 h = static_cast<f32>(g_tile_height / 2);
    if (w <= 0 || h <= 0 || face < 0 || face > FACE_TILE_BODY) return false;
    const f32 px = m_origin_x + x;
    const f32 py = m_origin_y + y;
    const f32 right = m_origin_x + static_cast<f32>(g_layout_columns * g_tile_width);
    const f32 bottom = m_origin_y + static_cast<f32>(g_layout_rows * g_tile_height);
    if (!(px > m_origin_x && px < right && py > m_origin_y && py < bottom)) return false;
    if (std::fmod(x, w) != 0 || std::fmod(y, h) != 0) return false;
    // Past these the level reader refuses the file: what the editor saves must load again.
    if (layer < 0 || layer > LEVEL_MAX_LAYER || m_chips.size() >= LEVEL_MAX_TILES) return false;

    auto* chip = new CHIP(m_face_atlas, px, py, layer, bonus != 0, special != 0);
    chip->m_face = face;
    chip->m_is_fixed = face != FACE_TILE_BODY ? 1 : 0;
    m_chips.push_back(chip);
    SortChips(1, true);
    UpdateFreeChips();
    m_editor_layer = std::max(m_editor_layer, layer);
    m_max_layer = std::max(m_max_layer, m_editor_layer);
    m_editor_unsaved = true;
    return true;
}

void MAHJONG_BOARD::EditorSetKind(u8 bonus, u8 special, const KC_BUTTON* button) {
    m_editor_bonus = bonus;
    m_editor_special = special;
    const KC_POINT at = button->GetPosition();
    m_editor_panel->m_kind_highlight->SetPosition(at.x - 1, at.y - 1);
}

void MAHJONG_BOARD::EditorControls() {
    EDITOR_PANEL& panel = *m_editor_panel;
    // Keys typed into a field are text, not commands; Escape always counts.
    const bool keys = !panel.IsEditingText();
    if (Clicked(panel.m_save_button)) EditorSave();
    if (Clicked(panel.m_load_button)) EditorLoad();
    if (Clicked(panel.m_layer_up_button) || (keys && Released(kKeyNumpadPlus)))
        if (m_editor_layer < m_max_layer) ++m_editor_layer;
    if (Clicked(panel.m_layer_down_button) || (keys && Released(kKeyNumpadMinus)))
        if (m_editor_layer > 0) --m_editor_layer;
    if (Clicked(panel.m_bonus_kind_button) || (keys && Released('1')))
        EditorSetKind(1, 0, panel.m_bonus_kind_button);
    if (Clicked(panel.m_normal_kind_button) || (keys && Released('2')))
        EditorSetKind(0, 0, panel.m_normal_kind_button);
    if (Clicked(panel.m_special_kind_button) || (keys && Released('3')))
        EditorSetKind(0, 1, panel.m_special_kind_button);
    if (Clicked(panel.m_clear_button)) {
        if (!m_chips.empty()) m_editor_unsaved = true;
        DestroyChips();
        m_editor_layer = 0;
        m_max_layer = 0;
    }
    if (Released(KEY_ESCAPE)) EditorPressEscape();
    if (!keys) return;
    const f32 w = static_cast<f32>(g_tile_width / 2);
    const f32 h = static_cast<f32>(g_tile_height / 2);
    const std::pair<u32, KC_POINT> moves[] = {
        {KEY_RIGHT, {w, 0}}, {KEY_LEFT, {-w, 0}}, {KEY_UP, {0, -h}}, {KEY_DOWN, {0, h}}};
    for (const auto& [key, delta] : moves) {
        if (!Released(key)) continue;
        MoveAllChips(delta);
        for (CHIP* chip : m_chips) {
            chip->m_rest_x = chip->m_x;
            chip->m_rest_y = chip->m_y;
        }
        if (!m_chips.empty()) m_editor_unsaved = true;
    }
}

// Leaving with unsaved changes takes a second Escape.
void MAHJONG_BOARD::EditorPressEscape() {
    if (m_editor_unsaved && !m_editor_leave_asked) {
        m_editor_leave_asked = true;
        Report(m_editor_panel, m_editor_panel->Text("editor_txt_unsaved"));
        return;
    }
    g_engine->m_running = 0;
}

void MAHJONG_BOARD::UpdateEditorPanel() {
    EDITOR_PANEL& panel = *m_editor_panel;
    for (KC_TOGGLE_BUTTON* toggle : panel.m_suit_toggles) toggle->Update();
    UpdateRadioGroup(panel.m_task1_kind_toggles);
    UpdateRadioGroup(panel.m_task2_kind_toggles);
    for (KC_GUI_LINEBOX* box : {panel.m_name_box, panel.m_task1_value_box, panel.m_task2_value_box,
                                panel.m_background_box, panel.m_specials_box})
        box->Tick();
    if (Clicked(panel.m_palette_button)) panel.m_is_palette_open = !panel.m_is_palette_open;
    if (!panel.m_is_palette_open) return;
    for (int i = 0; i < EDITOR_PANEL::kPaletteSize; ++i) {
        if (!Clicked(panel.m_palette[static_cast<size_t>(i)])) continue;
        panel.m_palette_index = i;
        panel.m_is_palette_open = false;
        break;
    }
    // Each palette button shows its face's cell of the tile-set picture (9 x 6 cells).
    for (int i = 0; i < EDITOR_PANEL::kPaletteSize; ++i) {
        const f32 u = static_cast<f32>(i % 9) / 9.0f;
        const f32 v = static_cast<f32>(i / 9) / 6.0f;
        panel.m_palette[static_cast<size_t>(i)]->m_sprite->SetUV(u, v, u + 1.0f / 9.0f, v + 1.0f / 6.0f);
    }
}

i32 MAHJONG_BOARD::EditorTargetMoves() const {
    return LeadingNumber(BoxText(m_editor_panel->m_task1_value_box), 10);
}

void MAHJONG_BOARD::EditorFillFields() {
    const EDITOR_PANEL& panel = *m_editor_panel;
    LEVEL_EDITOR_FIELDS& f = m_editor_fields;
    f.specials = BoxText(panel.m_specials_box);
    f.background = BoxText(panel.m_background_box);
    for (int i = 0; i < EDITOR_PANEL::kSuitCount; ++i)
        f.suit_toggles[static_cast<size_t>(i)] = IsChecked(panel.m_suit_toggles[static_cast<size_t>(i)]);
    f.task1_value = BoxText(panel.m_task1_value_box);
    f.task2_value = BoxText(panel.m_task2_value_box);
    // The writer takes the kinds as money, time, moves; the panel shows time, money, moves.
    const auto kinds = [](const std::array<KC_TOGGLE_BUTTON*, EDITOR_PANEL::kTaskKinds>& t) {
        return std::array<bool, 3>{IsChecked(t[1]), IsChecked(t[0]), IsChecked(t[2])};
    };
    f.task1_kinds = kinds(panel.m_task1_kind_toggles);
    f.task2_kinds = kinds(panel.m_task2_kind_toggles);
}

bool MAHJONG_BOARD::EditorSave() {
    if (m_editor_panel == nullptr) return false;
    std::string path;
    std::string why;
    const std::string name = BoxText(m_editor_panel->m_name_box);
    if (!EditorLevelPath(name, path, why)) {
        Report(m_editor_panel, RefusedName(*m_editor_panel, why, name));
        return false;
    }
    m_target_moves = EditorTargetMoves();
    EditorFillFields();
    std::error_code error;
    const std::string folder = EditorLevelsFolder();
    if (!std::filesystem::create_directories(folder, error) &&
        !std::filesystem::is_directory(folder, error)) {
        // The game may read its levels from an archive of that name: the editor writes plain files only.
        Report(m_editor_panel, m_editor_panel->Text("editor_txt_not_folder", {folder}));
        return false;
    }
    if (!WriteLevel(path)) {
        Report(m_editor_panel, m_editor_panel->Text("editor_txt_not_saved", {path}));
        return false;
    }
    m_editor_unsaved = false;
    m_editor_leave_asked = false;
    Report(m_editor_panel, m_editor_panel->Text("editor_txt_saved", {path}));
    return true;
}

// Read from the file itself: the repository may hold an older copy of a level saved since.
bool MAHJONG_BOARD::EditorLoad() {
    if (m_editor_panel == nullptr) return false;
    const std::string name = BoxText(m_editor_panel->m_name_box);
    if (name.empty()) {
        Report(m_editor_panel, EditorListLevels());
        return false;
    }
    std::string path;
    std::string why;
    if (!EditorLevelPath(name, path, why)) {
        Report(m_editor_panel, RefusedName(*m_editor_panel, why, name));
        return false;
    }
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        Report(m_editor_panel, m_editor_panel->Text("editor_txt_no_level", {path}));
        return false;
    }
    m_target_moves = EditorTargetMoves();
    // A file far larger than any level is not read.
    const bool too_large = std::filesystem::file_size(path, error) > LEVEL_MAX_FILE_BYTES && !error;
    pugi::xml_document doc;
    if (too_large || !doc.load_file(path.c_str()) || !ReadLevelFrom(doc, name + ".xml")) {
        Report(m_editor_panel, m_editor_panel->Text("editor_txt_unreadable", {path}));
        return false;
    }
    if (m_hud != nullptr) m_hud->CreateSlotButtons();
    EditorShowLevel();
    m_editor_unsaved = false;
    m_editor_leave_asked = false;
    Report(m_editor_panel, m_editor_panel->Text("editor_txt_loaded", {path}));
    return true;
}

// The levels that Load can open, campaign levels summed up: the names to type into the name box.
std::string MAHJONG_BOARD::EditorListLevels() const {
    std::vector<std::string> own;
    int campaign = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(EditorLevelsFolder(), error)) {
        const std::filesystem::path& file = entry.path();
        if (file.extension() != ".xml") continue;
        const std::string stem = file.stem().string();
        int pack = 0, level = 0, used = 0;
        const bool is_campaign = std::sscanf(stem.c_str(), "pk%dlv%d%n", &pack, &level, &used) == 2 &&
                                 used == static_cast<int>(stem.size());
        if (is_campaign) {
            ++campaign;
        } else {
            own.push_back(stem);
        }
    }
    std::sort(own.begin(), own.end());
    const EDITOR_PANEL& panel = *m_editor_panel;
    std::string names;
    for (std::size_t i = 0; i < own.size(); ++i) {
        if (i == 6) {
            names = panel.Text("editor_txt_levels_more", {names, std::to_string(own.size() - i)});
            break;
        }
        names += (i == 0 ? "" : ", ") + own[i];
    }
    std::string text =
        own.empty() ? panel.Text("editor_txt_no_levels") : panel.Text("editor_txt_levels", {names});
    if (campaign > 0) text = panel.Text("editor_txt_levels_campaign", {text});
    return text;
}

// The panel's fields after a load, so that saving again keeps the level's suits and tasks.
void MAHJONG_BOARD::EditorShowLevel() {
    EDITOR_PANEL& panel = *m_editor_panel;
    for (int i = 0; i < EDITOR_PANEL::kSuitCount; ++i)
        SetChecked(panel.m_suit_toggles[static_cast<size_t>(i)], *SuitFlag(kToggleSuits[i]) != 0);
    SetBoxText(panel.m_specials_box, std::to_string(m_specials_total));
    const auto show_task = [](KC_GUI_LINEBOX* box,
                              std::array<KC_TOGGLE_BUTTON*, EDITOR_PANEL::kTaskKinds>& toggles,
                              EXTRA_TASK_KIND kind, i32 value) {
        for (int k = 0; k < EDITOR_PANEL::kTaskKinds; ++k)
            SetChecked(toggles[static_cast<size_t>(k)], kToggleTasks[k] == kind);
        if (kind == EXTRA_TASK_NONE) {
            box->Clear();
            return;
        }
        char text[32];
        // A time task is written minutes.seconds.
        if (kind == EXTRA_TASK_TIME)
            std::snprintf(text, sizeof text, "%d.%02d", value / 60, value % 60);
        else
            std::snprintf(text, sizeof text, "%d", value);
        SetBoxText(box, text);
    };
    show_task(panel.m_task1_value_box, panel.m_task1_kind_toggles, m_task1_kind, m_task1_value);
    show_task(panel.m_task2_value_box, panel.m_task2_kind_toggles, m_task2_kind, m_task2_value);
    m_editor_layer = m_max_layer;
}

// Whether a tile of the layer above covers part of the chip: its mark would then lie over that tile.
bool MAHJONG_BOARD::EditorIsCovered(const CHIP& chip) const {
    const f32 w = static_cast<f32>(g_tile_width);
    const f32 h = static_cast<f32>(g_tile_height);
    return std::any_of(m_chips.begin(), m_chips.end(), [&](const CHIP* other) {
        return other->m_layer == chip.m_layer + 1 && std::abs(other->m_x - chip.m_x) < w &&
               std::abs(other->m_y - chip.m_y) < h;
    });
}

void MAHJONG_BOARD::DrawEditor() {
    // Tiles without a fixed face show whether they are free; marks go on the tiles in sight only.
    for (const CHIP* chip : m_chips) {
        if (chip->m_is_fixed != 0 || EditorIsCovered(*chip)) continue;
        KC_SPRITE* mark = chip->m_is_free != 0 ? m_editor_free_sprite : m_editor_blocked_sprite;
        if (mark == nullptr) continue;
        mark->DrawAt(chip->m_x + static_cast<f32>(chip->m_layer * g_layer_offset_x),
                     chip->m_y - static_cast<f32>(chip->m_layer * g_layer_offset_y), 0, 1);
    }
    if (m_editor_cursor != nullptr && m_editor_blocked_sprite != nullptr) {
        const CHIP& c = *m_editor_cursor;
        m_editor_blocked_sprite->DrawAt(c.m_x + static_cast<f32>(c.m_layer * g_layer_offset_x),
                                        c.m_y - static_cast<f32>(c.m_layer * g_layer_offset_y), 0, 1);
    }
    if (m_editor_panel != nullptr) m_editor_panel->Draw(m_editor_layer, m_max_layer);
}
