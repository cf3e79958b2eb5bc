// The program's --editor switch in-process: the real window and OpenGL under Xvfb, the generated
// data set, input as SDL events in window pixels. Tiles are placed by clicks, the tasks and the name
// typed into the panel, the level saved, cleared and loaded back; then the game reads it by name,
// deals it and its free pairs are clicked pair by pair to the end. The level tool checks the file.
#include "editor_entry.h"
#include "game_run.h"
#include "gestures.h"

#include "core/archive_password.h"
#include "core/board.h"
#include "core/chip.h"
#include "core/editor_panel.h"

#include <kov/button.h>
#include <kov/callback.h>
#include <kov/engine.h>
#include <kov/file_system.h>
#include <kov/font.h>
#include <kov/linebox.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/sprite.h>
#include <kov/window.h>
#include <kov_platform/gl_device.h>
#include <kov_platform/sdl_window.h>

#include <SDL.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <sys/wait.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kLevelName = "edtest";  // letters only: typed without Shift
constexpr int kFrameLimit = 8000;             // updates
constexpr int kSettleFrames = 6;

// The run's own folder: the program reads a Resources folder there, whose levels folder the
// editor saves into.
fs::path s_start;
fs::path Saved() {
    return s_start / "Resources" / "XML" / "levels" / (std::string(kLevelName) + ".xml");
}

// What the run saw, for the test to judge after the program ended.
struct EDIT_RUN {
    KOV::KC_CALLBACK* update = nullptr;
    KOV::KC_CALLBACK* draw = nullptr;
    bool read_back = false;  // the next frame is read back into editor_pixels
    int frames = 0;
    int wait = 0;
    e2e::GESTURE gesture;
    std::vector<std::function<bool()>> script;  // each action: true when done, false to retry
    std::size_t next = 0;
    std::vector<std::string> default_pictures;  // panel and board pictures left at the default texture
    std::size_t placed = 0, cleared = 0, loaded = 0;
    bool saved = false, read_by_name = false;
    int pairs_removed = -1;
    std::string message_after_save;
    std::size_t dealt_pairs = 0;  // the length of the deal's clearing order
    CHIP* second = nullptr;       // the other tile of the pair whose first tile was clicked
    std::vector<KOV::u32> editor_pixels;
    std::string title, expected_title;  // the window's, and the game's title as the editor's
    std::wstring specials_start, specials_typed;  // the special-tiles field, and after typing 3
};
EDIT_RUN s_run;

void ClickAt(float x, float y) {
    s_run.gesture.Click(x, y);
}

MAHJONG_BOARD& Board() {
    return *KOV::GetEditorBoard();
}
EDITOR_PANEL& Panel() {
    return *Board().m_editor_panel;
}

// Script actions.
std::function<bool()> Click(std::function<KOV::KC_POINT()> where) {
    return [where] {
        const KOV::KC_POINT at = where();
        ClickAt(at.x, at.y);
        return true;
    };
}
std::function<bool()> ClickButton(KOV::KC_BUTTON* EDITOR_PANEL::*button) {
    return Click([button] { return (Panel().*button)->GetPosition(); });
}
std::function<bool()> ClickToggle(
    std::array<KOV::KC_TOGGLE_BUTTON*, EDITOR_PANEL::kTaskKinds> EDITOR_PANEL::*group, int index) {
    return Click([group, index] {
        const KOV::KC_TOGGLE_BUTTON* toggle = (Panel().*group)[static_cast<std::size_t>(index)];
        return KOV::KC_POINT{toggle->m_placement->m_x, toggle->m_placement->m_y};
    });
}
// Clicks the box, types the text a character an update as a person types, then Return.
void TypeInto(KOV::KC_GUI_LINEBOX* EDITOR_PANEL::*box, const std::string& text) {
    s_run.script.push_back(Click([box] {
        const KOV::KC_PLACEMENT* at = (Panel().*box)->m_placement;
        return KOV::KC_POINT{at->m_x, at->m_y};
    }));
    for (char c : text) {
        s_run.script.push_back([c] {
            e2e::Push(e2e::TextEvent(c));
            return true;
        });
    }
    s_run.script.push_back([] {
        s_run.gesture.Press(SDL_SCANCODE_RETURN);
        return true;
    });
}

