// The level editor driven by scripted mouse and keys on a board that has not been started:
// stacking, the editor layer, painting and erasing drags, the panel's controls, and level files
// saved into and read back from a real XML/levels folder.

#include "board_fixture.h"

#include "core/editor_panel.h"

#include <kov/button.h>
#include <kov/file_system.h>
#include <kov/linebox.h>

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace kov_test;

namespace {

// Half tiles of the fixture's tile set.
constexpr float kW = 30;
// A tile spans two of these each way, so grid points 6 and 8 stand side by side while 6 and 7
// overlap.
constexpr float kH = 38;

// A chip as the editor placed it: grid point in half tiles from the origin, layer, face, kinds.
struct PLACED {
    int gx, gy, layer;
    int face = EDITOR_FREE_FACE;
    bool bonus = false, special = false;
    // Order and equality share this key, as std::set needs: two chips are equal exactly when
    // neither sorts before the other.
    auto Key() const { return std::tie(gx, gy, layer, face, bonus, special); }
    bool operator<(const PLACED& o) const { return Key() < o.Key(); }
    bool operator==(const PLACED& o) const { return Key() == o.Key(); }
};

// The game's English texts as the data generator writes them: a spreadsheet of key and text rows.
std::string StringsTable() {
    std::ifstream in(std::filesystem::path(KOV_TEST_SOURCE_DIR) / "data" / "localization" / "en" /
                     "strings.txt");
    pugi::xml_document doc;
    pugi::xml_node table = doc.append_child("Workbook").append_child("Worksheet").append_child("Table");
    // Blank lines, lines starting with # and lines without a tab are skipped. A file that can't be
    // opened ends the loop at once and gives an empty table.
    for (std::string line; std::getline(in, line);) {
        const std::size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
        pugi::xml_node row = table.append_child("Row");
        for (const std::string& cell : {line.substr(0, tab), line.substr(tab + 1)})
            row.append_child("Cell").append_child("Data").text().set(cell.c_str());
    }
    std::ostringstream out;
    doc.save(out);
    return out.str();
}

// Input is scripted as states: a test sets mouse and keys, then calls Update once to have them
// handled. MakeEmpty must come before the helpers that use the panel or an empty board.
class EditorTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        m_temp.Write("strings.xml", StringsTable());
        // Two globals of the running program are borrowed: the file system, and the running flag
        // that leaving the editor sets to 0. TearDown puts both back before the base class cleans
        // up.
        m_saved_files = KOV::g_file_system;
        KOV::g_file_system = &m_files;
        m_saved_running = KOV::g_engine->m_running;
        KOV::g_engine->m_running = 1;
    }
    void TearDown() override {
        KOV::g_engine->m_running = m_saved_running;
        KOV::g_file_system = m_saved_files;
        BoardTest::TearDown();
    }

    // A board in editor mode with no tiles and its panel made by a first update.
    void MakeEmpty() {
        // Make is given one tile, which is then destroyed; the layer numbers are reset by hand,
        // and the first Update builds the panel.
        Make({{0, 0, 0, 1}});
        // A failed ASSERT returns from its helper alone, so this and the calling test have to
        // check for it before using the board.
        if (HasFatalFailure()) return;
        m_board->DestroyChips();
        m_board->m_max_layer = m_board->m_editor_layer = 0;
        PointAway();
        Update();
        ASSERT_NE(m_board->m_editor_panel, nullptr);
    }

    // Dereferences the pointer unchecked: the panel exists after a first Update in editor mode,
    // and a started level has none.
    EDITOR_PANEL& Panel() { return *m_board->m_editor_panel; }

    void Update() { EXPECT_EQ(m_board->Update(), 0); }

    // The mouse a little inside the grid cell (gx, gy) half tiles from the origin.
    void PointAtGrid(int gx, int gy) {
        // Three pixels past the corner keep the point inside its cell of 30 by 38 after the cut to
        // whole pixels.
        m_input.m_mouse_x = static_cast<KOV::i32>(m_board->m_origin_x + static_cast<float>(gx) * kW + 3);
        m_input.m_mouse_y = static_cast<KOV::i32>(m_board->m_origin_y + static_cast<float>(gy) * kH + 3);
    }

    // Presses `button` at the first point, holds it over the others and releases it at the last.
    void Drag(KOV::u32 button, const std::vector<std::pair<int, int>>& points) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            PointAtGrid(points[i].first, points[i].second);
            // 2 is the state of a key held since an earlier update. Three points thus take five
            // updates: a press, two with the key held, the release, and one with the keys cleared.
            m_input.m_keys[button] = i == 0 ? KOV::KEY_STATE_PRESSED : KOV::u8{2};
            Update();
        }
        m_input.m_keys[button] = KOV::KEY_STATE_RELEASED;
        Update();
        ClearKeys();
        Update();
    }
    void Paint(int gx, int gy) { Drag(KOV::KEY_LBUTTON, {{gx, gy}}); }

    // Goes round the mouse and names the layer outright, where painting works it out from the
    // tiles underneath. The position is in pixels from the origin, and the zeros are the bonus and
    // special flags.
    void Place(int gx, int gy, int layer, int face = EDITOR_FREE_FACE) {
        ASSERT_TRUE(m_board->EditorPlaceChip(layer, 0, 0, face, static_cast<float>(gx) * kW,
                                             static_cast<float>(gy) * kH));
    }

    // One key released in one update.
    void Key(KOV::u32 key) {
        ClearKeys();
        // The mouse is moved off so that the update handles the key and nothing under the pointer.
        PointAway();
        Release(key);
        Update();
        ClearKeys();
    }

    // A click on a panel control: over it, pressed, released.
    void ClickAt(float x, float y) {
        m_input.m_mouse_x = static_cast<KOV::i32>(x);
        m_input.m_mouse_y = static_cast<KOV::i32>(y);
        ClearKeys();
        Update();
        m_input.m_keys[KOV::KEY_LBUTTON] = KOV::KEY_STATE_PRESSED;
        Update();
        Release(KOV::KEY_LBUTTON);
        Update();
        ClearKeys();
    }
    void ClickButton(KOV::KC_BUTTON* button) { ClickAt(button->GetPosition().x, button->GetPosition().y); }
    void ClickToggle(KOV::KC_TOGGLE_BUTTON* toggle) {
        ClickAt(toggle->m_placement->m_x, toggle->m_placement->m_y);
    }

    void SetText(KOV::KC_GUI_LINEBOX* box, const std::wstring& text) { box->SetText(text); }

    std::set<PLACED> Chips() const {
        std::set<PLACED> out;
        // Turns pixels back into grid points, so 120 right of the origin is 4. The cast drops a
        // part of a step, and the set folds identical chips into one.
        for (const CHIP* c : m_board->m_chips)
            out.insert({static_cast<int>((c->m_x - m_board->m_origin_x) / kW),
                        static_cast<int>((c->m_y - m_board->m_origin_y) / kH), c->m_layer, c->m_face,
                        c->m_is_bonus != 0, c->m_is_special != 0});
        return out;
    }

    std::string LevelFile(const std::string& name) const { return m_temp / ("XML/levels/" + name); }

    // Every file under the temporary folder.
    std::set<std::string> FilesNow() const {
        std::set<std::string> files;
        // The iterator yields folders as well, so a new folder shows up as a change too.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_temp.Path()))
            files.insert(entry.path().string());
        return files;
    }

