#include <core/music_player.h>

#include <gtest/gtest.h>

#include <map>

// The shuffle's numbers: every value of 0..top equally often, never one above, for ranges that need
// one 15-bit draw and ranges that need two.
TEST(MusicRandomTest, BelowIsUniformOverItsWholeRange) {
    struct Case {
        KOV::u64 top;
        int buckets;
    };
    const Case cases[] = {{0, 1}, {1, 2}, {2, 3}, {20000, 4}, {99999, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        MUSIC_RANDOM random;
        std::map<KOV::u64, int> counts;
        const int draws = 30000;
        for (int i = 0; i < draws; ++i) {
            const KOV::u64 r = random.Below(c.top);
            ASSERT_LE(r, c.top);
            ++counts[r * KOV::u64(c.buckets) / (c.top + 1)];
        }
        for (int b = 0; b < c.buckets; ++b) {
            EXPECT_NEAR(counts[KOV::u64(b)], draws / c.buckets, draws / c.buckets / 20) << "bucket " << b;
        }
    }
}
