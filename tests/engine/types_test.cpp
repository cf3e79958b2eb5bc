/*
 * Fails the build when a basic type changes width, and pins one result code's value.
 */
#include <kov/types.h>

#include <gtest/gtest.h>

TEST(TypesTest, FixedSizesMatchTheDataFormats) {
    static_assert(sizeof(KOV::u8) == 1 && sizeof(KOV::u16) == 2 && sizeof(KOV::u32) == 4);
    static_assert(sizeof(KOV::f32) == 4 && sizeof(wchar_t) == 4);
    EXPECT_EQ(KOV::KC_RESULT_CLICKED, -102);
}