private:
    KOV::KC_FILE_SYSTEM* m_saved_files = nullptr;
    KOV::u8 m_saved_running = 0;
};

TEST_F(EditorTest, PaintingOverATileStacksOneLayerUpAndHalfATileBesideCountsAsBelow) {
    struct Case {
        const char* name;
        int gx, gy;
        int layer;
    };
    // The tile at (6, 6) reaches to 8 both ways. Points 7 and 5 overlap it, even by just a corner,
    // and go to layer 1; 8 touches its edge and stays on 0.
    const Case cases[] = {
        {"on it", 6, 6, 1},
        {"half a tile right", 7, 6, 1},
        {"half a tile up and left", 5, 5, 1},
        {"a whole tile right", 8, 6, 0},
        {"a whole tile down", 6, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeEmpty();
        ASSERT_FALSE(HasFatalFailure());
        Place(6, 6, 0);
        Paint(c.gx, c.gy);
        EXPECT_EQ(Chips(), (std::set<PLACED>{{6, 6, 0}, {c.gx, c.gy, c.layer}}));
        EXPECT_EQ(m_board->m_max_layer, c.layer);
    }
}

TEST_F(EditorTest, ADragPaintsOnlyTheLayerItBeganOn) {
    MakeEmpty();
    ASSERT_FALSE(HasFatalFailure());
    Place(10, 2, 0);
    // From an empty point rightwards: half-tile steps would stack, so every other point is skipped;
    // reaching the tile at 10 would stack on it, so that point is skipped too.
    Drag(KOV::KEY_LBUTTON, {{4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 2}, {10, 2}});
    EXPECT_EQ(Chips(), (std::set<PLACED>{{4, 2, 0}, {6, 2, 0}, {8, 2, 0}, {10, 2, 0}}));
    // Begun on top of the row, it paints the second layer only.
    Drag(KOV::KEY_LBUTTON, {{4, 2}, {5, 2}, {6, 2}, {12, 2}});
    // At 5 the tile just painted at 4 lies below, which makes that point layer 2, so it is skipped
    // as before.
    EXPECT_TRUE(Chips().contains({4, 2, 1}));
    EXPECT_TRUE(Chips().contains({6, 2, 1}));
    EXPECT_FALSE(Chips().contains({12, 2, 0})) << "an empty point is layer 0, not the drag's";
}

TEST_F(EditorTest, ALoweredEditorLayerPlacesUnderAnOverhang) {
    MakeEmpty();
    ASSERT_FALSE(HasFatalFailure());
    Place(4, 4, 0);
    Place(5, 4, 1);  // overhangs half a tile to the right
    ASSERT_EQ(m_board->m_editor_layer, 1);
    Paint(6, 4);
    EXPECT_TRUE(Chips().contains({6, 4, 2})) << "with every layer looked at, it stacks on the overhang";
    ClickButton(Panel().m_clear_button);
    EXPECT_TRUE(m_board->m_chips.empty());
    EXPECT_EQ(m_board->m_editor_layer, 0);
    EXPECT_EQ(m_board->m_max_layer, 0);

    Place(4, 4, 0);
    Place(5, 4, 1);
    Key(0x6D);  // numpad minus
    EXPECT_EQ(m_board->m_editor_layer, 0);
    Key(0x6D);
    EXPECT_EQ(m_board->m_editor_layer, 0) << "never below 0";
    // At layer 0 the overhang is ignored, and the tile at 4 ends where 6 begins, so nothing lies
    // below.
    Paint(6, 4);
    EXPECT_TRUE(Chips().contains({6, 4, 0})) << "under the overhang";
    Key(0x6B);  // numpad plus
    EXPECT_EQ(m_board->m_editor_layer, 1);
    Key(0x6B);
    EXPECT_EQ(m_board->m_editor_layer, 1) << "never above the highest layer";
}

TEST_F(EditorTest, ARightDragRemovesOnlyTheLayerBelowWhereItBegan) {
    MakeEmpty();
    ASSERT_FALSE(HasFatalFailure());
    for (int gx : {2, 4, 6}) {
        Place(gx, 2, 0);
        Place(gx, 2, 1);
    }
    Place(4, 2, 2);
    CHIP* erased = nullptr;
    for (CHIP* chip : m_board->m_chips)
        if (chip->m_layer == 1 && chip->m_x == m_board->m_origin_x + 2 * kW) erased = chip;
    ASSERT_NE(erased, nullptr);
    // Three places refer to the chip about to be erased. Removing it has to clear them all, or
    // they would point at freed memory.
    m_board->m_selected = erased;
    m_board->m_hovered = erased;
    m_board->m_special_chips = {erased};

    // The drag begins on a pile of two, so it takes layer 1. The tile at 6 goes as well, but at 4
    // the top is layer 2, so that pile stays whole.
    Drag(KOV::KEY_RBUTTON, {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}});
    EXPECT_EQ(Chips(), (std::set<PLACED>{{2, 2, 0}, {4, 2, 0}, {6, 2, 0}, {4, 2, 1}, {4, 2, 2}}));
    EXPECT_EQ(m_board->m_selected, nullptr);
    EXPECT_EQ(m_board->m_hovered, nullptr);
    EXPECT_TRUE(m_board->m_special_chips.empty());
    for (const CHIP* chip : m_board->m_chips)
        if (chip->m_layer == 0 && chip->m_x != m_board->m_origin_x + 4 * kW) {
            EXPECT_EQ(chip->m_is_free, 1) << "uncovered again";
        }
}

