/*
 * Checks a one-line text box by feeding keys, characters and clicks into the input state and
 * calling its handlers directly. The fixture builds a small font from XML and a focused box that
 * uses it, then the tests follow the text, caret, focus and returned event. Later tests cover the
 * blink, the UTF-8 copy, the drawn quads and the release of the background texture.
 */
#include <kov/callback.h>
#include <kov/font.h>
#include <kov/hit_area.h>
#include <kov/linebox.h>
#include <kov/progress.h>

#include <pugixml.hpp>

#include <cwctype>
#include <string>

#include "engine/toolkit/toolkit_fixture.h"

using namespace KOV;

namespace {

// Every glyph 8 x 8 on a 64 x 64 page; the lowest code (the blank, never typed) sets a (4, 4) pivot.
std::string GlyphXml() {
    std::string xml = "<font><common lineHeight='8'/><chars>";
    // Besides the blank these are 1, 2, 5, a, b, c, x, the bar and e acute. The letter q is left
    // out so that a test can type something the font lacks.
    for (const char* c : {"32", "49", "50", "53", "97", "98", "99", "120", "124", "233"}) {
        xml += std::string("<char id='") + c + "' x='0' y='0' width='8' height='8'/>";
    }
    return xml + "</chars></font>";
}

// Global because the callback is a plain function with no object to store its argument in.
uintptr_t g_released = 0;
i32 RecordRelease(uintptr_t texture) {
    g_released = texture;
    return 0;
}

class LineBoxTest : public kov_test::ToolkitFixture {
protected:
    void SetUp() override {
        ToolkitFixture::SetUp();
        ASSERT_TRUE(m_doc.load_string(GlyphXml().c_str()));
        m_font = std::make_unique<KC_FONT>(m_doc.child("font"), Texture(64, 64));
        // A margin of 4 pixels on both sides leaves 192 of the 200 for text.
        m_background = Texture(200, 40);
        m_box = std::make_unique<KC_GUI_LINEBOX>(m_background, m_font.get());
        m_box->SetPosition(500, 300);
        // A box without focus ignores typing, so the editing tests need this.
        m_box->m_focused = 1;
    }
    // One update in which `key` went down and typed `typed`.
    KC_GUI_EVENT* Key(u32 key, wchar_t typed = 0) {
        // Clears the button a former Click left down, so that this update is not taken for another
        // click.
        m_input.m_keys[1] = 0;
        m_input.m_last_key = key;
        m_input.m_chars[0] = typed;
        return m_box->HandleInput();
    }
    // Upper case gives the key code for letters and digits; other characters would need Key with
    // an explicit code.
    KC_GUI_EVENT* Type(wchar_t c) { return Key(static_cast<u32>(std::towupper(static_cast<wint_t>(c))), c); }
    KC_GUI_EVENT* Click(i32 x, i32 y) {
        Mouse(x, y);
        m_input.m_keys[1] = 1;
        m_input.m_last_key = 1;
        m_input.m_chars[0] = 0;
        return m_box->HandleInput();
    }

