// The screen tour of the level editor, run as --editor starts it: every state a level maker meets
// (the empty board, tiles placed by clicks, each kind button and toggle, the face palette, the task
// fields, save, clear, the level list, load and the way out), each checked for what it placed.
#include "tour.h"
#include "tour_steps.h"

#include "editor_entry.h"

#include "core/board.h"
#include "core/chip.h"
#include "core/editor_layout.h"
#include "core/editor_panel.h"

#include <kov/button.h>
#include <kov/linebox.h>
#include <kov/sprite.h>

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using tour::Driver;
using tour::STATE;

constexpr const char* kLevelName = "tourlevel";  // letters only: typed without Shift

// In the run's own Resources, never the build's.
std::filesystem::path SavedLevel() {
    return Driver().Start() / "Resources" / "XML" / "levels" / (std::string(kLevelName) + ".xml");
}

MAHJONG_BOARD& Board() {
    MAHJONG_BOARD* board = KOV::GetEditorBoard();
    if (board == nullptr) throw tour::ABORT{"the editor has no board"};
    return *board;
}

EDITOR_PANEL& Panel() {
    if (Board().m_editor_panel == nullptr) throw tour::ABORT{"the editor has no panel"};
    return *Board().m_editor_panel;
}

std::string Describe() {
    MAHJONG_BOARD* board = KOV::GetEditorBoard();
    if (board == nullptr || board->m_editor_panel == nullptr) return "no editor board";
    char text[200];
    std::snprintf(text, sizeof text, "%zu tiles, layer %d of %d, message \"%s\"", board->m_chips.size(),
                  board->m_editor_layer, board->m_max_layer, board->m_editor_panel->m_message.c_str());
    return text;
}

// The panel with its five line boxes, which are controls the record does not list as buttons.
STATE OnEditorPanel(const std::string& name) {
    EDITOR_PANEL& p = Panel();
    STATE state{name, p.m_back, {}};
    for (const KOV::KC_GUI_LINEBOX* box :
         {p.m_name_box, p.m_task1_value_box, p.m_task2_value_box, p.m_specials_box, p.m_background_box})
        state.more_controls.push_back(box->m_background);
    return state;
}

void ClickButton(KOV::KC_BUTTON* EDITOR_PANEL::*button, const char* what) {
    tour::ClickAt(Panel().*button, what);
    Driver().Step(4);
}

void ClickToggle(const KOV::KC_TOGGLE_BUTTON* toggle) {
    Driver().Click(toggle->m_placement->m_x, toggle->m_placement->m_y);
    Driver().Step(4);
}

// A click into the box, the text typed a character an update, then Return.
void TypeInto(KOV::KC_GUI_LINEBOX* EDITOR_PANEL::*box, const std::string& text) {
    const KOV::KC_PLACEMENT* at = (Panel().*box)->m_placement;
    Driver().Click(at->m_x, at->m_y);
    Driver().Type(text);
    Driver().Key(SDL_SCANCODE_RETURN);
}

// A click on the grid point `column` half tiles right and `row` half tiles down of the origin.
void ClickGrid(int column, int row) {
    const float w = static_cast<float>(g_tile_width / 2), h = static_cast<float>(g_tile_height / 2);
    Driver().Click(Board().m_origin_x + static_cast<float>(column) * w + 1,
                   Board().m_origin_y + static_cast<float>(row) * h + 1);
    Driver().Step(2);
}

// Two rows of four tiles, a third tile stacked over the first row's middle.
void PlaceTiles() {
    for (int k = 0; k < 8; ++k) ClickGrid(4 + 2 * (k % 4), 4 + 2 * (k / 4));
    ClickGrid(7, 4);
    if (Board().m_chips.size() != 9) throw tour::ABORT{"nine clicks placed " + Describe()};
    if (Board().m_max_layer != 1) throw tour::ABORT{"the ninth tile did not stack: " + Describe()};
}