TEST_F(EditorTest, EmptyNameSavesDefaultWithTargetMovesTenAndNoFirstTask) {
    MakeEmpty();
    ASSERT_FALSE(HasFatalFailure());
    Place(4, 4, 0, 7);
    ClickButton(Panel().m_save_button);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(LevelFile("default.xml").c_str())) << Panel().m_message;
    EXPECT_STREQ(doc.child("tiles").attribute("targetmoves").value(), "10");
    EXPECT_FALSE(doc.child("extratask1"));
    EXPECT_EQ(
        std::distance(doc.child("tiles").children("tile").begin(), doc.child("tiles").children("tile").end()),
        1);

    // A value with a kind makes a first task, and for moves the same number becomes the target.
    // The second save also overwrites default.xml.
    SetText(Panel().m_task1_value_box, L"25");
    ClickToggle(Panel().m_task1_kind_toggles[2]);  // moves
    ClickButton(Panel().m_save_button);
    ASSERT_TRUE(doc.load_file(LevelFile("default.xml").c_str()));
    EXPECT_STREQ(doc.child("tiles").attribute("targetmoves").value(), "25");
    EXPECT_STREQ(doc.child("extratask1").attribute("val").value(), "25");
    EXPECT_STREQ(doc.child("extratask1").attribute("type").value(), "moves");
}

