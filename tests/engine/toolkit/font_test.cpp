#include <kov/font.h>
#include <kov/linebox.h>

#include <pugixml.hpp>

#include <cmath>
#include <limits>
#include <string>

#include "engine/toolkit/toolkit_fixture.h"

using namespace KOV;
using kov_test::DRAWN_QUAD;

namespace {

// A 128 x 64 page: space (the lowest code, 4 x 12, so the pivot is (2, 6)), A 10 wide, B 12 wide,
// C with a negative y offset as generated fonts write it, and the caret glyph.
constexpr const char* kGlyphs = R"(<font>
  <info face="test"/>
  <common lineHeight="12" base="10"/>
  <pages><page id="0" file="page.png"/></pages>
  <chars count="5">
    <char id="32" x="0" y="0" width="4" height="12" xoffset="0" yoffset="0"/>
    <char id="65" x="4" y="0" width="10" height="12" xoffset="1" yoffset="0"/>
    <char id="66" x="14" y="32" width="12" height="12" xoffset="0" yoffset="0"/>
    <char id="67" x="30" y="0" width="8" height="12" xoffset="0" yoffset="-3"/>
    <char id="124" x="26" y="0" width="2" height="12" yoffset="0"/>
  </chars>
</font>)";

class FontTest : public kov_test::ToolkitFixture {
protected:
    void SetUp() override {
        ToolkitFixture::SetUp();
        ASSERT_TRUE(m_doc.load_string(kGlyphs));
        m_font = std::make_unique<KC_FONT>(m_doc.child("font"), Texture(128, 64));
        m_font->m_spacing = -5;
    }
    // Left edges and tops of the glyph boxes drawn, with the page pivot (2, 6) added back.
    std::vector<std::pair<f32, f32>> Pens() {
        std::vector<std::pair<f32, f32>> pens;
        for (const DRAWN_QUAD& q : Quads()) pens.emplace_back(q.Left() + 2, q.Top() + 6);
        return pens;
    }
    using Pen = std::pair<f32, f32>;

    pugi::xml_document m_doc;
    std::unique_ptr<KC_FONT> m_font;
};

TEST_F(FontTest, LoadsGlyphsWithSignedNumbersAndPivotsAtTheLowestGlyph) {
    EXPECT_EQ(m_font->m_line_height, 12);
    EXPECT_EQ(m_font->m_glyph_count, 5);
    EXPECT_EQ(m_font->m_size, 20);
    EXPECT_EQ(m_font->FindGlyph('C')->yoffset, -3);
    const KC_GLYPH* b = m_font->FindGlyph('B');
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->left, 14.0f / 128);
    EXPECT_FLOAT_EQ(b->top, 0.5f);
    EXPECT_FLOAT_EQ(b->right, 26.0f / 128);
    EXPECT_FLOAT_EQ(b->bottom, 44.0f / 64);
    EXPECT_EQ(m_font->m_page->m_placement->m_pivot_x, 2.0f);
    EXPECT_EQ(m_font->m_page->m_placement->m_pivot_y, 6.0f);
    EXPECT_EQ(m_font->GetGlyphWidth('Z'), 0);
}

TEST_F(FontTest, FontWithoutGlyphsFailsAndPrintsNothing) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<font><common lineHeight='9'/><chars count='0'/></font>"));
    KC_FONT empty(doc.child("font"), Texture(8, 8));
    EXPECT_EQ(empty.Load(doc.child("font"), Texture(8, 8)), -1);
    empty.DrawText(0, 0, "AB");
    empty.PrintW(0, 0, L"AB");
    EXPECT_TRUE(Quads().empty());
}

TEST_F(FontTest, GlyphBoxTakesItsTextureCellAndYOffset) {
    EXPECT_EQ(m_font->DrawGlyph('C', 100, 50), 8);
    EXPECT_EQ(m_font->DrawGlyph('?', 100, 50), 0);
    m_font->m_page->m_placement->m_scale_y = 2.0f;
    m_font->DrawGlyph('C', 100, 50);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].Left(), 98);
    EXPECT_FLOAT_EQ(quads[0].Top(), 50 - 3 - 6);
    EXPECT_FLOAT_EQ(quads[0].Right(), 106);
    EXPECT_FLOAT_EQ(quads[0].Bottom(), 50 - 3 + 6);
    EXPECT_FLOAT_EQ(quads[0].v[0].u, 30.0f / 128);
    EXPECT_FLOAT_EQ(quads[0].v[2].v, 12.0f / 64);
    EXPECT_FLOAT_EQ(quads[1].Top(), 50 - 6 - 12);  // the offset follows the y scale
}

