/*
 * Plays scripts of mouse positions and button bytes into the push button and the checkbox, and
 * checks the result, the state and the hooks of each update. The hooks append letters to one
 * global log, which Run clears before every update, so the log gives both which hooks fired and
 * their order. The state lives in the button, so a script can be continued by calling Run again on
 * the same one. The remaining tests check the frame shown, the sizes of quad and hit area, who
 * owns the placement and the borders of the mouse test.
 */
#include <kov/button.h>
#include <kov/sprite.h>

#include <string>

#include "engine/toolkit/toolkit_fixture.h"

using namespace KOV;

namespace {

// Each hook adds its letter to one log, so a script can say which fired and in what order.
std::string g_log;
i32 LogEnter(uintptr_t) {
    // The comma operator appends the letter first and then yields the 0 that the hook returns.
    return g_log += 'e', 0;
}
i32 LogLeave(uintptr_t) {
    return g_log += 'l', 0;
}
i32 LogDown(uintptr_t) {
    return g_log += 'd', 0;
}
i32 LogClick(uintptr_t) {
    return g_log += 'c', 0;
}
i32 LogRight(uintptr_t) {
    return g_log += 'r', 0;
}

constexpr bool kOver = true;
constexpr bool kOff = false;

// One update of a script: where the mouse is, the left and right bytes, and what must follow.
struct STEP {
    bool over;
    // As the scripts use them: 0 is up, 1 the update of the press, 2 and 3 held down, 255 the
    // update of the release.
    u8 left, right;
    i32 result;
    KC_BUTTON_STATE state;
    // Empty as well when the test never called Hook, whatever the button does.
    const char* hooks;  // fired in this update
};

class ButtonTest : public kov_test::ToolkitFixture {
protected:
    void SetUp() override {
        ToolkitFixture::SetUp();
        m_enter.m_function = LogEnter;
        m_leave.m_function = LogLeave;
        m_down.m_function = LogDown;
        m_click.m_function = LogClick;
        m_right.m_function = LogRight;
        g_log.clear();
    }
    template <class BUTTON>
    void Hook(BUTTON& b) {
        // The button keeps pointers to the fixture's callbacks, so it must not be updated after
        // the fixture is gone; the tests keep their buttons local.
        b.m_on_enter = &m_enter;
        b.m_on_leave = &m_leave;
        b.m_on_down = &m_down;
        b.m_on_click = &m_click;
        b.m_on_right_click = &m_right;
    }
    // Runs a script over a button centred on (100, 100); "over" is (100, 100), "off" (300, 300).
    template <class BUTTON>
    void Run(BUTTON& b, std::initializer_list<STEP> steps) {
        int n = 0;
        for (const STEP& s : steps) {
            SCOPED_TRACE("update " + std::to_string(++n));
            // Position and bytes must be in place before Update, which reads them to decide the
            // new state.
            Mouse(s.over ? 100 : 300, s.over ? 100 : 300);
            m_input.m_keys[1] = s.left;
            m_input.m_keys[2] = s.right;
            g_log.clear();
            EXPECT_EQ(b.Update(), s.result);
            EXPECT_EQ(b.m_state, s.state);
            EXPECT_EQ(g_log, s.hooks);
        }
    }
    // The strips hold five frames side by side, so the u of vertex 0 tells the frame: 0.2 is frame
    // 1, 0.8 is frame 4.
    static f32 FrameU(const KC_SPRITE* s) { return s->m_vertices[0].u; }