// The board's and the panel's pictures: none may be the renderer's default texture.
void CheckPictures() {
    const KOV::KC_TEXTURE* fallback = ::g_render->GetDefaultTexture();
    EDITOR_PANEL& p = Panel();
    const std::pair<const char*, const KOV::KC_SPRITE*> sprites[] = {
        {"free-chip", Board().m_editor_free_sprite},
        {"empty-chip", Board().m_editor_blocked_sprite},
        {"editMenuBack", p.m_back},
        {"save", p.m_save_button->m_sprite},
        {"load", p.m_load_button->m_sprite},
        {"clear", p.m_clear_button->m_sprite},
        {"layer up", p.m_layer_up_button->m_sprite},
        {"layer down", p.m_layer_down_button->m_sprite},
        {"BTN_4", p.m_palette_button->m_sprite},
        {"bonus kind", p.m_bonus_kind_button->m_sprite},
        {"special kind", p.m_special_kind_button->m_sprite},
        {"normal kind", p.m_normal_kind_button->m_sprite},
        {"circle", p.m_kind_highlight},
        {"checkbox", p.m_suit_toggles[0]->m_sprite},
        {"textbox", p.m_name_box->m_background},
        {"time", p.m_task_icons[0]},
        {"money", p.m_task_icons[1]},
        {"walk", p.m_task_icons[2]},
        {"tooltip-bubble", p.m_palette_back},
    };
    for (const auto& [name, sprite] : sprites)
        if (sprite == nullptr || sprite->m_texture == nullptr || sprite->m_texture == fallback)
            s_run.default_pictures.push_back(name);
}

// Eight tiles in two rows of four, on layer 0, by clicks on the grid.
void PlaceTiles() {
    for (int k = 0; k < 8; ++k) {
        s_run.script.push_back(Click([k] {
            const float w = static_cast<float>(g_tile_width / 2), h = static_cast<float>(g_tile_height / 2);
            return KOV::KC_POINT{Board().m_origin_x + static_cast<float>(4 + 2 * (k % 4)) * w + 1,
                                 Board().m_origin_y + static_cast<float>(4 + 2 * (k / 4)) * h + 1};
        }));
    }
    s_run.script.push_back([] {
        s_run.placed = Board().m_chips.size();
        return true;
    });
}

// The game's road to a level: the file by its name alone in the mounted levels folder, then dealt.
bool ReadByNameAndStart() {
    KOV::g_repository->Load("XML/levels", GetArchivePassword().c_str());
    s_run.read_by_name = Board().LoadLevel(std::string(kLevelName) + ".xml") && Board().m_chips.size() == 8;
    Board().StartLevel(0, 1);
    s_run.dealt_pairs = Board().m_deal_order.size();
    return true;
}

void ClickTile(const CHIP& chip) {
    ClickAt(chip.m_x + static_cast<float>(chip.m_layer * g_layer_offset_x),
            chip.m_y - static_cast<float>(chip.m_layer * g_layer_offset_y));
}

