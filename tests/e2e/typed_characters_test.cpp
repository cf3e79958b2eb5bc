// Every printable character typed into a text box, through real window events over the generated
// data set: the players' name entry takes each one a name may hold, shows it in its box and keeps
// it in the player's name, and says so for each one it refuses; the level editor's name field
// takes and shows every one.
#include "game_run.h"
#include "gestures.h"
#include "tour.h"
#include "tour_steps.h"

#include "editor_entry.h"

#include "core/board.h"
#include "core/editor_panel.h"
#include "shell/message_box.h"

#include <kov/linebox.h>
#include <kov/screen_record.h>

#include <SDL.h>
#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using tour::Driver;
using Box = MAHJONG_GAME_MANAGER::SELECT_PLAYER_MSG_BOX;

constexpr std::size_t kChunk = 5;           // characters typed before the box is read, well inside its width
constexpr const char* kName = "a-b.c,d'e";  // the name kept, with every punctuation mark a name may hold

bool Refused(char c) {
    return std::wcschr(Box::kRefusedCharacters, static_cast<wchar_t>(c)) != nullptr;
}

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

bool Capital(char c) {
    return c >= 'A' && c <= 'Z';
}
bool Small(char c) {
    return c >= 'a' && c <= 'z';
}

// Printable ASCII but the space (which the space bar never types), cut into typing chunks; no
// chunk holds both capital and small letters, as Shift is held for a whole chunk or not at all.
std::vector<std::string> Chunks(bool (*keep)(char)) {
    std::vector<std::string> chunks(1);
    for (char c = '!'; c <= '~'; ++c) {
        if (!keep(c)) continue;
        const std::string& last = chunks.back();
        const bool mixes = (Capital(c) && std::any_of(last.begin(), last.end(), Small)) ||
                           (Small(c) && std::any_of(last.begin(), last.end(), Capital));
        if (last.size() == kChunk || mixes) chunks.emplace_back();
        chunks.back() += c;
    }
    return chunks;
}

// The chunk typed a character an update, with Shift held down over it for capital letters (typed
// letters follow Shift), then two updates more.
void TypeChunk(const std::string& chunk) {
    tour::DRIVER& d = Driver();
    const bool shift = std::any_of(chunk.begin(), chunk.end(), Capital);
    if (shift) {
        e2e::Push(e2e::KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT));
        d.Step(2);
    }
    d.Type(chunk);
    if (shift) e2e::Push(e2e::KeyEvent(SDL_KEYUP, SDL_SCANCODE_LSHIFT));
    d.Step(2);
}

// The last frame printed `text` whole: a text of exactly these characters with a glyph for each.
bool ShowsWhole(const std::wstring& text) {
    const KOV::KC_SCREEN_RECORD& record = Driver().Record();
    for (std::size_t i = 0; i < record.m_text_count; ++i) {
        const KOV::KC_PLACED_TEXT& t = record.m_texts[i];
        if (text == t.text && t.glyphs == text.size()) return true;
    }
    return false;
}

// ---- the players' name entry ----

Box& NameBox() {
    return *tour::Game().m_player_box;
}

void NameEntry() {
    tour::DRIVER& d = Driver();
    tour::Reach([] { return tour::OnScreen(SCREEN_TITLE); }, "the title screen");
    tour::ClickAt(tour::Game().m_play_button, "Play");  // a player without a name is asked for one
    tour::Reach([] { return tour::Shown(tour::Game().m_player_box); }, "the name entry");
    for (const std::string& chunk : Chunks([](char c) { return !Refused(c); })) {
        SCOPED_TRACE(chunk);
        TypeChunk(chunk);
        EXPECT_EQ(NameBox().TypedName(), Wide(chunk)) << "characters a name may hold left out";
        EXPECT_TRUE(ShowsWhole(Wide(chunk))) << "the name box does not show what it holds";
        EXPECT_EQ(NameBox().m_is_name_refused, 0);
        tour::EraseName();
    }
    for (char c = '!'; c <= '~'; ++c) {
        if (!Refused(c)) continue;
        SCOPED_TRACE(std::string(1, c));
        TypeChunk(std::string("a") + c);
        EXPECT_EQ(NameBox().TypedName(), L"a") << "a refused character was taken";
        EXPECT_NE(NameBox().m_is_name_refused, 0) << "a refused character is dropped without a word";
        EXPECT_TRUE(ShowsWhole(NameBox().m_refused_text)) << "the refusal notice is not shown";
        tour::EraseName();
    }
    TypeChunk(kName);
    d.Key(SDL_SCANCODE_RETURN);
    tour::Reach([] { return !tour::Shown(tour::Game().m_player_box); }, "the name entry to close");
}

// ---- the level editor's name field ----

EDITOR_PANEL& Panel() {
    MAHJONG_BOARD* board = KOV::GetEditorBoard();
    if (board == nullptr || board->m_editor_panel == nullptr) throw tour::ABORT{"the editor has no panel"};
    return *board->m_editor_panel;
}

void EditorNameField() {
    tour::DRIVER& d = Driver();
    d.m_describe = [] { return std::string("the editor"); };
    d.WaitFor(
        [] { return KOV::GetEditorBoard() != nullptr && KOV::GetEditorBoard()->m_editor_panel != nullptr; },
        "the editor's panel");
    d.Step(10);
    KOV::KC_GUI_LINEBOX& box = *Panel().m_name_box;
    d.Click(box.m_placement->m_x, box.m_placement->m_y);
    for (const std::string& chunk : Chunks([](char) { return true; })) {
        SCOPED_TRACE(chunk);
        TypeChunk(chunk);
        EXPECT_EQ(box.m_text, Wide(chunk)) << "typed characters left out";
        EXPECT_TRUE(ShowsWhole(Wide(chunk))) << "the name field does not show what it holds";
        for (std::size_t i = box.m_text.size(); i > 0; --i) d.Key(SDL_SCANCODE_BACKSPACE);
    }
}

}  // namespace

TEST(TypedCharactersTest, TheNameEntryTakesAndShowsEveryCharacterANameMayHoldAndSaysNoToTheRest) {
    KOV_SKIP_WITHOUT_DISPLAY();
    Driver().m_describe = tour::Describe;
    Driver().m_part = "typed";  // where it stopped, if it does, without taking a tour part's name
    Driver().Run(NameEntry);
    const std::string players = e2e::ReadText(e2e::PlayersFile(Driver().AppData()));
    pugi::xml_document file;
    ASSERT_TRUE(file.load_string(players.c_str())) << players;
    EXPECT_TRUE(file.find_child_by_attribute("player", "name", kName)) << players;
}

TEST(TypedCharactersTest, TheLevelEditorsNameFieldTakesAndShowsEveryPrintableCharacter) {
    KOV_SKIP_WITHOUT_DISPLAY();
    Driver().m_part = "typed";
    Driver().Run(EditorNameField, nullptr, tour::PROGRAM::EDITOR);
}