TEST_F(EditorTest, LoadingWithAnEmptyNameListsTheLevelsAndAMissingNameChangesNothing) {
    MakeEmpty();
    ASSERT_FALSE(HasFatalFailure());
    Place(4, 4, 0);
    const std::set<PLACED> before = Chips();
    ClickButton(Panel().m_load_button);
    EXPECT_EQ(Chips(), before);
    EXPECT_EQ(Panel().m_message, "no levels of your own yet");
    // mine is the one to be listed: pk2lv3 has a campaign name and falls under the range in the
    // message, and notes.txt is not a level file.
    m_temp.Write("XML/levels/mine.xml", "<tiles/>");
    m_temp.Write("XML/levels/pk2lv3.xml", "<tiles/>");
    m_temp.Write("XML/levels/notes.txt", "not a level");
    ClickButton(Panel().m_load_button);
    EXPECT_EQ(Chips(), before) << "an empty name only lists the levels";
    EXPECT_EQ(Panel().m_message, "levels: mine (and the campaign's pk1lv1 .. pk6lv20)");
    // With mine that makes eight levels: the first six in order are named, l7 and mine are
    // counted.
    for (int i = 1; i <= 7; ++i) m_temp.Write("XML/levels/l" + std::to_string(i) + ".xml", "<tiles/>");
    ClickButton(Panel().m_load_button);
    EXPECT_EQ(Panel().m_message,
              "levels: l1, l2, l3, l4, l5, l6 and 2 more (and the campaign's pk1lv1 .. pk6lv20)");
    SetText(Panel().m_name_box, L"nowhere");
    ClickButton(Panel().m_load_button);
    EXPECT_EQ(Chips(), before);
    EXPECT_NE(Panel().m_message.find("no level"), std::string::npos) << Panel().m_message;
}

TEST_F(EditorTest, PlacedTilesSaveAndLoadBackTheSame) {
    MakeEmpty();
    ASSERT_FALSE(HasFatalFailure());
    Place(2, 2, 0, 5);
    Place(4, 2, 0);
    Place(3, 2, 1, 40);
    // The second argument marks a bonus chip, the third a special one.
    ASSERT_TRUE(m_board->EditorPlaceChip(0, 1, 0, 9, 10 * kW, 6 * kH));   // bonus
    ASSERT_TRUE(m_board->EditorPlaceChip(0, 0, 1, 12, 12 * kW, 6 * kH));  // special
    const std::set<PLACED> placed = Chips();
    SetText(Panel().m_name_box, L"round_trip-1");
    SetText(Panel().m_specials_box, L"1");
    ClickToggle(Panel().m_suit_toggles[0]);  // digits off
    ClickButton(Panel().m_save_button);
    ASSERT_TRUE(std::filesystem::exists(LevelFile("round_trip-1.xml"))) << Panel().m_message;

    // Clearing in between means that the tiles compared below can have come from the file alone.
    // It leaves the name box as it is, so the load finds the same name.
    ClickButton(Panel().m_clear_button);
    ASSERT_TRUE(m_board->m_chips.empty());
    ClickButton(Panel().m_load_button);
    EXPECT_EQ(Chips(), placed) << Panel().m_message;
    EXPECT_EQ(m_board->m_suit_digits, 0);
    EXPECT_EQ(m_board->m_suit_dots, 1);
    EXPECT_EQ(m_board->m_specials_total, 1);
    EXPECT_EQ(m_board->m_editor_layer, 1);
    for (const CHIP* chip : m_board->m_chips)
        EXPECT_EQ(chip->m_is_fixed, chip->m_face != EDITOR_FREE_FACE ? 1 : 0);
}

