// The players panel over the title screen: pick, add and delete players, and the name entry.
// The panel reads the players file itself, writes deletions and the chosen player back, and never
// writes over a file it could not read.
#include "shell/game_manager.h"

#include "core/consts.h"
#include "core/player_profile.h"
#include "core/players_file.h"
#include "core/sound_bank.h"
#include "shell/message_box.h"

#include <kov/button.h>
#include <kov/font.h>
#include <kov/input.h>
#include <kov/linebox.h>
#include <kov/localization.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <pugixml.hpp>

using namespace KOV;

namespace {

constexpr size_t kMaxPlayers = PLAYERS_LIMIT;
constexpr f32 kPanelAboveCentre = 18.0f;
constexpr f32 kFirstRowAboveCentre = 146.0f;
constexpr f32 kBoxAboveCentre = 16.0f;
constexpr f32 kDeleteButtonRight = 15.0f;
constexpr f32 kHighlightLeft = 20.0f;
constexpr f32 kNameLeft = 206.0f;
constexpr f32 kNameAbove = 10.0f;
constexpr f32 kBandLeft = 220.0f;
constexpr f32 kBandWidth = 504.0f;
constexpr f32 kAddButtonLeft = 201.0f;
constexpr f32 kHeadingRight = 20.0f;
constexpr f32 kHeadingAbove = 10.0f;
constexpr const char* kRefusedKey = "profiles_dlg_refused";

f32 HalfWidth() {
    return static_cast<f32>(LogicalScreenWidth() / 2);
}
f32 HalfHeight() {
    return static_cast<f32>(LogicalScreenHeight() / 2);
}
f32 FirstRowY() {
    return HalfHeight() - kFirstRowAboveCentre;
}

// Rows stand this far apart: a little more than a delete button's picture.
f32 RowStep() {
    KC_TEXTURE* picture = GetTextureByName("DeleteButton_smoll.png");
    const f32 height = picture != nullptr ? static_cast<f32>(picture->m_height) : 0.0f;
    ReleaseTexture(picture);
    return height * 1.15f - 5.0f;
}

KC_BUTTON* NewCircleButton(const char* picture) {
    return new KC_BUTTON(GetTextureByName(picture), nullptr, HIT_CIRCLE, 0.0f, 0.0f);
}

void DestroyButton(KC_BUTTON*& button) {
    if (button == nullptr) return;
    ReleaseTexture(button->m_sprite->m_texture);
    button->Destroy();
    button = nullptr;
}

void DestroySprite(KC_SPRITE*& sprite) {
    if (sprite == nullptr) return;
    ReleaseTexture(sprite->m_texture);
    sprite->Destroy();
    sprite = nullptr;
}

void MoveY(KC_PLACEMENT* placement, f32 dy) {
    if (placement != nullptr) placement->m_y += dy;
}

void SetFontLook(KC_FONT* font, KC_ALIGNMENT alignment, const KC_COLOR& color) {
    if (font == nullptr) return;
    font->m_alignment = alignment;
    if (font->m_page != nullptr) font->m_page->SetColor(color.Argb());
}

void SetAlignment(KC_FONT* font, KC_ALIGNMENT alignment) {
    if (font != nullptr) font->m_alignment = alignment;
}

std::wstring LocalText(const KC_LOCALIZATION_TABLE* strings, const char* key, const wchar_t* fallback) {
    if (strings == nullptr) return fallback;
    const std::string& text = strings->Get(key);
    return text == "etwas" ? std::wstring(fallback) : pugi::as_wide(text);
}

}  // namespace

// ---- building ---------------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::DestroyPlayersPanel() {
    for (PLAYER_ENTRY& entry : m_player_entries) DestroyButton(entry.m_delete_button);
    m_player_entries.clear();
    DestroyButton(m_add_player_button);
    DestroySprite(m_players_panel);
    DestroySprite(m_player_highlight);
    delete m_player_box;
    m_player_box = nullptr;
}