// Where the first glyph of "AB" (12 wide with spacing -5) starts, per alignment.
TEST_F(FontTest, OneLineOffsetsOverAllNineAlignments) {
    struct Case {
        i32 alignment;
        f32 narrow_x, wide_x, y;
    };
    const Case cases[] = {
        {0, 0, 0, 0},      {1, -6, -6, 6}, {2, 0, -12, 0}, {3, 0, 0, -3},  {4, -6, -6, -3},
        {5, -12, -12, -3}, {6, 0, 0, 0},   {7, -6, -6, 0}, {8, 0, -12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        m_font->m_alignment = static_cast<KC_ALIGNMENT>(c.alignment);
        m_font->DrawText(100, 200, "AB");
        EXPECT_EQ(Pens(), (std::vector<Pen>{{100 + c.narrow_x, 200 + c.y}, {105 + c.narrow_x, 200 + c.y}}));
        m_font->DrawTextW(100, 200, L"AB");
        EXPECT_EQ(Pens(), (std::vector<Pen>{{100 + c.wide_x, 200 + c.y}, {105 + c.wide_x, 200 + c.y}}));
    }
}

// "AB" then "A" (5 wide) on the next line: the second line is aligned by its own width.
TEST_F(FontTest, TwoLinesAlignEachLineAndRaiseTheBlock) {
    struct Case {
        i32 alignment;
        f32 first_x, second_x, narrow_y, wide_y;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},      {1, -6, -2, 12, 12},
        {2, 0, 0, 0, 0},  // narrow; the wide column is checked below
        {4, -6, -2, -6, -12}, {5, -12, -5, -6, -12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        m_font->m_alignment = static_cast<KC_ALIGNMENT>(c.alignment);
        m_font->DrawText(100, 200, "AB\nA");
        EXPECT_EQ(Pens(), (std::vector<Pen>{{100 + c.first_x, 200 + c.narrow_y},
                                            {105 + c.first_x, 200 + c.narrow_y},
                                            {100 + c.second_x, 212 + c.narrow_y}}));
    }
    m_font->m_alignment = ALIGN_TOP_RIGHT;
    m_font->DrawTextW(100, 200, L"AB\nA");
    EXPECT_EQ(Pens(), (std::vector<Pen>{{88, 200}, {93, 200}, {95, 212}}));
    m_font->m_alignment = ALIGN_CENTER;
    m_font->DrawTextW(100, 200, L"AB\nA");
    EXPECT_EQ(Pens(), (std::vector<Pen>{{94, 188}, {99, 188}, {98, 200}}));
}

TEST_F(FontTest, MissingGlyphAdvancesNarrowTextOnlyAndScaleWidensOnlyWideText) {
    m_font->DrawText(0, 0, "A?B");
    EXPECT_EQ(Pens(), (std::vector<Pen>{{0, 0}, {0, 0}}));  // 10 - 5 - 5: B lands where A started
    m_font->DrawTextW(0, 0, L"A?B");
    EXPECT_EQ(Pens(), (std::vector<Pen>{{0, 0}, {5, 0}}));

    m_font->m_page->m_placement->m_scale_x = 2.0f;
    m_font->DrawText(0, 0, "AB");
    m_font->DrawTextW(0, 0, L"AB");
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_FLOAT_EQ(quads[1].Left() - quads[0].Left(), 5);
    EXPECT_FLOAT_EQ(quads[3].Left() - quads[2].Left(), 10);
}

TEST_F(FontTest, WidthsStopAtTheLineFeedAndTruncateScaledSums) {
    EXPECT_EQ(m_font->GetTextWidth("AB\nBBBB"), 12);
    EXPECT_EQ(m_font->GetTextWidthW(L"AB\nBBBB"), 12);
    EXPECT_EQ(m_font->GetTextWidth("A?"), 0);  // 5 - 5
    EXPECT_EQ(m_font->GetTextWidthW(L"A?"), 5);
    m_font->m_page->m_placement->m_scale_x = 1.5f;
    EXPECT_EQ(m_font->GetTextWidthW(L"AB"), 17);  // 7.5 -> 7, then 7 + 10.5 -> 17
}

TEST_F(FontTest, PrintFormatsWithTypedArgumentsIntoBoundedBuffers) {
    m_font->PrintW(0, 0, L"%i/%i %s", 3, 20, std::wstring(L"AB"));
    EXPECT_EQ(std::wstring(m_font->m_text_w), L"3/20 AB");
    EXPECT_EQ(Quads().size(), 3u);   // only the blank, A and B have glyphs
    m_font->PrintW(0, 0, L"%i %i");  // more conversions than arguments print nothing for them
    EXPECT_EQ(std::wstring(m_font->m_text_w), L" ");
    Quads();
    m_font->PrintW(0, 0, nullptr);
    EXPECT_TRUE(Quads().empty()) << "no format draws nothing, not the last text again";
    m_font->Print(0, 0, "%d:%s", -7, L"B");
    EXPECT_EQ(std::string(m_font->m_text), "-7:B");

    // Only the formatted print is cut, and says so once a run; drawn as it stands, a text of any
    // length is drawn whole where the screen holds it (seven lines of a hundred).
    std::wstring long_text;
    for (int line = 0; line < 7; ++line) long_text += std::wstring(100, L'A') + (line < 6 ? L"\n" : L"");
    Quads();
    testing::internal::CaptureStderr();
    m_font->PrintW(0, 0, L"%s", long_text);
    EXPECT_EQ(std::wstring(m_font->m_text_w).size(), 599u);
    m_font->Print(0, 0, "%s", long_text);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(m_font->m_text).size(), 596u);
    EXPECT_EQ(m_font->m_text[599], 0);
    EXPECT_NE(errors.find("A formatted text fills the font's buffer of 599 characters"), std::string::npos);
    EXPECT_EQ(errors.find("characters", errors.find("characters") + 10), std::string::npos)
        << "said once: " << errors;
    Quads();
    m_font->DrawTextW(0, 20, long_text.c_str());
    EXPECT_EQ(Quads().size(), 700u);
}