// The panel's back drawn at its own size shows its picture pixel for pixel: its section captions
// (small baked-in text that a softening filter wipes out first) match the generated PNG over the
// black screen, within rounding.
void CheckCaptionsAreSharp() {
    const std::filesystem::path file = std::filesystem::path(KOV_TEST_BINARY_DIR) / "app" / "Resources" /
                                       "data" / "editor" / "editMenuBack.png";
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    int width = 0, height = 0, channels = 0;
    unsigned char* rgba =
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4);
    ASSERT_NE(rgba, nullptr) << file;
    const tour::PICTURE shown = Driver().Capture(true);
    const int left = static_cast<int>(Panel().m_left), top = static_cast<int>(Panel().m_top);
    int off = 0, count = 0;
    for (const float row : EDITOR_LAYOUT::kCaptionRows)  // the captions' text stands on these rows
        for (int y = static_cast<int>(row) - 14; y <= static_cast<int>(row) + 2; ++y)
            for (int x = 10; x < width - 10; ++x, ++count) {
                const unsigned char* p =
                    rgba + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x)) *
                               4;
                const KOV::u32 got = shown.At(left + x, top + y);
                for (int c = 0; c < 3; ++c) {
                    const int want = p[c] * p[3] / 255;  // over the black screen
                    const int have = static_cast<int>((got >> (16 - 8 * c)) & 0xFFu);
                    if (std::abs(want - have) > 24) {
                        ++off;
                        break;
                    }
                }
            }
    stbi_image_free(rgba);
    EXPECT_LE(off, count / 200)
        << off << " of " << count
        << " pixels of the panel's captions differ from editMenuBack.png: the picture is "
           "drawn blurred or shifted";
}

void EmptyAndTiles() {
    tour::DRIVER& d = Driver();
    d.m_describe = Describe;  // the game's own would make a game manager in the editor
    d.WaitFor(
        [] { return KOV::GetEditorBoard() != nullptr && KOV::GetEditorBoard()->m_editor_panel != nullptr; },
        "the editor's panel");
    d.Step(10);
    d.Visit(OnEditorPanel("editor_empty"));
    CheckCaptionsAreSharp();
    PlaceTiles();
    d.MoveTo(Board().m_origin_x + 13.0f * static_cast<float>(g_tile_width / 2) + 1,
             Board().m_origin_y + 8.0f * static_cast<float>(g_tile_height / 2) + 1);  // the cursor tile
    d.Visit(OnEditorPanel("editor_tiles"));
    ClickButton(&EDITOR_PANEL::m_layer_down_button, "Layer -");
    if (Board().m_editor_layer != 0) throw tour::ABORT{"Layer - did not lower the layer: " + Describe()};
    ClickButton(&EDITOR_PANEL::m_layer_up_button, "Layer +");
    if (Board().m_editor_layer != 1) throw tour::ABORT{"Layer + did not raise the layer: " + Describe()};
}

// Each kind button chooses what the next tile is, its ring goes with it; then the key 2 goes back.
void KindsAndSuits() {
    tour::DRIVER& d = Driver();
    struct KIND {
        KOV::KC_BUTTON* EDITOR_PANEL::*button;
        const char* name;
        bool bonus, special;
    };
    const KIND kinds[] = {{&EDITOR_PANEL::m_bonus_kind_button, "bonus", true, false},
                          {&EDITOR_PANEL::m_special_kind_button, "special", false, true},
                          {&EDITOR_PANEL::m_normal_kind_button, "normal", false, false}};
    int column = 4;
    for (const KIND& kind : kinds) {
        ClickButton(kind.button, kind.name);
        EXPECT_EQ(Board().m_editor_bonus != 0, kind.bonus) << kind.name;
        EXPECT_EQ(Board().m_editor_special != 0, kind.special) << kind.name;
        ClickGrid(column, 10);
        column += 2;
        d.Visit(OnEditorPanel(std::string("editor_kind_") + kind.name));
    }
    d.Key(SDL_SCANCODE_1);
    EXPECT_NE(Board().m_editor_bonus, 0) << "the key 1 chooses bonus tiles";
    d.Key(SDL_SCANCODE_2);
    EXPECT_EQ(Board().m_editor_bonus, 0) << "the key 2 chooses normal tiles";
    for (const KOV::KC_TOGGLE_BUTTON* toggle : Panel().m_suit_toggles) ClickToggle(toggle);
    d.Visit(OnEditorPanel("editor_suits"));
}

