#pragma once
// A game board over real files: tiles.xml, balance.xml, fx_params.xml, a level file and a fake tile
// picture in a temporary "Resources" folder, the repository over it, the renderer on the recording
// device, and input, clock and random state owned by the test. Levels are written tile by tile.

#include "core/board.h"
#include "core/consts.h"
#include "core/hud.h"
#include "core/player_profile.h"
#include "engine/files_fixture.h"

#include <kov/engine.h>
#include <kov/input.h>
#include <kov/random.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/timer.h>
#include <kov_testing/recording_device.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kov_test {

// One tile of a test level, in half tiles from a corner one tile inside the layout (the origin is
// the centre of a tile at 0, 0). Faces are fixed unless `face` is -1.
struct TILE {
    float posx = 0;
    float posy = 0;
    int layer = 0;
    int face = -1;
    bool special = false;
    bool bonus = false;
};

// The scoring and timing a test plays with; the defaults make flights 4 updates long.
struct BOARD_SETTINGS {
    int multi_bonus = 1;
    int multi_pair = 1;
    int multi_incr_ap = 3;
    int multi_time_decr = 20;
    int score_one = 5;
    int score_pair = 10;
    int score_one_spec = 15;
    int score_pair_spec = 40;
    int score_end_level = 50;
    float flight = 0.25f;
    float pts_fade = 0.2f;
    float pts_delay = 0.5f;
    int pts_height = 40;
    float show_layers_delay = 0;
    float show_level_speed_up = 0.5f;
    std::string extra;  // more top-level elements of the level file (tasks, suits)
    std::string level_name = "pk2lv3.xml";
};

inline constexpr KOV::f32 kStep = 1.0f / 16.0f;  // exact in binary, below the logic clamp

inline constexpr float kMargin = 2;

inline std::string LevelXml(const std::vector<TILE>& tiles, const std::string& extra) {
    std::string xml = "<tiles specsTotal=\"0\" tilesDistance=\"0\">";
    for (const TILE& t : tiles) {
        xml += "<tile posx=\"" + std::to_string(t.posx + kMargin) + "\" posy=\"" +
               std::to_string(t.posy + kMargin) + "\" level=\"" + std::to_string(t.layer) + "\"";
        if (t.face >= 0) xml += " fixed=\"true\" type=\"" + std::to_string(t.face) + "\"";
        if (t.special) xml += " isspecial=\"true\"";
        if (t.bonus) xml += " isbonus=\"true\"";
        xml += "/>";
    }
    return xml + "</tiles>" + extra;
}

// A row of `faces.size()` free chips two tiles apart, wrapping after six.
inline std::vector<TILE> SpreadTiles(const std::vector<int>& faces) {
    std::vector<TILE> tiles;
    for (std::size_t i = 0; i < faces.size(); ++i)
        tiles.push_back({static_cast<float>(4 * (i % 6)), static_cast<float>(4 * (i / 6)), 0, faces[i]});
    return tiles;
}

class BoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved_engine = KOV::g_engine;
        m_saved_input = KOV::g_input;
        m_saved_random = KOV::g_random;
        m_saved_particle_random = KOV::g_particle_random;
        m_saved_render = ::g_render;
        m_saved_repository = KOV::g_repository;
        KOV::g_engine = &KOV::KC_ENGINE::Get();
        KOV::g_input = &m_input;
        KOV::g_random = &m_random;
        KOV::g_particle_random = &m_random;  // the particles share the sequence, as in the game
        auto device = std::make_unique<KOV::KC_RECORDING_DEVICE>();
        m_device = device.get();
        ASSERT_EQ(m_render.Init(std::move(device), 0.1f, 0.0f), 1);
        ::g_render = &m_render;
        KOV::SetFrameStep(kStep);
        g_show_level_time = 0;
        g_hide_level_time = 0.25f;
        g_drop_speed_up = 0;
    }

    void TearDown() override {
        m_board.reset();
        KOV::SetFrameStep(0);
        KOV::g_engine = m_saved_engine;
        KOV::g_input = m_saved_input;
        KOV::g_random = m_saved_random;
        KOV::g_particle_random = m_saved_particle_random;
        ::g_render = m_saved_render;
        KOV::g_repository = m_saved_repository;
    }

    // Writes the data files and the level, mounts them and makes the board (not yet started).
    void Make(const std::vector<TILE>& tiles) {
        const BOARD_SETTINGS& s = m_settings;
        m_temp.Write("tiles.xml",
                     "<tiles sizeX=\"60\" sizeY=\"76\" layer_offsetX=\"4\" layer_offsetY=\"6\">"
                     "<set name=\"2\" pic=\"tiles2.png\" options_btn=\"b.png\"/>"
                     "<set name=\"3\" pic=\"tiles3.png\" options_btn=\"c.png\"/></tiles>"
                     "<layout rows=\"8\" columns=\"14\"/>");
        const std::vector<std::byte> picture = KOV::MakeFakeImage(540, 456);
        m_temp.Write("tiles2.png",
                     std::string(reinterpret_cast<const char*>(picture.data()), picture.size()));
        m_temp.Write("tiles3.png",
                     std::string(reinterpret_cast<const char*>(picture.data()), picture.size()));
        m_temp.Write("balance.xml",
                     "<multiplier multi_bonus=\"" + std::to_string(s.multi_bonus) + "\" multi_pair=\"" +
                         std::to_string(s.multi_pair) + "\" multi_incr_ap=\"" +
                         std::to_string(s.multi_incr_ap) + "\" multi_time_decr=\"" +
                         std::to_string(s.multi_time_decr) + "\"/><packs><pack id=\"2\" score_one=\"" +
                         std::to_string(s.score_one) + "\" score_pair=\"" + std::to_string(s.score_pair) +
                         "\" score_one_spec=\"" + std::to_string(s.score_one_spec) + "\" score_pair_spec=\"" +
                         std::to_string(s.score_pair_spec) + "\" score_end_level=\"" +
                         std::to_string(s.score_end_level) + "\"/></packs>");
        m_temp.Write(
            "fx_params.xml",
            "<effects><showspecial hide_speed=\"0.25\" hide_layer_delay=\"0.125\" show_speed=\"0.25\" "
            "show_delay=\"0.125\"/><show_level_speed_up val=\"" +
                std::to_string(s.show_level_speed_up) +
                "\"/><alpha_additive transparency=\"120\"/><show_layers_delay val=\"" +
                std::to_string(s.show_layers_delay) +
                "\"/><highligh_tile_duration val=\"0.125\"/><darken_tiles_duration val=\"0.25\"/>"
                "<border_alpha_duration val=\"0.125\"/><remove_chip_bezier_durration val=\"" +
                std::to_string(s.flight) +
                "\"/><remove_chip_bezier_end val_x=\"900\" val_y=\"20\"/>"
                "<remove_chip_bezier_mid val_x=\"500\" val_y=\"300\"/><pts_delay_time val=\"" +
                std::to_string(s.pts_delay) + "\"/><pts_fade_time val=\"" + std::to_string(s.pts_fade) +
                "\"/><pts_height val=\"" + std::to_string(s.pts_height) + "\"/></effects>");
        m_temp.Write(s.level_name, LevelXml(tiles, s.extra));
        KOV::g_repository = &m_repository;
        ASSERT_EQ(m_repository.Load("", nullptr), 1);

        MAHJONG_CONSTS& consts = GetMahjongConsts();
        consts.is_cheats_on = 1;
        consts.remove_chip_level_complete = 0.2f;
        consts.pause_fade_in_out = 0.25f;
        consts.remove_chip_bezier_durration = s.flight;
        consts.chip_trail_frequency = kStep;
        consts.chip_trail_length = 3;
        consts.default_color = KOV::KC_COLOR(0xFF102030u);

        m_profile.Reset(L"Tester");
        m_profile.m_file = m_temp / "player.xml";
        m_profile.m_bonuses = {{1, 15, 0, 0, 1}, {2, 10, 0, 1, 1}, {3, 4, 0, 0, 0}, {4, 8, 0, 0, 0}};
        m_board = std::make_unique<MAHJONG_BOARD>("2", &m_profile, 0u, 0u, nullptr);
        // The board plays any shape it is given; the tests set up small ones.
        ASSERT_TRUE(m_board->ReadLevel(s.level_name, LEVEL_ANY_SHAPE));
    }

    // Makes the board, starts the level and lets the drop-in land.
    void Start(const std::vector<TILE>& tiles) {
        Make(tiles);
        if (HasFatalFailure()) return;
        m_board->StartLevel(0, 3);
        Land();
    }

    void Land() {
        for (int i = 0; i < 100 && m_board->m_drop_in.m_running; ++i) m_board->UpdateDropIn();
    }

    void Release(KOV::u32 key) { m_input.m_keys[key] = KOV::KEY_STATE_RELEASED; }
    void ClearKeys() {
        for (KOV::u8& key : m_input.m_keys) key = 0;
    }

    // Puts the mouse on the middle of the chip's drawn rectangle.
    void PointAt(const CHIP* chip) {
        if (chip == nullptr) {
            ADD_FAILURE() << "no chip to point at";
            return;
        }
        m_input.m_mouse_x = static_cast<KOV::i32>(chip->m_x) + chip->m_layer * g_layer_offset_x;
        m_input.m_mouse_y = static_cast<KOV::i32>(chip->m_y) - chip->m_layer * g_layer_offset_y;
    }
    void PointAway() {
        m_input.m_mouse_x = 2;
        m_input.m_mouse_y = 2;
    }

    // One update with a left click on the chip.
    KOV::i32 ClickOn(const CHIP* chip) {
        PointAt(chip);
        Release(KOV::KEY_LBUTTON);
        const KOV::i32 event = m_board->Update();
        ClearKeys();
        return event;
    }

    // Updates until one reports something (at most `limit`), with the mouse away from the board.
    KOV::i32 UpdateUntilEvent(int limit = 100) {
        PointAway();
        for (int i = 0; i < limit; ++i)
            if (const KOV::i32 event = m_board->Update(); event != 0) return event;
        return 0;
    }

    // The first two free matching chips of the list, or nulls.
    std::pair<CHIP*, CHIP*> FreePair(bool specials = false) const {
        for (CHIP* a : m_board->m_chips) {
            if (!a->IsFreeAndPresent() || (specials && !a->m_is_special)) continue;
            for (CHIP* b : m_board->m_chips)
                if (b != a && b->IsFreeAndPresent() && a->Matches(*b)) return {a, b};
        }
        return {nullptr, nullptr};
    }

    // Selects and takes a pair; the second click's event.
    KOV::i32 TakePair(std::pair<CHIP*, CHIP*> pair) {
        EXPECT_EQ(ClickOn(pair.first), 0);
        return ClickOn(pair.second);
    }

    // The first chip with the face; a stand-in chip (and a failure) when there is none.
    CHIP* ChipWithFace(int face) {
        for (CHIP* chip : m_board->m_chips)
            if (chip->m_face == face) return chip;
        ADD_FAILURE() << "no chip with face " << face;
        return &m_missing;
    }

    // The chip resting at (posx, posy) half tiles from the origin.
    CHIP* ChipAt(float posx, float posy = 0) {
        for (CHIP* chip : m_board->m_chips)
            if (chip->m_rest_x == m_board->m_origin_x + (posx + kMargin) * 30 &&
                chip->m_rest_y == m_board->m_origin_y + (posy + kMargin) * 38)
                return chip;
        ADD_FAILURE() << "no chip at " << posx << ", " << posy;
        return &m_missing;
    }

    PLAYER_BONUS& Shuffle() { return m_profile.m_bonuses[1]; }

    BOARD_SETTINGS m_settings;
    TempFolder m_temp;
    KOV::KC_FILE_SYSTEM m_files = m_temp.Files();
    KOV::KC_REPOSITORY m_repository{&m_files};
    KOV::KC_INPUT m_input;
    KOV::KC_RANDOM m_random;
    KOV::KC_RENDER m_render;
    KOV::KC_RECORDING_DEVICE* m_device = nullptr;
    PLAYER_PROFILE m_profile;
    std::unique_ptr<MAHJONG_BOARD> m_board;
    CHIP m_missing{nullptr, -1000, -1000, 0, false, false};

private:
    KOV::KC_ENGINE* m_saved_engine = nullptr;
    KOV::KC_INPUT* m_saved_input = nullptr;
    KOV::KC_RANDOM* m_saved_random = nullptr;
    KOV::KC_RANDOM* m_saved_particle_random = nullptr;
    KOV::KC_RENDER* m_saved_render = nullptr;
    KOV::KC_REPOSITORY* m_saved_repository = nullptr;
};

}  // namespace kov_test
