/*
 * Checks a player profile's rules in memory, with no file or engine involved. Each test fills a
 * bare PLAYER_PROFILE through its public fields, makes a call and reads the fields or getters
 * back. The bonus tests cover the two steps behind a charge: the recover value is derived from
 * kind and improvement, then equipped bonuses are filled up to it. The others cover score lookup
 * by pack and level, the reset for a new player and the count of finished levels.
 */
#include "core/player_profile.h"

#include <gtest/gtest.h>

namespace {

TEST(Profile, BonusRecoverFollowsKindAndImprovement) {
    struct Case {
        i32 id;
        i32 impr;
        i32 recover;
    };
    // For id 2 the improvements 1 to 4 give 10, 8, 6 and 4, while 5 falls back to 10. The unknown
    // id 7 keeps the 99 it was given.
    const Case cases[] = {{2, 1, 10}, {2, 4, 4}, {2, 5, 10}, {2, 3, 6}, {2, 2, 8}, {1, 4, 10},
                          {1, 0, 15}, {3, 3, 2}, {3, 9, 4},  {4, 2, 6}, {4, 4, 2}, {7, 4, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " impr " << c.impr);
        PLAYER_PROFILE p;
        p.m_bonuses = {{c.id, 99, 0, c.impr, 1}};
        EXPECT_EQ(p.UpdateBonusRecover(), 1);
        EXPECT_EQ(p.m_bonuses[0].recover, c.recover);
    }
}

TEST(Profile, RechargeFillsOnlyEquippedBonuses) {
    PLAYER_PROFILE p;
    // Only the last field differs in meaning here: 0 leaves the charge at 3, 1 raises it from 1 to
    // the recover value 8.
    p.m_bonuses = {{1, 10, 3, 0, 0}, {2, 8, 1, 1, 1}};
    p.RechargeSetBonuses();
    EXPECT_EQ(p.m_bonuses[0].charge, 3);
    EXPECT_EQ(p.m_bonuses[1].charge, 8);
}

TEST(Profile, BestScoreKeepsTheHigherAndAppendsNewLevels) {
    struct Case {
        const char* name;
        bool stored;
        u64 before;
        u64 after;
    };
    const Case cases[] = {
        {"higher stored", true, 1000, 1000}, {"lower stored", true, 800, 900}, {"none", false, 0, 900}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PLAYER_PROFILE p;
        p.m_levels_info = {{2, 1, 50}};
        if (c.stored) p.m_levels_info.push_back({1, 5, c.before});
        p.SetMaxScore(1, 5, 900);
        EXPECT_EQ(p.GetMaxScore(1, 5), c.after);
        EXPECT_EQ(p.m_levels_info.size(), 2u);
        EXPECT_EQ(p.GetMaxScore(2, 1), 50u);
    }
    PLAYER_PROFILE fresh;
    EXPECT_EQ(fresh.GetMaxScore(3, 3), 0u);
}

TEST(Profile, ResetGivesANewPlayerNothingOfThePreviousOne) {
    PLAYER_PROFILE p;
    p.m_money = 500;
    p.m_levels_info = {{1, 1, 700}};
    p.m_level_results[0][0] = 3;
    p.m_trophies = {4};
    p.m_pack_gc_ids = {{1, "pack.one"}};
    p.Reset(L"Cleo");
    EXPECT_EQ(p.m_name, L"Cleo");
    EXPECT_EQ(p.m_money, 0);
    EXPECT_EQ(p.GetMaxScore(1, 1), 0u);
    EXPECT_TRUE(p.m_levels_info.empty());
    EXPECT_EQ(p.CountCompletedLevels(), 0);
    EXPECT_TRUE(p.m_trophies.empty());
    EXPECT_EQ(p.m_pack_gc_ids.at(1), "pack.one");
    ASSERT_EQ(p.m_bonuses.size(), 4u);
    EXPECT_EQ(p.m_bonuses[1].id, BONUS_TOSSCHIPS);
    EXPECT_EQ(p.m_bonuses[1].impr, 1);
    EXPECT_EQ(p.m_abilities[2].impr, 1);
    EXPECT_EQ(p.m_bonus_slot[0], 0);  // slot 1 becomes 2 only when read back from the file
    EXPECT_EQ(p.m_tileset, "2");
    EXPECT_EQ(p.m_sound_volume, 0.5f);
}

TEST(Profile, CompletedLevelsCountEveryResultSet) {
    PLAYER_PROFILE p;
    EXPECT_EQ(p.CountCompletedLevels(), 0);
    p.m_level_results[0][0] = 1;
    // Sixth pack, last level: the count has to reach the far corner of the table.
    p.m_level_results[5][19] = 3;
    EXPECT_EQ(p.CountCompletedLevels(), 2);
}

}  // namespace