void Palette() {
    tour::DRIVER& d = Driver();
    ClickButton(&EDITOR_PANEL::m_palette_button, "Faces");
    if (!Panel().m_is_palette_open) throw tour::ABORT{"Faces did not open the palette"};
    d.Step(4);
    d.Visit(STATE{"editor_palette", Panel().m_palette_back, {}});
    tour::ClickAt(Panel().m_palette[5], "the sixth face");
    d.Step(4);
    EXPECT_FALSE(Panel().m_is_palette_open) << "a chosen face closes the palette";
    EXPECT_EQ(Panel().m_palette_index, 5);
    ClickGrid(12, 10);
    d.Visit(OnEditorPanel("editor_face_placed"));
}

void TasksAndName() {
    tour::DRIVER& d = Driver();
    ClickToggle(Panel().m_task1_kind_toggles[2]);  // moves
    TypeInto(&EDITOR_PANEL::m_task1_value_box, "40");
    ClickToggle(Panel().m_task2_kind_toggles[0]);  // time
    TypeInto(&EDITOR_PANEL::m_task2_value_box, "2.30");
    TypeInto(&EDITOR_PANEL::m_specials_box, "2");
    TypeInto(&EDITOR_PANEL::m_background_box, "1");
    // A field being typed into shows its caret; the arrow keys then belong to it.
    const KOV::KC_PLACEMENT* at = Panel().m_name_box->m_placement;
    d.Click(at->m_x, at->m_y);
    d.Type(kLevelName);
    d.Visit(OnEditorPanel("editor_fields"));
    const float x = Board().m_chips.front()->m_x;
    d.Key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(Board().m_chips.front()->m_x, x)
        << "an arrow key moved the layout while a field was typed into";
    d.Key(SDL_SCANCODE_RETURN);
    d.Key(SDL_SCANCODE_RIGHT);
    EXPECT_GT(Board().m_chips.front()->m_x, x) << "the arrow key does not move the layout";
    d.Key(SDL_SCANCODE_LEFT);
}

void SaveClearListLoad() {
    tour::DRIVER& d = Driver();
    const std::size_t tiles = Board().m_chips.size();
    ClickButton(&EDITOR_PANEL::m_save_button, "Save");
    EXPECT_TRUE(std::filesystem::is_regular_file(SavedLevel())) << Describe();
    d.Visit(OnEditorPanel("editor_saved"));
    ClickButton(&EDITOR_PANEL::m_clear_button, "Clear");
    EXPECT_TRUE(Board().m_chips.empty());
    d.Visit(OnEditorPanel("editor_cleared"));
    // Load with an empty name lists the levels there are.
    const KOV::KC_PLACEMENT* at = Panel().m_name_box->m_placement;
    d.Click(at->m_x, at->m_y);
    for (std::size_t i = std::string(kLevelName).size(); i > 0; --i) d.Key(SDL_SCANCODE_BACKSPACE);
    d.Key(SDL_SCANCODE_RETURN);
    ClickButton(&EDITOR_PANEL::m_load_button, "Load");
    EXPECT_NE(Panel().m_message.find(kLevelName), std::string::npos)
        << "the level list lacks the saved level: " << Panel().m_message;
    d.Visit(OnEditorPanel("editor_level_list"));
    TypeInto(&EDITOR_PANEL::m_name_box, kLevelName);
    ClickButton(&EDITOR_PANEL::m_load_button, "Load");
    EXPECT_EQ(Board().m_chips.size(), tiles) << Describe();
    d.Visit(OnEditorPanel("editor_loaded"));
}

// Escape with unsaved changes asks for a second one; the second ends the editor.
void WayOut() {
    tour::DRIVER& d = Driver();
    ClickGrid(20, 14);
    d.Key(SDL_SCANCODE_ESCAPE);
    d.Step(4);
    d.Visit(OnEditorPanel("editor_leave_asked"));
    EXPECT_TRUE(d.ExpectEnd([&] { d.Key(SDL_SCANCODE_ESCAPE); }))
        << "the second Escape does not end the editor";
}

void Editor() {
    EmptyAndTiles();
    KindsAndSuits();
    Palette();
    TasksAndName();
    SaveClearListLoad();
    WayOut();
}

}  // namespace

TEST(TourTest, LevelEditorFromTheEmptyBoardToSavedClearedLoadedAndLeft) {
    KOV_SKIP_WITHOUT_DISPLAY();
    tour::RunTour("g", Editor, nullptr, tour::PROGRAM::EDITOR);  // the tour's last part
}
