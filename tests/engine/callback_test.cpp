/*
 * Checks how callback slots are fired: as a plain slot, as a key slot that carries a code, and
 * through the engine's entry point. Remember serves as the slot's function and leaves its argument
 * in s_seen, so a test sees both that the call took place and what it was given. s_seen outlives a
 * test, so the tests that loop over cases clear it before each one.
 */
#include <kov/callback.h>
#include <kov/engine.h>

#include <gtest/gtest.h>

using KOV::KC_CALLBACK;

namespace {

uintptr_t s_seen = 0;
KOV::i32 Remember(uintptr_t arg) {
    s_seen = arg;
    return 7;
}

}  // namespace

TEST(CallbackTest, ASlotFiresOnlyWithItsFunction) {
    KC_CALLBACK empty;
    KC_CALLBACK full;
    full.m_function = &Remember;
    full.m_arg = 33;
    struct Case {
        const char* name;
        const KC_CALLBACK* slot;
        bool fires;
        KOV::i32 result;
    };
    const Case cases[] = {
        {"no slot", nullptr, false, -1},
        {"slot without function", &empty, false, -1},
        {"slot with function", &full, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_seen = 0;
        // Remember returns 7, so a -1 that is still here afterwards shows that a slot which did
        // not fire left the caller's result alone.
        KOV::i32 result = -1;
        EXPECT_EQ(KOV::FireSlot(c.slot, &result), c.fires);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(s_seen, c.fires ? 33u : 0u);
    }
}

TEST(CallbackTest, KeySlotsPassTheCodeAndTheArgumentOnlyForCodeZero) {
    KC_CALLBACK* slot = KOV::NewCallback(&Remember, 99);
    const struct {
        KOV::u32 code;
        uintptr_t seen;
    } cases[] = {{1, 1}, {16, 16}, {0, 99}};
    for (const auto& c : cases) {
        s_seen = 0;
        EXPECT_TRUE(KOV::FireKeySlot(slot, c.code));
        EXPECT_EQ(s_seen, c.seen) << "code " << c.code;
    }
}

TEST(CallbackTest, ThePointerSizedArgumentKeepsAFullPointer) {
    static int target = 0;
    const auto pointer = reinterpret_cast<uintptr_t>(&target);
    KC_CALLBACK* slot = KOV::NewCallback(&Remember, pointer);
    KOV::FireSlot(slot);
    EXPECT_EQ(s_seen, pointer);
}

TEST(CallbackTest, EntryReturnsMissingNoFunctionOrTheMainResult) {
    KC_CALLBACK without;
    KC_CALLBACK with;
    with.m_function = [](uintptr_t) { return -100500; };
    const struct {
        const char* name;
        KC_CALLBACK* slot;
        KOV::i32 result;
    } cases[] = {
        {"no main slot", nullptr, -108}, {"no function", &without, 0}, {"main result", &with, -100500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KOV::g_on_main = c.slot;
        EXPECT_EQ(KOV::EngineEntry(), c.result);
    }
    // The slot points at a local of this test and must not stay in the global once the test
    // returns.
    KOV::g_on_main = nullptr;
}