TEST_F(EditorTest, ALevelSavedAgainLoadsFromDiskNotFromTheRepositorysCopy) {
    MakeEmpty();
    ASSERT_FALSE(HasFatalFailure());
    SetText(Panel().m_name_box, L"again");
    Place(2, 2, 0);
    ClickButton(Panel().m_save_button);
    // The game's repository over the levels folder, as the game mounts it.
    ASSERT_EQ(m_repository.Load("XML/levels/", nullptr), 1);
    ClickButton(Panel().m_load_button);
    ASSERT_EQ(m_board->m_chips.size(), 1u);
    Place(6, 2, 0);
    ClickButton(Panel().m_save_button);
    ClickButton(Panel().m_clear_button);
    ClickButton(Panel().m_load_button);
    EXPECT_EQ(m_board->m_chips.size(), 2u);
}

TEST_F(EditorTest, ARefusedNameWritesNoFileAnywhereAndReadsNone) {
    MakeEmpty();
    ASSERT_FALSE(HasFatalFailure());
    // One chip stands on the board so that a load that went through would show in the count. The
    // absolute path lies inside the temporary folder, where FilesNow would see the file.
    Place(4, 4, 0);
    const std::string outside = m_temp / "outside";
    const std::wstring absolute(outside.begin(), outside.end());
    const std::wstring names[] = {L"../escape", L"..",        L"a/b",       absolute,
                                  L"level.xml", L"two words", L"caf\u00e9", std::wstring(65, L'a')};
    const std::set<std::string> before = FilesNow();
    for (const std::wstring& name : names) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        SetText(Panel().m_name_box, name);
        // Emptied so that a refusal from the save or load before can't satisfy the check.
        Panel().m_message.clear();
        ClickButton(Panel().m_save_button);
        EXPECT_EQ(FilesNow(), before);
        EXPECT_NE(Panel().m_message.find("refused"), std::string::npos) << Panel().m_message;
        ClickButton(Panel().m_load_button);
        EXPECT_EQ(m_board->m_chips.size(), 1u);
    }
    EXPECT_FALSE(std::filesystem::exists(outside + ".xml"));
    // 64 is the longest name allowed; the list above holds one of 65.
    SetText(Panel().m_name_box, std::wstring(64, L'b'));
    ClickButton(Panel().m_save_button);
    EXPECT_TRUE(std::filesystem::exists(LevelFile(std::string(64, 'b') + ".xml")))
        << "64 characters are fine";
}

TEST_F(EditorTest, EscapeLeavesAtOnceOnlyWithoutUnsavedChanges) {
    MakeEmpty();
    ASSERT_FALSE(HasFatalFailure());
    Key(KOV::KEY_ESCAPE);
    EXPECT_EQ(KOV::g_engine->m_running, 0) << "nothing to lose";

    KOV::g_engine->m_running = 1;
    Place(4, 4, 0);
    Key(KOV::KEY_ESCAPE);
    EXPECT_EQ(KOV::g_engine->m_running, 1) << "asks first";
    EXPECT_NE(Panel().m_message.find("unsaved"), std::string::npos);
    Key(KOV::KEY_ESCAPE);
    EXPECT_EQ(KOV::g_engine->m_running, 0) << "a second Escape leaves";

    KOV::g_engine->m_running = 1;
    // Set back so that Escape must judge by unsaved changes; a flag left from the question above
    // would let it leave in any case.
    m_board->m_editor_leave_asked = false;
    Place(6, 4, 0);
    ClickButton(Panel().m_save_button);
    Key(KOV::KEY_ESCAPE);
    EXPECT_EQ(KOV::g_engine->m_running, 0) << "saved: nothing to lose";
}