void BuildScript() {
    auto& s = s_run.script;
    s.push_back([] {
        if (KOV::GetEditorBoard() == nullptr || Board().m_editor_panel == nullptr) return false;
        CheckPictures();
        const auto* window = dynamic_cast<const KOV::KC_SDL_WINDOW*>(KOV::g_window->GetBackend());
        s_run.title = window != nullptr ? SDL_GetWindowTitle(window->GetSdlWindow()) : "";
        s_run.expected_title = Panel().Text("editor_txt_window", {Panel().Text("windowname_windows_premium")});
        s_run.specials_start = Panel().m_specials_box->m_text;
        return true;
    });
    TypeInto(&EDITOR_PANEL::m_specials_box, "3");
    s.push_back([] {
        s_run.specials_typed = Panel().m_specials_box->m_text;
        return true;
    });
    // Emptied again: the level keeps every tile marked special, as a 0 does.
    s.push_back(Click([] {
        const KOV::KC_PLACEMENT* at = Panel().m_specials_box->m_placement;
        return KOV::KC_POINT{at->m_x, at->m_y};
    }));
    s.push_back([] {
        s_run.gesture.Press(SDL_SCANCODE_BACKSPACE);
        return true;
    });
    s.push_back([] {
        s_run.gesture.Press(SDL_SCANCODE_RETURN);
        return true;
    });
    PlaceTiles();
    s.push_back(ClickToggle(&EDITOR_PANEL::m_task1_kind_toggles, 2));  // moves
    TypeInto(&EDITOR_PANEL::m_task1_value_box, "4");
    s.push_back(ClickToggle(&EDITOR_PANEL::m_task2_kind_toggles, 0));  // time
    TypeInto(&EDITOR_PANEL::m_task2_value_box, "1.00");
    TypeInto(&EDITOR_PANEL::m_name_box, kLevelName);
    s.push_back(ClickButton(&EDITOR_PANEL::m_save_button));
    s.push_back([] {
        s_run.saved = fs::is_regular_file(Saved());
        s_run.message_after_save = Panel().m_message;
        return true;
    });
    s.push_back(ClickButton(&EDITOR_PANEL::m_clear_button));
    s.push_back([] {
        s_run.cleared = Board().m_chips.size();
        return true;
    });
    s.push_back(ClickButton(&EDITOR_PANEL::m_load_button));
    s.push_back([] {
        s_run.loaded = Board().m_chips.size();
        s_run.read_back = true;
        return true;
    });
    s.push_back([] { return !s_run.read_back; });
    s.push_back(&ReadByNameAndStart);
    // The board drops in as the play screen lets it.
    s.push_back([] {
        Board().UpdateDropIn();
        return !Board().m_drop_in.m_running;
    });
    // Free matching pairs clicked as a player finds them, one tile a gesture, until none is left.
    s.push_back([] {
        std::vector<CHIP*>& chips = Board().m_chips;
        if (chips.empty()) return true;
        if (s_run.second != nullptr && std::find(chips.begin(), chips.end(), s_run.second) != chips.end() &&
            s_run.second->IsFreeAndPresent()) {
            ClickTile(*s_run.second);
            s_run.second = nullptr;
            return false;
        }
        s_run.second = nullptr;
        for (CHIP* a : chips)
            for (CHIP* b : chips)
                if (s_run.second == nullptr && a != b && a->IsFreeAndPresent() && b->IsFreeAndPresent() &&
                    a->Matches(*b)) {
                    ClickTile(*a);
                    s_run.second = b;
                }
        return false;
    });
    s.push_back([] {
        s_run.pairs_removed = Board().m_pairs_removed;
        return Board().m_chips.empty();
    });
}

// The script runs in the updates, before the editor's own: an event pushed here is pumped at the
// end of this update and seen by the next, so every gesture step lands in an update of its own.
KOV::i32 UpdateAndDrive(uintptr_t) {
    ++s_run.frames;
    const bool done = s_run.next >= s_run.script.size();
    if (done || s_run.frames >= kFrameLimit) {
        e2e::Push(e2e::QuitEvent());
    } else if (s_run.gesture.Busy()) {
        s_run.gesture.Advance();
        if (!s_run.gesture.Busy()) s_run.wait = kSettleFrames;
    } else if (s_run.wait > 0) {
        --s_run.wait;
    } else {
        if (s_run.script[s_run.next]()) ++s_run.next;
        s_run.wait = s_run.gesture.Busy() ? 0 : 1;
    }
    KOV::i32 result = 0;
    KOV::FireSlot(s_run.update, &result);
    return result;
}

KOV::i32 DrawAndLook(uintptr_t) {
    KOV::i32 result = 0;
    KOV::FireSlot(s_run.draw, &result);
    if (!s_run.read_back) return result;
    ::g_render->Flush();
    if (auto* gl = dynamic_cast<KOV::KC_GL_DEVICE*>(::g_render->GetDevice()))
        s_run.editor_pixels = gl->ReadPixels(0, 0, 1024, 768);
    s_run.read_back = false;
    return result;
}

KOV::i32 WrapTheSlots(uintptr_t) {
    s_run.update = KOV::g_on_update;
    s_run.draw = KOV::g_on_draw;
    KOV::g_on_update = KOV::NewCallback(&UpdateAndDrive);
    KOV::g_on_draw = KOV::NewCallback(&DrawAndLook);
    return 0;
}

// What the name box and the message line showed along the fields' script.
struct FIELDS_SEEN {
    std::wstring opened;       // the name box as the editor opened with a level
    std::wstring after_edit;   // after one Backspace and a typed "x"
    std::wstring when_full;    // after many more letters than fit
    std::string full_message;  // the message line then
    std::string full_expected;
    std::vector<std::string> wrapped;  // a long message as the board shows it
    float wrap_room = 0;               // the width the message line has left of the panel
    std::vector<int> wrapped_widths;
};
FIELDS_SEEN s_seen;

void PressKey(SDL_Scancode key) {
    s_run.script.push_back([key] {
        s_run.gesture.Press(key);
        return true;
    });
}

void TypeText(const std::string& text) {
    for (char c : text)
        s_run.script.push_back([c] {
            e2e::Push(e2e::TextEvent(c));
            return true;
        });
}