    KC_CALLBACK m_enter, m_leave, m_down, m_click, m_right;
};

TEST_F(ButtonTest, PushButtonScripts) {
    struct Script {
        const char* name;
        std::vector<STEP> steps;
    };
    // Entering returns 1, or 2 when the left press falls in the same update; a press after the
    // hover returns 0. Leaving drops a press, so a release back over the button only enters again,
    // and a press made outside does not count either. A right click gives the same result as a
    // left one but fires its own hook. With both pressed at once the down hook fires twice, and
    // the left release reports the click with no hook.
    const Script scripts[] = {
        {"hover then leave",
         {{kOver, 0, 0, 1, BUTTON_HOVER, "e"},
          {kOver, 0, 0, 0, BUTTON_HOVER, ""},
          {kOff, 0, 0, 0, BUTTON_NORMAL, "l"},
          {kOff, 0, 0, 0, BUTTON_NORMAL, ""}}},
        {"left click",
         {{kOver, 1, 0, 2, BUTTON_PRESSED, "ed"},
          {kOver, 2, 0, 0, BUTTON_PRESSED, ""},
          {kOver, 3, 0, 0, BUTTON_PRESSED, ""},
          {kOver, 255, 0, KC_RESULT_CLICKED, BUTTON_HOVER, "c"},
          {kOver, 0, 0, 0, BUTTON_HOVER, ""}}},
        {"press over, release off",
         {{kOver, 1, 0, 2, BUTTON_PRESSED, "ed"},
          {kOff, 2, 0, 0, BUTTON_NORMAL, "l"},
          {kOver, 255, 0, 1, BUTTON_HOVER, "e"}}},
        {"press off, release over",
         {{kOff, 1, 0, 0, BUTTON_NORMAL, ""},
          {kOver, 2, 0, 1, BUTTON_HOVER, "e"},
          {kOver, 255, 0, 0, BUTTON_HOVER, ""}}},
        {"right click reports a click too",
         {{kOver, 0, 0, 1, BUTTON_HOVER, "e"},
          {kOver, 0, 1, 0, BUTTON_PRESSED, "d"},
          {kOver, 0, 255, KC_RESULT_CLICKED, BUTTON_HOVER, "r"}}},
        {"both pressed, left released first",
         {{kOver, 0, 0, 1, BUTTON_HOVER, "e"},
          {kOver, 1, 1, 0, BUTTON_PRESSED, "dd"},
          {kOver, 255, 2, KC_RESULT_CLICKED, BUTTON_HOVER, ""},
          {kOver, 0, 255, 0, BUTTON_HOVER, ""}}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        KC_BUTTON button(Texture(250, 50), nullptr, HIT_RECT, 0, 0);
        Hook(button);
        button.SetPosition(100, 100);
        // Run takes an initializer_list, which a vector does not turn into, so the steps go in one
        // at a time and the button carries the state between them.
        for (const STEP& s : script.steps) Run(button, {s});
    }
}

TEST_F(ButtonTest, FrameFollowsTheStateOneUpdateLate) {
    KC_BUTTON button(Texture(250, 50), nullptr, HIT_RECT, 0, 0);
    button.SetPosition(100, 100);
    Run(button, {{kOver, 0, 0, 1, BUTTON_HOVER, ""}});
    // Only the enter shows late: the state is already hover while frame 0 is still up. The press
    // and the release below show their new frames, 2 and 1, within the same update.
    EXPECT_FLOAT_EQ(FrameU(button.m_sprite), 0.0f);
    Run(button, {{kOver, 1, 0, 0, BUTTON_PRESSED, ""}});
    EXPECT_FLOAT_EQ(FrameU(button.m_sprite), 0.4f);
    Run(button, {{kOver, 255, 0, KC_RESULT_CLICKED, BUTTON_HOVER, ""}});
    EXPECT_FLOAT_EQ(FrameU(button.m_sprite), 0.2f);
}

TEST_F(ButtonTest, DisabledAndSelectedButtonsNeverReact) {
    KC_BUTTON button(Texture(250, 50), nullptr, HIT_RECT, 0, 0);
    Hook(button);
    button.SetPosition(100, 100);
    button.SetDisabled();
    // SetDisabled changes the frame by itself, with no update in between.
    EXPECT_FLOAT_EQ(FrameU(button.m_sprite), 0.8f);
    Run(button, {{kOver, 1, 0, 0, BUTTON_DISABLED, ""}, {kOver, 255, 0, 0, BUTTON_DISABLED, ""}});
    EXPECT_FLOAT_EQ(FrameU(button.m_sprite), 0.8f);
    button.m_state = BUTTON_SELECTED;
    Run(button, {{kOver, 255, 255, 0, BUTTON_SELECTED, ""}});
    button.SetNormal();
    // The mouse has stayed over the button all along, yet after SetNormal the next update counts
    // as entering and fires the hook.
    Run(button, {{kOver, 0, 0, 1, BUTTON_HOVER, "e"}});
}

TEST_F(ButtonTest, SizesItsQuadAndHitAreaFromOneFrameOrTheGivenSize) {
    struct Case {
        const char* name;
        KC_HIT_SHAPE shape;
        f32 w, h;
        f32 quad_w, quad_h, hit_w, hit_h;
    };
    // Without a size the button takes one frame, 250 / 5 = 50 wide. A given width of 30.5 is cut
    // to 30 for the quad but kept whole for the hit area. For a circle the width is the diameter:
    // 60 makes a quad of 60 x 60, while the hit area holds 30 as its width.
    const Case cases[] = {
        {"one frame of the strip", HIT_RECT, 0, 0, 50, 50, 50, 50},
        {"given rectangle", HIT_RECT, 30.5f, 20, 30, 20, 30.5f, 20},
        {"circle of width 60", HIT_CIRCLE, 60, 0, 60, 60, 30, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KC_BUTTON button(Texture(250, 50), nullptr, c.shape, c.w, c.h);
        // Vertex 2 is the corner opposite vertex 0, so its position gives the size of the quad.
        EXPECT_EQ(button.m_sprite->m_vertices[2].x, c.quad_w);
        EXPECT_EQ(button.m_sprite->m_vertices[2].y, c.quad_h);
        EXPECT_EQ(button.m_hit_area->m_width, c.hit_w);
        EXPECT_EQ(button.m_hit_area->m_height, c.hit_h);
        EXPECT_EQ(button.m_placement->m_pivot_x, c.quad_w / 2);
        EXPECT_EQ(button.m_placement->m_pivot_y, c.quad_h / 2);
        EXPECT_EQ(button.m_owns_placement, 1);
    }
}

TEST_F(ButtonTest, BorrowedPlacementIsPivotedButNotFreed) {
    // The unique_ptr stays the owner. If Destroy freed the placement, the checks at the end would
    // read freed memory and the pointer would free it a second time.
    auto placement = std::make_unique<KC_PLACEMENT>();
    {
        KC_BUTTON* button = new KC_BUTTON(Texture(100, 20), placement.get(), HIT_RECT, 0, 0);
        EXPECT_EQ(button->m_owns_placement, 0);
        button->SetPosition(40, 30);
        EXPECT_EQ(button->GetPosition().x, 40.0f);
        button->Destroy();
    }
    // One frame is 100 / 5 = 20 wide, and the pivot is half of that.
    EXPECT_EQ(placement->m_pivot_x, 10.0f);
    EXPECT_EQ(placement->m_y, 30.0f);
}

TEST_F(ButtonTest, CheckboxTicksAndUnticksWithClicks) {
    KC_TOGGLE_BUTTON box(Texture(250, 50));
    Hook(box);
    box.m_placement->SetPosition(100, 100, 0);
    // Entering returns 0 here, not 1 as with the push button. While ticked, the state stays
    // BUTTON_SELECTED and neither entering nor leaving fires a hook, though the press and the
    // click still do. The click that unticks ends in hover because the mouse is still over the
    // box.
    Run(box, {
                 {kOver, 0, 0, 0, BUTTON_HOVER, "e"},
                 {kOver, 1, 0, 0, BUTTON_PRESSED, "d"},
                 {kOver, 2, 0, 0, BUTTON_PRESSED, ""},
                 {kOver, 255, 0, KC_RESULT_CLICKED, BUTTON_SELECTED, "c"},  // ticked
                 {kOff, 0, 0, 0, BUTTON_SELECTED, ""},
                 {kOver, 1, 0, 0, BUTTON_SELECTED, "d"},
                 {kOver, 255, 0, KC_RESULT_CLICKED, BUTTON_HOVER, "c"},  // unticked
                 {kOff, 0, 0, 0, BUTTON_NORMAL, "l"},
             });
}

TEST_F(ButtonTest, TickedCheckboxDrawsItsBackgroundThenTheTick) {
    KC_TOGGLE_BUTTON box(Texture(250, 50));
    box.m_state = BUTTON_SELECTED;
    struct Case {
        u8 hover, down;
        f32 background_u;
    };
    // The state stays selected while ticked, so the background is chosen from the hover and
    // left-down flags instead: frame 0, 1 or 2. The tick, frame 3 at u 0.6, is drawn second and so
    // lies on top.
    const Case cases[] = {{0, 0, 0.0f}, {1, 0, 0.2f}, {1, 1, 0.4f}};
    for (const Case& c : cases) {
        box.m_hover = c.hover;
        box.m_left_down = c.down;
        box.Draw();
        const auto quads = Quads();
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_FLOAT_EQ(quads[0].v[0].u, c.background_u);
        EXPECT_FLOAT_EQ(quads[1].v[0].u, 0.6f);
    }
    box.m_state = BUTTON_HOVER;
    box.ShowFrame(BUTTON_HOVER);
    box.Draw();
    EXPECT_EQ(Quads().size(), 1u);
}

TEST_F(ButtonTest, MouseInRectIncludesItsBorders) {
    struct Case {
        i32 x, y;
        bool inside;
    };
    // Both borders count: a rectangle at 10 with a width of 20 takes 10 to 30, and 31 is the first
    // x outside.
    const Case cases[] = {{30, 30, true}, {10, 10, true}, {31, 30, false}, {9, 20, false}, {20, 31, false}};
    for (const Case& c : cases) {
        Mouse(c.x, c.y);
        EXPECT_EQ(IsMouseInRect(10, 10, 20, 20), c.inside) << c.x << ", " << c.y;
    }
}

}  // namespace