    pugi::xml_document m_doc;
    std::unique_ptr<KC_FONT> m_font;
    KC_TEXTURE* m_background = nullptr;
    std::unique_ptr<KC_GUI_LINEBOX> m_box;
};

TEST_F(LineBoxTest, EditsAtTheCaret) {
    struct Step {
        u32 key;
        wchar_t typed;
        const wchar_t* text;
        u32 caret;
        u32 code;
    };
    // The steps share one box, so each starts from the text and caret the last one left. Inserting
    // reports a change, but Backspace and Delete return null even when they remove a character.
    const Step steps[] = {
        {'A', L'a', L"a", 1, GUI_EVENT_TEXT_CHANGED},
        {0x25, 0, L"a", 0, 0},  // left arrow
        {'B', L'b', L"ba", 1, GUI_EVENT_TEXT_CHANGED},
        {8, 0, L"a", 0, 0},     // Backspace
        {8, 0, L"a", 0, 0},     // nothing before the caret
        {0x27, 0, L"a", 1, 0},  // right arrow
        {0x27, 0, L"a", 1, 0},  // already at the end
        {0x2E, 0, L"a", 1, 0},  // Delete at the end removes nothing
        {0x25, 0, L"a", 0, 0},
        {0x2E, 0, L"", 0, 0},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(++n);
        const KC_GUI_EVENT* e = Key(s.key, s.typed);
        EXPECT_EQ(m_box->m_text, s.text);
        EXPECT_EQ(m_box->m_caret, s.caret);
        EXPECT_EQ(e != nullptr ? e->m_code : 0u, s.code);
    }
}

TEST_F(LineBoxTest, RefusesWhatItMustNotInsert) {
    m_box->m_excluded = L"x";
    struct Case {
        const char* name;
        u32 key;
        wchar_t typed;
    };
    // The blank and x have glyphs, so their refusal does not come from a missing one. Key 36 is
    // refused although the letter a that comes with it could be typed.
    const Case cases[] = {
        {"space bar", 0x20, L' '}, {"tab", 9, L'\t'},       {"control character", 'A', 1},
        {"excluded", 'X', L'x'},   {"no glyph", 'Q', L'q'}, {"navigation key", 36, L'a'},
        {"nothing typed", 'A', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Key(c.key, c.typed), nullptr);
        EXPECT_EQ(m_box->m_text, L"");
    }
}

TEST_F(LineBoxTest, StopsAtItsMaximumLengthAndWidth) {
    m_box->m_max_length = 3;
    for (wchar_t c : std::wstring(L"abca")) Type(c);
    EXPECT_EQ(m_box->m_text, L"abc");

    // 192 pixels inside: each glyph is 8 wide, and a new one needs room for two more.
    m_box->Clear();
    // Lifts the length limit so that the width alone stops the typing.
    m_box->m_max_length = 0x7FFFFFFF;
    // With 21 glyphs, 21 x 8 + 16 = 184 is below 192 and the 22nd goes in; the other 18 tries are
    // refused.
    for (int i = 0; i < 40; ++i) Type(L'a');
    EXPECT_EQ(m_box->m_text.size(), 22u);  // 22 x 8 + 16 = 192 is not below 192
    EXPECT_EQ(m_box->m_caret, 22u);
    EXPECT_FALSE(m_box->Fits(L'a'));
}

// A text set by its owner (a level's name, a task's value) is edited from its end: Backspace takes
// its last character and typing goes after it, also on a box whose caret stood elsewhere.
TEST_F(LineBoxTest, ASetTextIsEditedFromItsEnd) {
    Type(L'x');
    Key(0x25);  // caret before the x
    // Had the caret stayed at 0, the Backspace below would remove nothing and the c would land in
    // front.
    m_box->SetText(L"ab");
    EXPECT_EQ(m_box->m_caret, 2u);
    Key(8);
    EXPECT_EQ(m_box->m_text, L"a");
    Type(L'c');
    EXPECT_EQ(m_box->m_text, L"ac");
    EXPECT_TRUE(m_box->Fits(L'a'));
}

TEST_F(LineBoxTest, ClicksMoveTheFocus) {
    // The box is 200 x 40 around (500, 300). Less the margin, the clickable half sizes are 96 and
    // 16, borders excluded, so (95, 15) is just inside.
    const KC_GUI_EVENT* inside = Click(500 + 95, 300 + 15);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->m_code, static_cast<u32>(GUI_EVENT_CLICKED));
    EXPECT_EQ(inside->m_id, 1u);
    EXPECT_EQ(m_box->m_focused, 1);

    EXPECT_EQ(Click(500 + 96, 300), nullptr);  // the 4-pixel margin is outside
    EXPECT_EQ(m_box->m_focused, 0);
    EXPECT_EQ(Type(L'a'), nullptr);
    EXPECT_EQ(m_box->m_text, L"");
}

TEST_F(LineBoxTest, TwoBoxesUnderOneRootShareTheFocusByClicks) {
    KC_GUI_LINEBOX other(m_background, m_font.get());
    other.SetPosition(500, 400);
    other.m_focused = 1;
    KC_GUI_OBJECT root(0);
    root.AddChild(m_box.get());
    root.AddChild(&other);
    Mouse(500, 400);
    m_input.m_keys[1] = 1;
    // Both boxes start focused. The first is asked first, misses the click and drops its focus;
    // the second then answers and the root takes the focus too.
    const KC_GUI_EVENT* e = root.DispatchInput();
    ASSERT_NE(e, nullptr);
    // The answer points at the event stored in the box itself, so it lives no longer than the box.
    EXPECT_EQ(e, &other.m_event);
    EXPECT_EQ(m_box->m_focused, 0);
    EXPECT_EQ(other.m_focused, 1);
    EXPECT_EQ(root.m_focused, 1);
}

TEST_F(LineBoxTest, CaretBlinksOnlyWhileFocusedAndKeysRestartIt) {
    SetFrameStep(0.25f);
    std::vector<int> phases;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m_box->Tick(), nullptr);
        phases.push_back(m_box->m_caret_visible);
    }
    // The half second must be passed, not just met: updates at 0.25 s and 0.5 s keep the caret,
    // the one at 0.75 s flips it, and the next flip comes three updates later.
    EXPECT_EQ(phases, (std::vector<int>{1, 1, 0, 0, 0, 1}));
    Key(0x25);
    EXPECT_EQ(m_box->m_caret_visible, 1);
    EXPECT_EQ(m_box->m_blink_timer, 0.5f);
    m_box->m_focused = 0;
    m_box->Tick();
    EXPECT_EQ(m_box->m_caret_visible, 0);
}