// The editor opened with a campaign level: its name is edited from its end, a name that no longer
// fits says so, and a message longer than the board's line wraps left of the panel.
void BuildFieldsScript() {
    auto& s = s_run.script;
    s.push_back([] {
        if (KOV::GetEditorBoard() == nullptr || Board().m_editor_panel == nullptr) return false;
        s_seen.opened = Panel().m_name_box->m_text;
        return !s_seen.opened.empty();
    });
    s.push_back(Click([] {
        const KOV::KC_PLACEMENT* at = Panel().m_name_box->m_placement;
        return KOV::KC_POINT{at->m_x, at->m_y};
    }));
    PressKey(SDL_SCANCODE_BACKSPACE);
    TypeText("x");
    s.push_back([] {
        s_seen.after_edit = Panel().m_name_box->m_text;
        return true;
    });
    TypeText(std::string(40, 'a'));
    s.push_back([] {
        s_seen.when_full = Panel().m_name_box->m_text;
        s_seen.full_message = Panel().m_message;
        s_seen.full_expected =
            Panel().Text("editor_txt_name_full", {std::to_string(s_seen.when_full.size())});
        return true;
    });
    PressKey(SDL_SCANCODE_RETURN);
    s.push_back([] {
        std::string names;
        for (int i = 0; i < 60; ++i)
            names += (i == 0 ? "" : ", ") + std::string("a_rather_long_level_name_") + std::to_string(i);
        Panel().m_message = Panel().Text("editor_txt_levels", {names});
        return true;
    });
    s.push_back([] {
        EDITOR_PANEL& p = Panel();
        s_seen.wrapped = p.MessageLines();
        s_seen.wrap_room = p.m_left;
        for (const std::string& line : s_seen.wrapped)
            s_seen.wrapped_widths.push_back(p.m_font->GetTextWidth(line.c_str()));
        return true;
    });
}

// Pixels of the panel's column that are not the black clear colour.
std::size_t LitPanelPixels(const std::vector<KOV::u32>& pixels) {
    std::size_t lit = 0;
    for (int y = 20; y < 740; ++y)
        for (int x = 790; x < 1000; ++x)
            lit += (pixels[static_cast<std::size_t>(y * 1024 + x)] & 0x00FFFFFFu) != 0 ? 1u : 0u;
    return lit;
}

// The editor started on the campaign's first level, in `folder`'s own data, under the script.
e2e::GAME_RUN EditorOnTheFirstLevel(const kov_test::TEMP_FOLDER& folder) {
    e2e::GAME_RUN run;
    run.app_data = folder / "appdata";
    run.start = folder.Path();
    run.editor = true;
    run.editor_level = "pk1lv1.xml";
    run.on_loop_start = &WrapTheSlots;
    return run;
}

}  // namespace

TEST(EditorSwitchTest, PlacedTilesAreSavedLoadedBackReadByTheGameAndPlayedToTheEnd) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    }
    const kov_test::TEMP_FOLDER folder("editor");
    s_start = folder.Path();
    e2e::MakeResources(s_start);
    s_run = EDIT_RUN{};
    BuildScript();
    e2e::GAME_RUN run;
    run.app_data = folder / "appdata";
    run.start = s_start;
    run.editor = true;
    run.on_loop_start = &WrapTheSlots;
    EXPECT_EQ(e2e::RunGame(run), 0);
    ASSERT_EQ(s_run.next, s_run.script.size())
        << "the script stopped at action " << s_run.next << " after " << s_run.frames << " frames, "
        << s_run.pairs_removed << " pairs removed";
    EXPECT_TRUE(s_run.default_pictures.empty()) << "pictures left at the default texture: " << [] {
        std::string names;
        for (const std::string& n : s_run.default_pictures) names += n + " ";
        return names;
    }();
    EXPECT_EQ(s_run.title, s_run.expected_title) << "the window's title";
    EXPECT_EQ(s_run.expected_title.find("editor_txt"), std::string::npos) << s_run.expected_title;
    EXPECT_NE(s_run.expected_title.find("Mahjong"), std::string::npos) << s_run.expected_title;
    EXPECT_EQ(s_run.specials_start, L"0");
    EXPECT_EQ(s_run.specials_typed, L"3") << "a digit typed replaces the lone 0";
    EXPECT_EQ(s_run.placed, 8u);
    EXPECT_TRUE(s_run.saved) << s_run.message_after_save;
    EXPECT_EQ(s_run.cleared, 0u);
    EXPECT_EQ(s_run.loaded, 8u);
    ASSERT_EQ(s_run.editor_pixels.size(), 1024u * 768u);
    EXPECT_GT(LitPanelPixels(s_run.editor_pixels), 100000u) << "the panel is drawn";
    EXPECT_TRUE(s_run.read_by_name);
    EXPECT_EQ(s_run.dealt_pairs, 4u);
    EXPECT_EQ(s_run.pairs_removed, 4) << "the level was played to its end, pair by pair";

    // The saved file as written: the two tasks typed, and the level tool passes it.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(Saved().c_str()));
    EXPECT_STREQ(doc.child("extratask1").attribute("type").value(), "moves");
    EXPECT_STREQ(doc.child("extratask1").attribute("val").value(), "4");
    EXPECT_STREQ(doc.child("extratask2").attribute("type").value(), "time");
    EXPECT_STREQ(doc.child("extratask2").attribute("val").value(), "1.00");
    const fs::path log = folder / "check.txt";
    const std::string cmd = std::string(KOV_TEST_BINARY_DIR "/tools/leveltool/leveltool check ") +
                            Saved().string() + " >" + log.string();
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << e2e::ReadText(log);
}