TEST_F(EditorTest, ArrowsMoveTheLayoutByHalfTilesUnlessAFieldIsEdited) {
    MakeEmpty();
    ASSERT_FALSE(HasFatalFailure());
    Place(4, 4, 0);
    struct Case {
        KOV::u32 key;
        int gx, gy;
    };
    // The steps add up to a closed loop: (4, 4), (5, 4), (5, 5), (4, 5) and back.
    const Case cases[] = {
        {KOV::KEY_RIGHT, 5, 4}, {KOV::KEY_DOWN, 5, 5}, {KOV::KEY_LEFT, 4, 5}, {KOV::KEY_UP, 4, 4}};
    for (const Case& c : cases) {
        Key(c.key);
        EXPECT_EQ(Chips(), (std::set<PLACED>{{c.gx, c.gy, 0}})) << c.key;
    }
    // A click into the name box makes it the field being edited: arrows then move its caret.
    const KOV::KC_POINT box(Panel().m_name_box->m_placement->m_x, Panel().m_name_box->m_placement->m_y);
    m_input.m_mouse_x = static_cast<KOV::i32>(box.x);
    m_input.m_mouse_y = static_cast<KOV::i32>(box.y);
    m_input.m_keys[KOV::KEY_LBUTTON] = KOV::KEY_STATE_PRESSED;
    Update();
    ClearKeys();
    EXPECT_TRUE(Panel().IsEditingText());
    // Both keys come up in one update while the field has the focus, so neither may reach the
    // layout or the kinds.
    Release(KOV::KEY_RIGHT);
    Release('1');
    Update();
    ClearKeys();
    EXPECT_EQ(Chips(), (std::set<PLACED>{{4, 4, 0}}));
    EXPECT_EQ(m_board->m_editor_bonus, 0) << "a digit typed is text, not a kind";
    Key(KOV::KEY_RETURN);
    EXPECT_FALSE(Panel().IsEditingText());
    Key(KOV::KEY_RIGHT);
    EXPECT_EQ(Chips(), (std::set<PLACED>{{5, 4, 0}}));
}

TEST_F(EditorTest, KindKeysAndButtonsAndThePaletteDecideWhatIsPlaced) {
    MakeEmpty();
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* name;
        KOV::u32 key;  // 0: the button
        // A pointer to a member, so the table names a button without needing the panel; it is
        // applied to the current one in the loop.
        KOV::KC_BUTTON* EDITOR_PANEL::*button;
        bool bonus, special;
    };
    // The order matters: special has to switch bonus off, and normal has to undo special, for keys
    // and again for buttons.
    const Case cases[] = {
        {"key 1", '1', nullptr, true, false},
        {"key 3", '3', nullptr, false, true},
        {"key 2", '2', nullptr, false, false},
        {"bonus button", 0, &EDITOR_PANEL::m_bonus_kind_button, true, false},
        {"special button", 0, &EDITOR_PANEL::m_special_kind_button, false, true},
        {"normal button", 0, &EDITOR_PANEL::m_normal_kind_button, false, false},
    };
    int gx = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.key != 0)
            Key(c.key);
        else
            ClickButton(Panel().*c.button);
        Paint(gx, 2);
        EXPECT_TRUE(Chips().contains({gx, 2, 0, EDITOR_FREE_FACE, c.bonus, c.special}));
        // A whole tile on, so the next paint lands beside this one on layer 0 and not on top.
        gx += 2;
    }
    ClickButton(Panel().m_palette_button);
    ASSERT_TRUE(Panel().m_is_palette_open);
    // The click is spent while the palette is open. Picking a face closes it, after which the same
    // point takes a tile fixed to face 30.
    Paint(2, 6);
    EXPECT_FALSE(Chips().contains({2, 6, 0})) << "no painting while the palette is open";
    ClickButton(Panel().m_palette[30]);
    EXPECT_FALSE(Panel().m_is_palette_open);
    EXPECT_EQ(Panel().m_palette_index, 30);
    Paint(2, 6);
    EXPECT_TRUE(Chips().contains({2, 6, 0, 30}));
    for (const CHIP* chip : m_board->m_chips)
        if (chip->m_face == 30) {
            EXPECT_EQ(chip->m_is_fixed, 1);
        }
}