void MAHJONG_GAME_MANAGER::CreatePlayers() {
    DestroyPlayersPanel();
    m_players_panel = new KC_SPRITE(GetTextureByName("ChangePlayerScreenTitle_back.png"));
    m_players_panel->SetPosition(HalfWidth(), HalfHeight() - kPanelAboveCentre);
    m_player_highlight = new KC_SPRITE(GetTextureByName("ChangePlayerScreenTitle_select.png"));
    m_player_highlight->SetPosition(0.0f, 0.0f);
    m_player_box = new SELECT_PLAYER_MSG_BOX(m_font);
    m_player_box->m_refused_text = LocalText(m_strings, kRefusedKey, L"");

    // The reader keeps at most the five players the panel has rows for, with names it can show.
    pugi::xml_document players;
    ReadPlayersFile(m_players_file, players);
    const std::wstring last = pugi::as_wide(players.child("lastplayer").attribute("lpname").value());
    for (pugi::xml_node player = players.child("player"); player && m_player_entries.size() < kMaxPlayers;
         player = player.next_sibling("player")) {
        m_player_entries.push_back(
            {pugi::as_wide(player.attribute("name").value()), NewCircleButton("DeleteButton_smoll.png")});
    }
    LayOutPlayerRows();  // once, for all rows
    for (size_t row = 0; row < m_player_entries.size(); ++row) {
        if (m_player_entries[row].m_name == last) SelectPlayerRow(row);
    }
    PlaceAddPlayerButton();
    if (m_players_ok_button == nullptr) m_players_ok_button = NewCircleButton("Ok_middle.png");
    const KC_POINT ok = GetMahjongConsts().pos_btn_ok_add_player;
    m_players_ok_button->SetPosition(ok.x, ok.y);
}

void MAHJONG_GAME_MANAGER::AddPlayerRow(const std::wstring& name) {
    m_player_entries.push_back({name, NewCircleButton("DeleteButton_smoll.png")});
    LayOutPlayerRows();
}

// Rows from the first row's place down, each step truncated to a whole pixel; relative to where
// the panel stands now, so a row added while it slides lines up with the others.
void MAHJONG_GAME_MANAGER::LayOutPlayerRows() {
    const KC_POINT del = GetMahjongConsts().pos_del_button_select_player;
    const f32 panel_shift = m_players_panel->GetPosition().y - (HalfHeight() - kPanelAboveCentre);
    const f32 step = RowStep();
    f32 y = FirstRowY();
    for (PLAYER_ENTRY& entry : m_player_entries) {
        entry.m_delete_button->SetPosition(del.x + kDeleteButtonRight, y + del.y + panel_shift);
        y = static_cast<f32>(static_cast<i32>(y + step));
    }
}

void MAHJONG_GAME_MANAGER::PlaceAddPlayerButton() {
    if (m_player_entries.size() >= kMaxPlayers) {
        DestroyButton(m_add_player_button);
        return;
    }
    if (m_add_player_button == nullptr) m_add_player_button = NewCircleButton("PlusButton_smoll.png");
    const f32 panel_shift = m_players_panel->GetPosition().y - (HalfHeight() - kPanelAboveCentre);
    const f32 y = m_player_entries.empty()
                      ? FirstRowY() + panel_shift
                      : m_player_entries.back().m_delete_button->GetPosition().y + RowStep();
    m_add_player_button->SetPosition(HalfWidth() - kAddButtonLeft, y);
}

KOV::i32 MAHJONG_GAME_MANAGER::SelectedPlayerRow() const {
    if (m_player_highlight == nullptr) return -1;
    const f32 y = m_player_highlight->GetPosition().y;
    for (size_t row = 0; row < m_player_entries.size(); ++row) {
        if (m_player_entries[row].m_delete_button->GetPosition().y == y) return static_cast<i32>(row);
    }
    return -1;
}