TEST(EditorSwitchTest, AnOpenedLevelsNameIsEditedFromItsEndAndAFullNameOrLongMessageStaysInSight) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    }
    const kov_test::TEMP_FOLDER folder("editor-fields");
    e2e::MakeResources(folder.Path());
    s_run = EDIT_RUN{};
    s_seen = FIELDS_SEEN{};
    BuildFieldsScript();
    e2e::GAME_RUN run = EditorOnTheFirstLevel(folder);
    EXPECT_EQ(e2e::RunGame(run), 0);
    ASSERT_EQ(s_run.next, s_run.script.size()) << "the script stopped at action " << s_run.next;
    EXPECT_EQ(s_seen.opened, L"pk1lv1");
    EXPECT_EQ(s_seen.after_edit, L"pk1lvx") << "Backspace and typing go on from the end of the shown name";

    ASSERT_GT(s_seen.when_full.size(), s_seen.after_edit.size());
    EXPECT_LT(s_seen.when_full.size(), s_seen.after_edit.size() + 40) << "the box took every letter";
    EXPECT_EQ(s_seen.when_full.substr(0, 6), L"pk1lvx");
    EXPECT_EQ(s_seen.full_message, s_seen.full_expected)
        << "a name cut by the full box is said on the message line";
    EXPECT_EQ(s_seen.full_expected.find("editor_txt"), std::string::npos)
        << "the text is the strings table's";

    // Each line of the message ends left of the panel; what does not fit in the lines ends in "...".
    ASSERT_GE(s_seen.wrapped.size(), 2u);
    EXPECT_LE(s_seen.wrapped.size(), 4u);
    for (std::size_t i = 0; i < s_seen.wrapped.size(); ++i) {
        SCOPED_TRACE(s_seen.wrapped[i]);
        EXPECT_LE(12.0f + static_cast<float>(s_seen.wrapped_widths[i]), s_seen.wrap_room);
    }
    EXPECT_TRUE(s_seen.wrapped.back().ends_with("...")) << s_seen.wrapped.back();
}

// A level the game refuses to play for its shape (an odd count, two tiles on one spot) still opens
// in the editor, as it stands, to be mended.
TEST(EditorSwitchTest, ALevelTheGameRefusesForItsShapeOpensAsItStands) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    }
    const kov_test::TEMP_FOLDER folder("editor-shape");
    e2e::MakeResources(folder.Path());
    std::ofstream(folder / "Resources" / "XML" / "levels" / "pk1lv1.xml", std::ios::trunc)
        << "<tiles><tile posx=\"4\" posy=\"4\"/><tile posx=\"5\" posy=\"5\"/><tile posx=\"10\" "
           "posy=\"4\"/></tiles>";
    s_run = EDIT_RUN{};
    s_run.script.push_back([] {
        if (KOV::GetEditorBoard() == nullptr || Board().m_editor_panel == nullptr) return false;
        s_run.loaded = Board().m_chips.size();
        return true;
    });
    e2e::GAME_RUN run = EditorOnTheFirstLevel(folder);
    std::string errors;
    run.errors = &errors;
    EXPECT_EQ(e2e::RunGame(run), 0);
    ASSERT_EQ(s_run.next, s_run.script.size()) << "the editor's board never came";
    EXPECT_EQ(s_run.loaded, 3u) << errors;
    EXPECT_EQ(errors.find("pk1lv1.xml"), std::string::npos) << errors;
}