TEST_F(EditorTest, TaskKindTogglesAreRadioGroupsOfTheirOwnTask) {
    MakeEmpty();
    ASSERT_FALSE(HasFatalFailure());
    auto& one = Panel().m_task1_kind_toggles;
    auto& two = Panel().m_task2_kind_toggles;
    // The second task is set first, so that two clicks in the first group have a chance to disturb
    // it.
    ClickToggle(two[1]);
    ClickToggle(one[0]);
    ClickToggle(one[2]);
    const auto on = [](const KOV::KC_TOGGLE_BUTTON* t) { return t->m_state == KOV::BUTTON_SELECTED; };
    EXPECT_FALSE(on(one[0]));
    EXPECT_FALSE(on(one[1]));
    EXPECT_TRUE(on(one[2]));
    EXPECT_TRUE(on(two[1])) << "the other task keeps its kind";
}

TEST_F(EditorTest, PlacingRefusesPointsOffTheGridOrOutsideTheLayoutAndLayersTheReaderRefuses) {
    MakeEmpty();
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* name;
        float x, y;
        int layer;
        bool placed;
    };
    const float right = static_cast<float>(g_layout_columns * g_tile_width);
    // Both borders are refused along with what lies outside them, and so is a point 7 pixels off
    // the grid. Layer 31 is the highest accepted. Two cases place a chip, which the count after
    // the loop confirms.
    const Case cases[] = {
        {"a grid point", 2 * kW, 2 * kH, 0, true},
        {"between grid points", 2 * kW + 7, 2 * kH, 0, false},
        {"on the layout's left border", 0, 2 * kH, 0, false},
        {"on its right border", right, 2 * kH, 0, false},
        {"left of it", -kW, 2 * kH, 0, false},
        {"layer 31", 4 * kW, 4 * kH, 31, true},
        {"layer 32", 6 * kW, 4 * kH, 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_board->EditorPlaceChip(c.layer, 0, 0, 3, c.x, c.y), c.placed);
    }
    EXPECT_EQ(m_board->m_chips.size(), 2u);
}

TEST_F(EditorTest, CampaignTilesAreOnTheGridSoTheyCanBeErased) {
    // The tile at column 0 has another on it; the first drag takes the upper one, the second the
    // lone tile at column 2, which leaves the lower one.
    Make({{0, 0, 0, 1}, {2, 0, 0, 2}, {0, 0, 1, 3}});
    ASSERT_FALSE(HasFatalFailure());
    // The fixture's tiles stand two half tiles in from the origin.
    Drag(KOV::KEY_RBUTTON, {{2, 2}});
    EXPECT_EQ(m_board->m_chips.size(), 2u) << "the top tile at the first point is gone";
    Drag(KOV::KEY_RBUTTON, {{4, 2}});
    EXPECT_EQ(m_board->m_chips.size(), 1u);
}

TEST_F(EditorTest, StartingTheLevelEndsTheEditor) {
    Make(SpreadTiles({1, 1, 2, 2}));
    ASSERT_FALSE(HasFatalFailure());
    m_board->StartLevel(0, 3);
    Land();
    PointAtGrid(20, 8);
    // A press like this paints in the editor; with the level started the chip count stays at 4.
    m_input.m_keys[KOV::KEY_LBUTTON] = KOV::KEY_STATE_PRESSED;
    m_board->Update();
    ClearKeys();
    EXPECT_EQ(m_board->m_chips.size(), 4u);
    EXPECT_EQ(m_board->m_editor_panel, nullptr) << "play never builds the panel";
}

TEST_F(EditorTest, LevelsReadFromAnArchiveAreNotOverwrittenBySaving) {
    MakeEmpty();
    ASSERT_FALSE(HasFatalFailure());
    // A plain file stands where the levels folder would be, so a level can't be written beneath
    // it. It has to survive as a file, and the unsaved flag stays set so that Escape still asks.
    m_temp.Write("XML/levels", "PK\x03\x04 an archive of levels");
    Place(4, 4, 0);
    ClickButton(Panel().m_save_button);
    EXPECT_TRUE(std::filesystem::is_regular_file(m_temp / "XML/levels"));
    EXPECT_NE(Panel().m_message.find("not saved"), std::string::npos) << Panel().m_message;
    EXPECT_TRUE(m_board->m_editor_unsaved);
}

}  // namespace