TEST_F(FontTest, PrintAtTruncatesThePosition) {
    m_font->PrintAtW(KC_POINT(10.75f, 20.5f), L"A");
    EXPECT_EQ(Pens(), (std::vector<Pen>{{10, 20}}));
}

// A position or pen from damaged data (a NaN slide, a huge scale, a coordinate of INT_MAX) is held
// to +-2^24 pixels before it is cast or summed: the sanitizer build stopped on both before.
TEST_F(FontTest, PositionsThatAreNotSaneAreHeldBeforeTheyAreCastOrSummed) {
    constexpr f32 kEdge = 16777216.0f;  // 2^24
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    // Held pens far off the screen draw nothing there: what is not on the screen is not sent.
    const struct {
        f32 x, y;
        std::vector<Pen> pens;
    } cases[] = {
        {nan, nan, {{0, 0}}},     {inf, -inf, {}}, {1e30f, -1e30f, {}}, {2147483647.0f, -2147483648.0f, {}},
        {-5.5f, 7.9f, {{-5, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        m_font->PrintAtW(KC_POINT(c.x, c.y), L"A");
        EXPECT_EQ(Pens(), c.pens);
    }
    const i32 huge = std::numeric_limits<i32>::max();
    for (const KC_ALIGNMENT alignment : {ALIGN_TOP_LEFT, ALIGN_CENTER, ALIGN_BOTTOM_RIGHT}) {
        SCOPED_TRACE(alignment);
        m_font->m_alignment = alignment;
        m_font->m_spacing = huge;
        m_font->DrawText(huge, -huge - 1, "AB\nBA");
        m_font->DrawTextW(-huge - 1, huge, L"AB\nBA");
        for (const DRAWN_QUAD& q : Quads()) {
            EXPECT_LE(std::fabs(q.Left()), 4 * kEdge);
            EXPECT_LE(std::fabs(q.Top()), 4 * kEdge);
        }
        // An endless scale draws endless glyphs, but the pen and the widths stay whole numbers.
        m_font->m_page->m_placement->m_scale_x = inf;
        EXPECT_EQ(m_font->GetTextWidthW(L"ABBA"), static_cast<i32>(kEdge));
        m_font->DrawTextW(huge, huge, L"ABBA");
        m_font->m_page->m_placement->m_scale_x = 1.0f;
        Quads();
    }
}

// ---- texts far longer than the screen ----

// Glyph i of a line of A (each 10 wide, spacing -5) has its box from `base` + 5 i on, 10 wide: the
// indices of those that meet [left, right).
std::pair<std::size_t, std::size_t> ShownRange(f32 base, std::size_t n, f32 left, f32 right) {
    std::size_t first = n, last = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const f32 l = base + 5.0f * static_cast<f32>(i);
        if (l + 10.0f > left && l < right) {
            first = std::min(first, i);
            last = i;
        }
    }
    return {first, last};
}

// Exactly the glyphs that meet the screen (or the box) are sent, in a row without a gap: the cut
// lies where the screen ends, on both sides, narrow and wide, short and laid out once.
TEST_F(FontTest, ATextFarLongerThanTheScreenSendsOnlyTheGlyphsThatShowUpToTheEdges) {
    struct Case {
        const char* name;
        KC_ALIGNMENT alignment;
        i32 x;
        std::size_t length;
        bool wide;
    };
    const Case cases[] = {
        {"left, short", ALIGN_TOP_LEFT, 0, 3000, true},
        {"left, long", ALIGN_TOP_LEFT, 0, 200000, true},
        {"centre, long", ALIGN_CENTER, 512, 200000, true},
        {"right, long", ALIGN_RIGHT, 1000, 200000, true},
        {"centre, wider than the pen reaches", ALIGN_CENTER, 512, 5u << 20, true},
        {"centre, short", ALIGN_CENTER, 300, 3000, true},
        {"narrow left", ALIGN_TOP_LEFT, 10, 20000, false},
        {"narrow centre", ALIGN_CENTER, 512, 20000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_font->m_alignment = c.alignment;
        const std::wstring wide(c.length, L'A');
        const std::string narrow(c.length, 'A');
        i32 ox = 0;
        if (c.wide) {
            ox = m_font->GetOffsetXW(wide.c_str());
            m_font->DrawTextW(c.x, 400, wide.c_str());
        } else {
            ox = m_font->GetOffsetX(narrow.c_str());
            m_font->DrawText(c.x, 400, narrow.c_str());
        }
        const auto quads = Quads();
        const auto [first, last] = ShownRange(static_cast<f32>(c.x + ox - 2), c.length, 0, 1024);
        ASSERT_LT(first, c.length);
        ASSERT_EQ(quads.size(), last - first + 1);
        EXPECT_FLOAT_EQ(quads.front().Left(),
                        static_cast<f32>(c.x + ox - 2) + 5.0f * static_cast<f32>(first));
        for (std::size_t k = 1; k < quads.size(); ++k)
            ASSERT_FLOAT_EQ(quads[k].Left() - quads[k - 1].Left(), 5);
    }
}

// Lines below the screen end the text; lines above it are passed over, however many there are.
TEST_F(FontTest, ATextOfManyLinesSendsOnlyTheLinesOnTheScreen) {
    std::wstring lines;
    for (int i = 0; i < 100000; ++i) lines += L"AB\n";
    struct Case {
        i32 y;
        i32 first_line, last_line;  // a line's glyphs reach from 6 above its pen to 6 below
    };
    const Case cases[] = {{100, 0, 56}, {-5000, 417, 481}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        m_font->DrawTextW(0, c.y, lines.c_str());
        const auto quads = Quads();
        ASSERT_EQ(quads.size(), 2u * static_cast<std::size_t>(c.last_line - c.first_line + 1));
        EXPECT_FLOAT_EQ(quads.front().Top(), static_cast<f32>(c.y + 12 * c.first_line - 6));
        EXPECT_FLOAT_EQ(quads.back().Top(), static_cast<f32>(c.y + 12 * c.last_line - 6));
    }
}

// A line box shows its text within its background's box only: a long name set into it sends the
// glyphs that meet the box, left or right aligned, and no caret past its edge.
TEST_F(FontTest, ALineBoxSendsOnlyTheGlyphsWithinItsBox) {
    KC_GUI_LINEBOX box(Texture(200, 40), m_font.get());
    box.SetPosition(500, 300);  // its background reaches from 400 to 600
    box.m_caret_visible = 1;
    box.SetText(std::wstring(20000, L'A'));
    struct Case {
        KC_ALIGNMENT alignment;
        std::size_t glyphs;
        f32 first_left, last_left;
    };
    // Left: the text starts at 412 and the 39th glyph would start at 602. Right: it ends with a
    // glyph at 599 and the caret after it at 602; the one at 389 would end at 399.
    const Case cases[] = {{ALIGN_LEFT, 38, 412, 597}, {ALIGN_RIGHT, 42, 394, 599}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        box.SetAlignment(c.alignment);
        Quads();
        box.Draw();
        auto quads = Quads();
        ASSERT_FALSE(quads.empty());
        quads.erase(quads.begin());  // the background
        ASSERT_EQ(quads.size(), c.glyphs);
        EXPECT_FLOAT_EQ(quads.front().Left(), c.first_left);
        EXPECT_FLOAT_EQ(quads.back().Left(), c.last_left);
        for (std::size_t k = 1; k < quads.size(); ++k)
            ASSERT_FLOAT_EQ(quads[k].Left() - quads[k - 1].Left(), 5);
    }
}

// A text laid out in a box stays in it: only the lines that lie wholly within the box's height are
// drawn, every one of them that does, and of them only the glyphs wholly within its width; short
// and long (laid out once) alike. A line of this font reaches from 9 above its pen y (C's y offset
// of -3 and the pivot of 6) to 6 below it, so at pen y 100 line n spans 91 + 12n .. 106 + 12n,
// though A and B reach only from 94 + 12n and C only down to 103 + 12n.
TEST_F(FontTest, ATextLaidOutInABoxDrawsOnlyTheLinesAndGlyphsWhollyWithinIt) {
    struct Case {
        const char* name;
        const wchar_t* line;
        std::size_t lines;
        KC_TEXT_BOX box;
        i32 first_line, last_line;
        std::size_t glyphs_per_line;
        f32 glyph_top;  // of the line's glyphs, from its pen y
    };
    const Case cases[] = {
        {"short, the box ends where line 4 does", L"AB", 20, {0, 91, 1024, 154}, 0, 4, 2, -6},
        {"short, a pixel short of it", L"AB", 20, {0, 91, 1024, 153}, 0, 3, 2, -6},
        {"long, the box ends where line 4 does", L"AB", 100000, {0, 91, 1024, 154}, 0, 4, 2, -6},
        {"long, a pixel short of it", L"AB", 100000, {0, 91, 1024, 153}, 0, 3, 2, -6},
        {"the first line reaches above the box though A and B would not",
         L"AB",
         20,
         {0, 92, 1024, 154},
         1,
         4,
         2,
         -6},
        {"line 4 reaches past the box though C would not", L"CC", 20, {0, 91, 1024, 153}, 0, 3, 2, -9},
        {"long, line 4 reaches past the box though C would not",
         L"CC",
         100000,
         {0, 91, 1024, 153},
         0,
         3,
         2,
         -9},
        {"B reaches past the box's right edge", L"AB", 20, {0, 91, 114, 154}, 0, 4, 1, -6},
        {"long, B past the right edge", L"AB", 100000, {0, 91, 114, 154}, 0, 4, 1, -6},
    };
    EXPECT_FLOAT_EQ(m_font->GetLineTop(100), 91);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring text;
        for (std::size_t i = 0; i < c.lines; ++i) text += std::wstring(c.line) + L"\n";
        Quads();
        testing::internal::CaptureStderr();
        m_font->DrawTextW(100, 100, text, c.box);
        testing::internal::GetCapturedStderr();
        const auto quads = Quads();
        const std::size_t lines = static_cast<std::size_t>(c.last_line - c.first_line + 1);
        ASSERT_EQ(quads.size(), lines * c.glyphs_per_line);
        for (const DRAWN_QUAD& q : quads) {
            EXPECT_GE(q.Left(), c.box.left);
            EXPECT_LE(q.Right(), c.box.right);
            EXPECT_GE(q.Top(), c.box.top);
            EXPECT_LE(q.Bottom(), c.box.bottom);
        }
        EXPECT_FLOAT_EQ(quads.front().Top(), static_cast<f32>(100 + 12 * c.first_line) + c.glyph_top);
        EXPECT_FLOAT_EQ(quads.back().Top(), static_cast<f32>(100 + 12 * c.last_line) + c.glyph_top);
    }
}

// One line on stderr for a text too long to show whole, once however often it is drawn; none for
// a text that only stands partly off the screen.
TEST_F(FontTest, ATextTooLongToShowWholeIsSaidOnceAndOneThatFitsIsNot) {
    const std::wstring long_text = L"Hello, " + std::wstring(5000, L'B');
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame) {
        m_font->DrawTextW(0, 100, long_text.c_str());
        m_font->DrawTextW(-3, -3, L"AB");     // partly off the screen
        m_font->DrawTextW(-500, 100, L"AB");  // wholly off it
        m_font->DrawText(0, 100, "ABABABABABABABABABABABABABABABABAB");
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    Quads();
    const std::string line =
        "A text of 5007 characters is too long to show whole; only what fits is drawn: \"Hello, " +
        std::string(33, 'B') + "...\"\n";
    EXPECT_EQ(errors, line);
}

}  // namespace