TEST_F(LineBoxTest, ActivationFocusesAndReports) {
    m_box->m_focused = 0;
    // Without the activated flag the handler neither reports nor takes the focus.
    EXPECT_EQ(m_box->HandleEvent4(), nullptr);
    m_box->m_activated = 1;
    const KC_GUI_EVENT* e = m_box->HandleEvent4();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_code, static_cast<u32>(GUI_EVENT_ACTIVATED));
    EXPECT_EQ(m_box->m_focused, 1);
}

TEST_F(LineBoxTest, NarrowTextIsUtf8AndNullWhenEmpty) {
    EXPECT_EQ(m_box->GetTextNarrow(), nullptr);
    m_box->m_text = L"125";
    EXPECT_STREQ(m_box->GetTextNarrow(), "125");
    m_box->m_text = L"\u00e9a\u4e2d";
    // The expected bytes are split into pieces because a letter a straight after \xa9 would be
    // read as a further hex digit of the escape.
    EXPECT_STREQ(m_box->GetTextNarrow(),
                 "\xc3\xa9"
                 "a"
                 "\xe4\xb8\xad");
    // Long enough to show that the result is not cut to a small fixed buffer.
    m_box->m_text.assign(5000, L'7');
    EXPECT_EQ(std::string(m_box->GetTextNarrow()), std::string(5000, '7'));
}

TEST_F(LineBoxTest, DrawsTextOnceParentedWithTheCaretBeforeTheCaretCharacter) {
    m_box->m_text = L"ab";
    m_box->m_caret = 1;
    m_box->Draw();
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 4u);  // background, a, b, caret
    EXPECT_FLOAT_EQ(quads[0].Left(), 400);
    EXPECT_FLOAT_EQ(quads[0].Top(), 280);
    // Text starts at 10 - 96 from the centre (500, 300); glyph boxes sit minus the (4, 4) pivot.
    EXPECT_FLOAT_EQ(quads[1].Left(), 414 - 4);
    EXPECT_FLOAT_EQ(quads[1].Top(), 300 - 4);
    EXPECT_FLOAT_EQ(quads[2].Left(), 422 - 4);
    // One glyph of 8 before the caret, 2 pixels back, then the pivot of 4: 416.
    EXPECT_FLOAT_EQ(quads[3].Left(), 414 + 8 - 2 - 4);
    // Boxes can share a font, so a parent left on its page would shift whatever is drawn with it
    // next.
    EXPECT_EQ(m_font->m_page->m_placement->m_parent, nullptr);  // put back afterwards
    EXPECT_EQ(m_font->m_alignment, ALIGN_TOP_LEFT);
}

TEST_F(LineBoxTest, AlignmentColumnsPlaceTheText) {
    struct Case {
        KC_ALIGNMENT asked;
        KC_ALIGNMENT kept;
        f32 x;
    };
    // Just the column of the asked alignment is kept. From the centre, left is 10 - 96 = -86 and
    // right is 10 + 96 = 106.
    const Case cases[] = {
        {ALIGN_TOP_LEFT, ALIGN_LEFT, -86}, {ALIGN_BOTTOM, ALIGN_CENTER, 0}, {ALIGN_RIGHT, ALIGN_RIGHT, 106}};
    for (const Case& c : cases) {
        m_box->SetAlignment(c.asked);
        EXPECT_EQ(m_box->m_alignment, c.kept);
        EXPECT_EQ(m_box->m_text_placement->m_x, c.x);
    }
}

TEST_F(LineBoxTest, GivesItsBackgroundTextureBackWhenDestroyed) {
    KC_CALLBACK* saved = g_on_texture_release;
    KC_CALLBACK release;
    release.m_function = RecordRelease;
    // The callback is a local object, so the saved pointer has to be put back before the test
    // returns.
    g_on_texture_release = &release;
    g_released = 0;
    m_box.reset();
    EXPECT_EQ(g_released, reinterpret_cast<uintptr_t>(m_background));
    KC_TEXTURE* bar = Texture(200, 10);
    delete new KC_GUI_PROGRESS_BAR(bar);
    EXPECT_EQ(g_released, reinterpret_cast<uintptr_t>(bar));
    g_on_texture_release = saved;
}

}  // namespace
