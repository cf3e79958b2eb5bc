/*
 * Checks how input, ticks and drawing travel through a tree of GUI nodes. Input reaches children
 * before their parent and stops at the first non-null answer, while drawing goes from parent to
 * child. The stubs append a letter and their id to one shared log, so a test compares the whole
 * visiting order as a string.
 */
#include <kov/gui.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KOV;

namespace {

// A control that answers HandleInput with a fixed code and records that it was asked or drawn.
class STUB : public KC_GUI_OBJECT {
public:
    STUB(u32 id, u32 code, std::string* log) : KC_GUI_OBJECT(id), m_code(code), m_log(log) {}
    KC_GUI_EVENT* HandleInput() override {
        *m_log += 'a';
        *m_log += std::to_string(m_event.m_id) + ' ';
        // Written at call time, so a test can change m_code after the tree is built.
        m_event.m_code = m_code;
        return m_code != 0 ? &m_event : nullptr;
    }
    void Draw() override {
        *m_log += 'd';
        *m_log += std::to_string(m_event.m_id) + ' ';
    }
    u32 m_code;
    std::string* m_log;
};

// Root 0 holds 1 and 2, and 1 holds 11. The log is declared ahead of the stubs that keep its
// address, so it outlives them.
struct Tree {
    std::string log;
    STUB root{0, 0, &log};
    STUB first{1, 0, &log};
    STUB first_child{11, 0, &log};
    STUB second{2, 0, &log};
    Tree() {
        root.AddChild(&first);
        first.AddChild(&first_child);
        root.AddChild(&second);
    }
};

TEST(GuiTest, ChildrenAreAskedInOrderAndTheFirstAnswerWins) {
    Tree t;
    t.first_child.m_code = 10;
    t.second.m_code = 7;
    const KC_GUI_EVENT* e = t.root.DispatchInput();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_id, 11u);
    EXPECT_EQ(e->m_code, 10u);
    EXPECT_EQ(t.log, "a11 ");  // neither the answering node's parent nor the second child is asked
}

TEST(GuiTest, NodeAnswersItselfOnlyWhenNoChildDoes) {
    Tree t;
    t.root.m_code = 7;
    const KC_GUI_EVENT* e = t.root.DispatchInput();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_id, 0u);
    EXPECT_EQ(t.log, "a11 a1 a2 a0 ");
}

TEST(GuiTest, FocusingAnswersMoveTheFocusToTheAnsweringSubtree) {
    struct Case {
        u32 code;
        bool moves_focus;
    };
    const Case cases[] = {{2, true}, {7, true}, {8, true}, {11, true}, {10, false}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Tree t;
        t.root.SetFocusTree(true);
        // Root's own flag is cleared so that the test can see a focusing answer set it again.
        t.root.m_focused = 0;
        t.second.m_code = c.code;
        ASSERT_NE(t.root.DispatchInput(), nullptr);
        EXPECT_EQ(t.root.m_focused, c.moves_focus ? 1 : 0);
        EXPECT_EQ(t.first.m_focused, c.moves_focus ? 0 : 1);
        EXPECT_EQ(t.first_child.m_focused, c.moves_focus ? 0 : 1);
        EXPECT_EQ(t.second.m_focused, 1);  // the answering subtree keeps its flags
    }
}

TEST(GuiTest, DisabledNodeSilencesItsSubtreeButStillDraws) {
    Tree t;
    t.second.m_code = 7;
    // With root disabled even the enabled second child, which would answer 7, is never reached.
    t.root.m_enabled = 0;
    EXPECT_EQ(t.root.DispatchInput(), nullptr);
    EXPECT_EQ(t.root.DispatchTick(), nullptr);
    EXPECT_EQ(t.log, "");
    t.root.DrawTree();
    EXPECT_EQ(t.log, "d0 d1 d11 d2 ");

    t.root.m_enabled = 1;
    t.second.m_enabled = 0;
    // Drops the draw entries, leaving just the second dispatch: node 2 is skipped, root is still
    // asked last.
    t.log.clear();
    EXPECT_EQ(t.root.DispatchInput(), nullptr);
    EXPECT_EQ(t.log, "a11 a1 a0 ");
}

TEST(GuiTest, InvisibleNodeHidesItsChildren) {
    Tree t;
    t.first.m_visible = 0;
    t.root.DrawTree();
    EXPECT_EQ(t.log, "d0 d2 ");
}

TEST(GuiTest, PlainNodeHasItsOwnPlacementAndNoEvents) {
    KC_GUI_OBJECT node(5);
    node.SetPosition(3, 4);
    EXPECT_EQ(node.m_placement->m_x, 3.0f);
    EXPECT_EQ(node.m_event.m_id, 5u);
    EXPECT_EQ(node.DispatchTick(), nullptr);
    EXPECT_EQ(node.DispatchEvent2(), nullptr);
    EXPECT_EQ(node.DispatchInput(), nullptr);
    EXPECT_EQ(node.DispatchEvent4(), nullptr);
    EXPECT_EQ(node.GetWidth(), 0.0f);
}

}  // namespace
