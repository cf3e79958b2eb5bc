// Trophies: which one each event awards and in what order, what an award leaves behind, and the
// card of one trophy with its place on the shelf.
#include "game/shell/trophies_fixture.h"

#include "core/board.h"
#include "core/consts.h"
#include "core/hud.h"
#include "shell/message_box.h"
#include "shell/pack_entry.h"
#include "shell/trophies.h"

#include <kov/font.h>
#include <kov/sprite.h>

#include <functional>
#include <vector>

using kov_test::kConcealedWidth;
using kov_test::TrophiesTest;
using kov_test::TrophyPictureWidth;

namespace {

// Plays award checks against a real board. The helpers write the values the checks depend on
// straight into the profile, the HUD, the board and the manager, so no level has to be played.
class TrophyAwardsTest : public TrophiesTest {
protected:
    void SetUp() override {
        TrophiesTest::SetUp();
        // A fatal failure inside the helper only returns from the helper; this wrapper ends SetUp
        // as well, before the next line uses the board.
        ASSERT_NO_FATAL_FAILURE(kov_test::StartManagerBoard(*m, "pk1lv1.xml"));
        ASSERT_NE(m->m_board->m_hud, nullptr);
    }

    // A player with nothing: no score, no trophies, no level finished; pack 1, level 1 played.
    void ClearPlayer() {
        PLAYER_PROFILE& p = *m->m_profile;
        p.m_totalscore = 0;
        p.m_totaltilesremoved = 0;
        p.m_totalbonusused = 0;
        p.m_xp = 0;
        p.m_trophies.clear();
        for (auto& pack : p.m_level_results) pack.fill(NO_RESULT);
        m->m_board->m_hud->m_multiplier = 1;
        // Pack and level are held twice, by the board and by the manager. The helpers always set
        // both, so the two cannot disagree during a check.
        m->m_board->m_pack = m->m_pack = 1;
        m->m_board->m_level = m->m_level = 1;
    }

    // `count` levels with three stars, pack by pack from the first.
    void ThreeStarLevels(int count) {
        for (int i = 0; i < count; ++i) {
            // The division picks the pack and the remainder the level: i equal to LEVELS_PER_PACK
            // is the first level of the second pack.
            m->m_profile->m_level_results[static_cast<std::size_t>(i / LEVELS_PER_PACK)]
                                         [static_cast<std::size_t>(i % LEVELS_PER_PACK)] = 3;
        }
    }

    // The level just played, on the board and in the manager, with its result.
    void Played(int pack, int level, int stars) {
        // Pack and level count from 1, the result table from 0: Played(3, 20, 3) stores 3 stars in
        // m_level_results[2][19]. It overwrites what ThreeStarLevels stored there, so it has to be
        // called after it.
        m->m_board->m_pack = m->m_pack = pack;
        m->m_board->m_level = m->m_level = level;
        m->m_profile
            ->m_level_results[static_cast<std::size_t>(pack - 1)][static_cast<std::size_t>(level - 1)] =
            stars;
    }
};

}  // namespace