void MAHJONG_GAME_MANAGER::SelectPlayerRow(size_t row) {
    const f32 y = m_player_entries[row].m_delete_button->GetPosition().y;
    m_player_highlight->SetPosition(HalfWidth() - kHighlightLeft, y);
}

// ---- opening and closing -------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::MovePlayersPanel(f32 dy) {
    MoveY(m_players_panel->m_placement, dy);
    MoveY(m_player_highlight->m_placement, dy);
    if (m_add_player_button != nullptr) MoveY(m_add_player_button->m_placement, dy);
    if (m_players_ok_button != nullptr) MoveY(m_players_ok_button->m_placement, dy);
    for (PLAYER_ENTRY& entry : m_player_entries) MoveY(entry.m_delete_button->m_placement, dy);
}

void MAHJONG_GAME_MANAGER::OpenPlayersPanel() {
    if (m_players_panel == nullptr) return;
    m_screen = SCREEN_PLAYERS;
    SetAlignment(m_font, ALIGN_TOP_LEFT);
    MovePlayersPanel(static_cast<f32>(GetMahjongConsts().hidden_panel_y));
    // The OK button stands at its place on the panel, wherever an earlier call left it.
    const KC_POINT panel = m_players_panel->GetPosition();
    const KC_POINT ok = GetMahjongConsts().pos_ok_button_select_player;
    m_players_ok_button->SetPosition(panel.x + ok.x, panel.y + ok.y);
    m_slide.Start(panel.y, HalfHeight() - kPanelAboveCentre, g_fade_in_out_time);
    m_fade.Start(m_dark_layer, true, g_fade_in_out_time);
}

void MAHJONG_GAME_MANAGER::ClosePlayersPanel() {
    const bool other_player = m_profile == nullptr || m_profile->m_name != m_chosen_player_name;
    if (other_player || m_is_players_changed != 0) {
        m_is_players_changed = 0;
        delete m_profile;
        m_profile = new PLAYER_PROFILE(m_players_file, std::wstring());
        RebuildMenus();
        ApplyPlayerOptions();
        m_is_counting_up = false;
        SetAlignment(m_font, ALIGN_CENTER);
    }
    m_screen = SCREEN_TITLE;
}

void MAHJONG_GAME_MANAGER::UpdatePlayers() {
    if (m_players_panel == nullptr || m_player_box == nullptr) return;
    if (m_slide.m_active != 0) {
        m_slide.Update();
        MovePlayersPanel(m_slide.m_value - m_players_panel->GetPosition().y);
        return;
    }
    if (m_players_panel->GetPosition().y < 0.0f && m_fade.m_active == 0) {
        ClosePlayersPanel();
        return;
    }
    if (m_player_box->m_is_question != 0) {
        if (m_player_box->m_is_name_entry != 0) {
            UpdatePlayerNameEntry();
        } else {
            UpdateDeleteQuestion();
        }
        return;
    }
    UpdatePlayerRows();
}

// ---- deleting ---------------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::UpdateDeleteQuestion() {
    if (m_player_box->Update() != 1) return;
    DeleteSelectedPlayer();
}

void MAHJONG_GAME_MANAGER::DeleteSelectedPlayer() {
    const i32 row = SelectedPlayerRow();
    pugi::xml_document players;
    if (row < 0 || ReadPlayersFile(m_players_file, players) != PLAYERS_FILE_READ) {
        m_player_box->Hide();  // nothing is written over a file that could not be read
        return;
    }
    const size_t index = static_cast<size_t>(row);
    const std::string name = pugi::as_utf8(m_player_entries[index].m_name);
    if (pugi::xml_node player = players.find_child_by_attribute("player", "name", name.c_str())) {
        players.remove_child(player);
    }
    // The profile is read again when the panel closes, whoever is chosen then.
    if (m_profile != nullptr) m_profile->m_name.clear();
    m_is_players_changed = 1;
    DestroyButton(m_player_entries[index].m_delete_button);
    m_player_entries.erase(m_player_entries.begin() + row);
    m_player_box->Hide();
    if (m_player_entries.empty()) {
        PlaceAddPlayerButton();
        WritePlayersDocument(players, m_players_file);
        ShowPlayerNameEntry();
        m_player_box->m_second_button->SetDisabled();  // a player must be made now
        return;
    }
    LayOutPlayerRows();
    PlaceAddPlayerButton();
    const f32 last_y = m_player_entries.back().m_delete_button->GetPosition().y;
    if (m_player_highlight->GetPosition().y > last_y) SelectPlayerRow(m_player_entries.size() - 1);
    WritePlayersDocument(players, m_players_file);
}

// ---- adding -----------------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::ShowPlayerNameEntry() {
    SetAlignment(m_font, ALIGN_CENTER);
    m_player_box->ShowQuestion(m_txt_profiles_dlg_create, HalfWidth(), HalfHeight() - kBoxAboveCentre);
    m_player_box->m_is_name_taken = 0;
    m_player_box->m_is_name_refused = 0;
    m_player_box->m_is_name_entry = 1;
    m_player_box->FocusName();
}

bool MAHJONG_GAME_MANAGER::IsPlayerNameTaken(const std::wstring& name) const {
    pugi::xml_document players;
    if (ReadPlayersFile(m_players_file, players) != PLAYERS_FILE_READ) return false;
    return players.find_child_by_attribute("player", "name", pugi::as_utf8(name).c_str());
}

bool MAHJONG_GAME_MANAGER::AcceptTypedName(const std::wstring& name) {
    SELECT_PLAYER_MSG_BOX& box = *m_player_box;
    // The text box is the one check of the characters; only a taken name is refused here.
    box.m_is_name_refused = 0;
    box.m_is_name_taken = IsPlayerNameTaken(name) ? 1 : 0;
    if (box.m_is_name_taken == 0) return true;
    SOUND_BANK::Play("error.ogg");
    box.FocusName();
    return false;
}

void MAHJONG_GAME_MANAGER::UpdatePlayerNameEntry() {
    SELECT_PLAYER_MSG_BOX& box = *m_player_box;
    m_is_players_changed = 1;
    box.FocusName();
    box.UpdateTextBox();
    const i32 answer = box.Update();
    if (answer == -1) {
        if (!m_player_entries.empty()) {
            box.m_is_name_entry = 0;
            box.ClearName();
        }
        return;
    }
    if (answer != 1) return;
    const std::wstring name = box.TypedName();
    if (name.empty()) return;
    m_chosen_player_name = name;
    if (!AcceptTypedName(name)) return;
    CreatePlayer(name);
    if (!IsPlayerNameTaken(name)) {
        // Not saved (the reason is on stderr): no row shows a player the file does not hold.
        SOUND_BANK::Play("error.ogg");
        box.FocusName();
        return;
    }
    box.Hide();
    box.m_is_name_entry = 0;
    box.ClearName();
    AddPlayerRow(name);
    SelectPlayerRow(m_player_entries.size() - 1);
    PlaceAddPlayerButton();
}

void MAHJONG_GAME_MANAGER::CreatePlayer(std::wstring name) {
    if (m_profile == nullptr) m_profile = new PLAYER_PROFILE();
    m_profile->Reset(name);
    m_profile->Save(m_players_file);
    ApplyPlayerOptions();
}