// Runs a table of cases, each sending several codes to one player. An awarded trophy becomes
// owned, so the next check with the same code moves on to the following one, and a final 0 shows
// that nothing is left to give.
TEST_F(TrophyAwardsTest, EachCheckAwardsTheFirstUnownedTrophyWhoseConditionHoldsAndNoMore) {
    // The experience cases read m_packs[2], so a shorter pack list has to stop the test here.
    ASSERT_GE(m->m_packs.size(), 6u);
    const KOV::i32 pair = BOARD_EVENT_PAIR_REMOVED;
    const KOV::i32 won = BOARD_EVENT_LEVEL_WON;
    const struct {
        const char* name;
        std::function<void()> setup;
        std::vector<KOV::i32> owned;
        std::vector<KOV::i32> codes;
        std::vector<KOV::i32> awarded;  // per code; 0 for none
    } cases[] = {
        {"a score of 600000 gives trophy 1, then 2, then nothing",
         [&] { m->m_profile->m_totalscore = 600000; },
         {},
         {pair, pair, pair},
         {1, 2, 0}},
        {"tiles removed are tried after the score",
         [&] { m->m_profile->m_totaltilesremoved = 5000; },
         {},
         {pair, pair, pair},
         {15, 16, 0}},
        {"a multiplier of 6 gives nothing", [&] { m->m_board->m_hud->m_multiplier = 6; }, {}, {pair}, {0}},
        {"a multiplier of exactly 10 gives 22",
         [&] { m->m_board->m_hud->m_multiplier = 10; },
         {21},
         {pair, pair},
         {22, 0}},
        {"the multiplier of 5 with 21 owned gives nothing",
         [&] { m->m_board->m_hud->m_multiplier = 5; },
         {21},
         {pair},
         {0}},
        {"shuffles used",
         [&] { m->m_profile->m_totalbonusused = 100; },
         {},
         {BOARD_EVENT_BONUS_USED, BOARD_EVENT_BONUS_USED, BOARD_EVENT_BONUS_USED},
         {18, 19, 0}},
        {"shuffles do not count for a pair", [&] { m->m_profile->m_totalbonusused = 300; }, {}, {pair}, {0}},
        {"level 20 of pack 3 gives 11 first, the count trophy comes with the next finish",
         [&] {
             // With the level just played there are 31 three-star levels. That already earns 24,
             // yet the first check gives only 11; the second gives 24 and the third finds nothing
             // more.
             ThreeStarLevels(30);
             Played(3, 20, 3);
         },
         {},
         {won, won, won},
         {11, 24, 0}},
        {"a two-star finish never gives a count trophy",
         [&] {
             // Sixty levels are more than the 31 that earned trophy 24 above, so only the two
             // stars of the level just played hold the award back.
             ThreeStarLevels(60);
             Played(4, 5, 2);
         },
         {},
         {won},
         {0}},
        {"every level with three stars",
         [&] {
             // One finish satisfies three trophies at once, and they still come one per check,
             // lowest id first.
             ThreeStarLevels(120);
             Played(2, 5, 3);
         },
         {},
         {won, won, won, won},
         {24, 25, 26, 0}},
        {"119 three-star levels are not all",
         [&] {
             // Level 1 of pack 1 is already among the 119, so playing it adds none. Trophies 24
             // and 25 are owned from the start, which leaves 26 as the only count trophy that
             // could come.
             ThreeStarLevels(119);
             Played(1, 1, 3);
         },
         {24, 25},
         {won},
         {0}},
        {"experience for packs 2 and 3 gives 4 now and 5 at the next check",
         [&] { m->m_profile->m_xp = static_cast<KOV::f32>(m->m_packs[2]->m_xp); },
         {},
         {RANK_TROPHY_CHECK, RANK_TROPHY_CHECK, RANK_TROPHY_CHECK},
         {4, 5, 0}},
        {"an owned rank trophy is skipped",
         [&] { m->m_profile->m_xp = static_cast<KOV::f32>(m->m_packs[2]->m_xp); },
         {4},
         {RANK_TROPHY_CHECK},
         {5}},
        {"any other code awards nothing",
         [&] {
             // The score is above the one that gave trophies 1 and 2, and the uses above those
             // that gave 18 and 19. The zeros therefore come from the codes alone.
             m->m_profile->m_totalscore = 2000000;
             m->m_profile->m_totalbonusused = 300;
         },
         {},
         {BOARD_EVENT_SHADING_TOGGLED, BOARD_EVENT_NO_MOVES, 0},
         {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: ClearPlayer wipes what the last case left, including its trophies,
        // before the setup and the owned list are put in.
        ClearPlayer();
        c.setup();
        m->m_profile->m_trophies = c.owned;
        std::vector<KOV::i32> awarded;
        for (const KOV::i32 code : c.codes) {
            const std::size_t before = m->m_profile->m_trophies.size();
            const bool result = m->CheckBoardTrophies(code);
            // Growth by exactly one is required. If a check added two trophies and returned true,
            // grew would be false and the comparison below would fail.
            const bool grew = m->m_profile->m_trophies.size() == before + 1;
            EXPECT_EQ(result, grew);
            awarded.push_back(grew ? m->m_profile->m_trophies.back() : 0);
        }
        EXPECT_EQ(awarded, c.awarded);
    }
}

// Awards two trophies in a row: the card must show the later one, while the profile keeps both in
// the order they were won.
TEST_F(TrophyAwardsTest, AnAwardAnnouncesTheTrophyAndKeepsItForThePlayerInTheFile) {
    ClearPlayer();
    m->AwardTrophy(9);
    m->AwardTrophy(15);
    ASSERT_NE(m->m_trophy_card, nullptr);
    EXPECT_EQ(m->m_trophy_card->m_id, 15);
    EXPECT_EQ(m->m_trophy_card->m_picture->m_width, TrophyPictureWidth(15));
    EXPECT_EQ(m->m_trophy_box->m_is_message, 1);
    EXPECT_EQ(m->m_trophy_box->m_text, L"");
    // A second profile is read from the players file by name, so the check sees what was saved and
    // not what is in memory.
    const PLAYER_PROFILE saved(m->m_players_file, m->m_profile->m_name);
    EXPECT_EQ(saved.m_trophies, (std::vector<KOV::i32>{9, 15}));
    EXPECT_TRUE(m->IsTrophyOwned(15));
}

// The sign of the id chooses the look: -15 becomes m_id 15 with the concealed picture, but keeps
// the title, text and place of trophy 15.
TEST_F(TrophiesTest, ACardShowsItsTrophyOrConcealsItAtTheTrophysPlace) {
    const KOV::KC_POINT offset = GetMahjongConsts().pos_img_trophy;
    const struct {
        const char* name;
        KOV::i32 id;
        KOV::i32 shown_id;
        int width, height;
        std::wstring title;
        std::wstring text;
    } cases[] = {
        {"owned", 15, 15, TrophyPictureWidth(15), 20, L"Title 15", L"Text 15"},
        {"concealed", -15, 15, kConcealedWidth, 20, L"Title 15", L"Text 15"},
        {"concealed first place", -1, 1, kConcealedWidth, 20, L"Title 1", L"Text 1"},
        // Not in trophies.xml: the default picture and the table's text for a missing key.
        {"unknown", 40, 40, 16, 16, L"etwas", L"etwas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TROPHY_CARD card(c.id, KOV::GetXmlByName("trophies.xml"));
        EXPECT_EQ(card.m_id, c.shown_id);
        EXPECT_EQ(card.m_picture->m_width, c.width);
        EXPECT_EQ(card.m_title, c.title);
        EXPECT_EQ(card.m_text, c.text);
        // The place is looked up by the shown id, because a negative id has none. Unknown id 40
        // gets -1000, -1000, and the offset is added to that just the same.
        const KOV::KC_POINT place = TrophyShelfPlace(c.shown_id);
        EXPECT_EQ(card.m_picture->GetPosition().x, place.x + offset.x);
        EXPECT_EQ(card.m_picture->GetPosition().y, place.y + offset.y);
        // It stands on the middle of its bottom edge.
        EXPECT_EQ(card.m_picture->m_placement->m_pivot_x, static_cast<KOV::f32>(c.width / 2));
        // The y pivot is the full height, which is the bottom edge. The x pivot above is halved in
        // whole numbers: the 115 pixels of trophy 15 give 57.
        EXPECT_EQ(card.m_picture->m_placement->m_pivot_y, static_cast<KOV::f32>(c.height));
    }
    // Without a document the card must still be built, with the same text as for an id that is not
    // listed.
    TROPHY_CARD without_file(3, nullptr);
    EXPECT_EQ(without_file.m_title, L"etwas");
}

// Needs no loaded game, as the place depends on the id alone. Neighbouring ids can share a place,
// as 1 and 3 or 24 and 26 do. The second page repeats the columns of the first 1425 further right:
// 395 becomes 1820 and 741 becomes 2166. Ids outside 1 to 26 land at -1000, -1000.
TEST(TrophyShelfPlace, TwelvePlacesOverTwoPagesAndNoneForOtherIds) {
    const struct {
        KOV::i32 id;
        KOV::f32 x, y;
    } cases[] = {
        {1, 395, 252},   {3, 395, 252},   {4, 741, 252},     {8, 741, 252},      {9, 395, 452},
        {10, 741, 452},  {11, 395, 652},  {12, 741, 652},    {13, 1820, 252},    {14, 2166, 252},
        {15, 1820, 452}, {17, 1820, 452}, {18, 2166, 452},   {21, 1820, 652},    {23, 1820, 652},
        {24, 2166, 652}, {26, 2166, 652}, {0, -1000, -1000}, {27, -1000, -1000}, {-3, -1000, -1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const KOV::KC_POINT place = TrophyShelfPlace(c.id);
        EXPECT_EQ(place.x, c.x);
        EXPECT_EQ(place.y, c.y);
    }
}

TEST_F(TrophiesTest, DrawingACardLeavesItsFontsCentredAndCopesWithoutFonts) {
    TROPHY_CARD card(2, KOV::GetXmlByName("trophies.xml"));
    // Both fonts start with an alignment other than centred, so the centred result can only come
    // from Draw.
    m->m_font->m_alignment = KOV::ALIGN_BOTTOM_RIGHT;
    m->m_title_font->m_alignment = KOV::ALIGN_TOP_RIGHT;
    card.Draw(m->m_title_font, m->m_font);
    EXPECT_EQ(m->m_font->m_alignment, KOV::ALIGN_CENTER);
    EXPECT_EQ(m->m_title_font->m_alignment, KOV::ALIGN_CENTER);
    // Nothing is compared here; the test passes if the call returns.
    card.Draw(nullptr, nullptr);
}