// ---- the open panel ---------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::UpdatePlayerRows() {
    const bool released = g_input != nullptr && g_input->m_keys[KEY_LBUTTON] == KEY_STATE_RELEASED;
    for (size_t row = 0; row < m_player_entries.size(); ++row) {
        KC_BUTTON& del = *m_player_entries[row].m_delete_button;
        if (del.Update() == KC_RESULT_CLICKED) {
            SOUND_BANK::Play("button_click.ogg");
            SelectPlayerRow(row);
            m_player_box->m_is_name_entry = 0;
            m_player_box->m_is_name_taken = 0;
            m_player_box->ShowQuestion(
                m_txt_profiles_dlg_delete + L"\n" + m_player_entries[row].m_name + L"?", HalfWidth(),
                HalfHeight() - kBoxAboveCentre);
            return;
        }
        const f32 y = del.GetPosition().y;
        // One frame of the button's strip tall, so the bands of neighbouring rows never overlap.
        const f32 band = del.m_sprite->m_texture != nullptr
                             ? static_cast<f32>(del.m_sprite->m_texture->m_width) * 0.2f
                             : 0.0f;
        if (released && IsMouseInRect(HalfWidth() - kBandLeft, y - band / 2.0f, kBandWidth, band)) {
            SelectPlayerRow(row);
        }
    }
    const bool keys = g_input != nullptr && (g_input->m_keys[KEY_RETURN] == KEY_STATE_RELEASED ||
                                             g_input->m_keys[KEY_ESCAPE] == KEY_STATE_RELEASED);
    if (m_players_ok_button->Update() == KC_RESULT_CLICKED || keys) {
        ChoosePlayerAndClose();
        return;
    }
    if (m_add_player_button != nullptr && m_add_player_button->Update() == KC_RESULT_CLICKED) {
        SOUND_BANK::Play("button_click.ogg");
        ShowPlayerNameEntry();
    }
}

void MAHJONG_GAME_MANAGER::ChoosePlayerAndClose() {
    SOUND_BANK::Play("button_click.ogg");
    pugi::xml_document players;
    if (ReadPlayersFile(m_players_file, players) == PLAYERS_FILE_READ) {
        const i32 row = SelectedPlayerRow();
        if (row >= 0) {
            const std::wstring& name = m_player_entries[static_cast<size_t>(row)].m_name;
            if (pugi::xml_attribute last = players.child("lastplayer").attribute("lpname")) {
                last = pugi::as_utf8(name).c_str();
            }
            m_chosen_player_name = name;
        }
        WritePlayersDocument(players, m_players_file);
    }
    m_slide.Start(m_players_panel->GetPosition().y, static_cast<f32>(GetMahjongConsts().hidden_panel_y),
                  g_fade_in_out_time);
    m_fade.Start(m_dark_layer, false, g_fade_in_out_time);
}

// ---- drawing ------------------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::DrawPlayers() {
    if (m_players_panel == nullptr) return;
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    if (m_dark_layer != nullptr) m_dark_layer->Draw();
    m_players_panel->Draw();
    if (SelectedPlayerRow() >= 0) m_player_highlight->Draw();  // no row matched the last player yet
    SetFontLook(m_font, ALIGN_TOP_LEFT, consts.color_black_txt);
    for (const PLAYER_ENTRY& entry : m_player_entries) {
        const KC_POINT at = entry.m_delete_button->GetPosition();
        if (m_font != nullptr) {
            m_font->DrawTextW(static_cast<i32>(HalfWidth() - kNameLeft), static_cast<i32>(at.y - kNameAbove),
                              entry.m_name.c_str());
        }
        entry.m_delete_button->m_sprite->Draw();
    }
    if (m_add_player_button != nullptr) m_add_player_button->m_sprite->Draw();
    m_players_ok_button->m_sprite->Draw();
    if (m_title_font != nullptr && m_title_font->m_page != nullptr) {
        const KC_POINT panel = m_players_panel->GetPosition();
        const KC_POINT heading = consts.pos_title_text_select_player;
        m_title_font->m_page->SetColor(consts.color_WindiwsNameTxtboxName.Argb());
        m_title_font->DrawTextW(static_cast<i32>(panel.x + heading.x + kHeadingRight),
                                static_cast<i32>(panel.y + heading.y - kHeadingAbove),
                                m_txt_profiles_txt_header.c_str());
        m_title_font->m_page->SetColor(consts.title.Argb());
    }
    m_player_box->Draw(m_font, m_txt_profiles_dlg_exist);
    SetAlignment(m_font, ALIGN_CENTER);
}
