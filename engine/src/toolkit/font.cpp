#include <kov/font.h>
#include <kov/screen_record.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace KOV {

namespace {

constexpr i32 kNarrowLimit = KC_FONT::kBufferLength - 4;  // the last four bytes stay zero

// Glyph numbers beyond any page are cut here, so that sums of widths and positions stay in range.
constexpr i64 kGlyphNumberLimit = 1 << 20;

// The leading integer of an attribute, sign included (generated fonts have negative offsets);
// anything else gives 0.
i32 ReadInt(const pugi::xml_node& node, const char* name) {
    const char* p = node.attribute(name).value();
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    i64 value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)) != 0 && value <= kGlyphNumberLimit; ++p) {
        value = value * 10 + (*p - '0');
    }
    value = std::min(value, kGlyphNumberLimit);
    return static_cast<i32>(negative ? -value : value);
}

// Far beyond any screen, yet a sum of a few of them stays within i32.
constexpr i32 kPixelLimit = 1 << 24;

// A sum of pen positions and widths in whole pixels, held to the same range.
i32 ClampPixels(i64 value) {
    return static_cast<i32>(std::clamp<i64>(value, -kPixelLimit, kPixelLimit));
}

f32 Ratio(i32 a, i32 b) {
    return b != 0 ? static_cast<f32>(a) / static_cast<f32>(b) : 0.0f;
}

i32 Column(KC_ALIGNMENT a) {
    return static_cast<i32>(a) % 3;
}

template <class CHAR>
i32 CountLines(const CHAR* text) {
    i32 lines = 1;
    for (const CHAR* p = text; *p != 0; ++p) lines += *p == 10 ? 1 : 0;
    return lines;
}

// Marks the glyphs of one printed text for the screen record.
class RECORDED_TEXT {
public:
    template <class CHAR>
    RECORDED_TEXT(const CHAR* text, const KC_SPRITE* page) {
        if (g_screen_record == nullptr || page == nullptr) return;
        g_screen_record->BeginText(text, page->m_vertices[0].color);
        m_on = true;
    }
    RECORDED_TEXT(const RECORDED_TEXT&) = delete;
    RECORDED_TEXT& operator=(const RECORDED_TEXT&) = delete;
    ~RECORDED_TEXT() {
        if (m_on && g_screen_record != nullptr) g_screen_record->EndText();
    }

private:
    bool m_on = false;
};

}  // namespace

// A pen position from damaged data (a scale, a slide) may be huge or NaN; the cast of such a float
// is undefined.
i32 KC_FONT::ToPixels(f32 value) {
    constexpr f32 kLimit = static_cast<f32>(kPixelLimit);
    if (!(value == value)) return 0;
    return static_cast<i32>(std::clamp(value, -kLimit, kLimit));
}

i32 KC_FONT::LinesHeight(i32 lines) const {
    const i64 height = static_cast<i64>(lines) * m_line_height;
    return static_cast<i32>(std::clamp<i64>(height, -kPixelLimit, kPixelLimit));
}

void KC_FONT::NoteCut(i32 written) {
    static bool said = false;
    if (written < kBufferLength - 1 || said) return;
    said = true;
    std::fprintf(
        stderr,
        "A formatted text fills the font's buffer of %d characters; anything past them is not drawn.\n",
        kBufferLength - 1);
}

KC_FONT::KC_FONT(const pugi::xml_node& element, KC_TEXTURE* page) {
    Load(element, page);
}

KC_FONT::~KC_FONT() {
    delete m_page;
}

i32 KC_FONT::Load(const pugi::xml_node& element, KC_TEXTURE* page) {
    m_line_height = ReadInt(element.child("common"), "lineHeight");
    m_spacing = 0;
    delete m_page;
    m_page = new KC_SPRITE(page, nullptr);
    m_page_width = m_page->m_width;
    m_page_height = m_page->m_height;
    m_size = 0;
    m_glyphs.clear();
    m_glyph_count = 0;
    const pugi::xml_node chars = element.child("chars");
    for (pugi::xml_node n = chars.first_child(); n; n = n.next_sibling("char")) {
        if (n.type() != pugi::node_element) continue;
        KC_GLYPH g;
        g.id = ReadInt(n, "id");
        const i32 x = ReadInt(n, "x");
        const i32 y = ReadInt(n, "y");
        g.width = ReadInt(n, "width");
        g.height = ReadInt(n, "height");
        g.xoffset = ReadInt(n, "xoffset");
        g.yoffset = ReadInt(n, "yoffset");
        g.left = Ratio(x, m_page_width);
        g.top = Ratio(y, m_page_height);
        g.right = Ratio(x + g.width, m_page_width);
        g.bottom = Ratio(y + g.height, m_page_height);
        m_glyphs[g.id] = g;
        ++m_glyph_count;
    }
    if (m_glyphs.empty()) return -1;
    // The page pivot is the centre of the lowest-code glyph's box; the game lays text out for it.
    const KC_GLYPH& lowest = m_glyphs.begin()->second;
    m_page->m_width = lowest.width;
    m_page->m_height = lowest.height;
    m_size = 20;
    m_page->SetAnchor(ALIGN_CENTER, 0.0f, 0.0f);
    m_alignment = ALIGN_TOP_LEFT;
    return 1;
}

const KC_GLYPH* KC_FONT::FindGlyph(i32 code) const {
    auto it = m_glyphs.find(code);
    return it == m_glyphs.end() ? nullptr : &it->second;
}

i32 KC_FONT::GetGlyphWidth(i32 code) const {
    const KC_GLYPH* g = FindGlyph(code);
    return g != nullptr ? g->width : 0;
}

i32 KC_FONT::DrawGlyph(i32 code, i32 x, i32 y) {
    const KC_GLYPH* g = FindGlyph(code);
    if (g == nullptr || m_page == nullptr) return 0;
    KC_PLACEMENT& p = *m_page->m_placement;
    p.m_x = static_cast<f32>(x);
    p.m_y = static_cast<f32>(y) + static_cast<f32>(g->yoffset) * p.m_scale_y;
    m_page->SetQuadSize(static_cast<f32>(g->width), static_cast<f32>(g->height));
    m_page->SetUV(g->left, g->top, g->right, g->bottom);
    m_page->Draw();
    return g->width;
}

i32 KC_FONT::GetTextWidth(const char* text) const {
    i32 width = 0;
    for (const char* p = text; *p != 0 && *p != '\n'; ++p)
        width = ClampPixels(static_cast<i64>(width) + GetGlyphWidth(*p) + m_spacing);
    return width;
}

i32 KC_FONT::GetTextWidthW(const wchar_t* text) const {
    const f32 scale = m_page != nullptr ? m_page->m_placement->m_scale_x : 1.0f;
    i32 width = 0;
    for (const wchar_t* p = text; *p != 0 && *p != L'\n'; ++p) {
        const i32 w = GetGlyphWidth(static_cast<i32>(*p));
        if (w <= 0) continue;
        width =
            ToPixels(static_cast<f32>(width) + (static_cast<f32>(w) + static_cast<f32>(m_spacing)) * scale);
    }
    return width;
}

i32 KC_FONT::GetOffsetX(const char* text) const {
    // Narrow text moves only for the centre column and for ALIGN_RIGHT.
    const i32 a = static_cast<i32>(m_alignment);
    if (a == 1 || a == 4 || a == 7) return -(GetTextWidth(text) / 2);
    if (a == 5) return -GetTextWidth(text);
    return 0;
}

i32 KC_FONT::GetOffsetXW(const wchar_t* text) const {
    if (static_cast<i32>(m_alignment) > 8 || static_cast<i32>(m_alignment) < 0) return 0;
    switch (Column(m_alignment)) {
        case 1:
            return -(GetTextWidthW(text) / 2);
        case 2:
            return -GetTextWidthW(text);
        default:
            return 0;
    }
}

i32 KC_FONT::GetOffsetY(const char* text) const {
    const i32 h = LinesHeight(CountLines(text));
    const i32 a = static_cast<i32>(m_alignment);
    if (a == 1) return h / 2;
    if (a >= 3 && a <= 5) return -ToPixels(static_cast<f32>(h) / m_vertical_divisor);
    return 0;
}

i32 KC_FONT::GetOffsetYW(const wchar_t* text) const {
    const i32 lines = CountLines(text);
    const i32 h = LinesHeight(lines);
    const i32 a = static_cast<i32>(m_alignment);
    if (a == 1) return h / 2;
    if (a < 3 || a > 5) return 0;
    if (lines == 1) return -ToPixels(static_cast<f32>(h) / m_vertical_divisor);
    return ToPixels(static_cast<f32>(h) / (m_vertical_divisor * -0.5f));
}

void KC_FONT::DrawText(i32 x, i32 y, const char* text) {
    if (text == nullptr) return;
    x = ClampPixels(x);
    y = ClampPixels(y);
    RECORDED_TEXT recorded(text, m_page);
    i32 ox = GetOffsetX(text);
    const i32 oy = GetOffsetY(text);
    i32 pen = 0;
    i32 line = 0;
    for (const char* p = text; *p != 0; ++p) {
        if (*p == '\n') {
            ++line;
            pen = 0;
            ox = GetOffsetX(p + 1);
            continue;
        }
        const i32 w = DrawGlyph(static_cast<i32>(static_cast<signed char>(*p)),
                                ClampPixels(static_cast<i64>(x) + ox + pen), y + oy + LinesHeight(line));
        pen = ClampPixels(static_cast<i64>(pen) + w + m_spacing);
    }
}

void KC_FONT::DrawTextW(i32 x, i32 y, const wchar_t* text) {
    if (text == nullptr || m_page == nullptr) return;
    x = ClampPixels(x);
    y = ClampPixels(y);
    RECORDED_TEXT recorded(text, m_page);
    i32 ox = GetOffsetXW(text);
    const i32 oy = GetOffsetYW(text);
    f32 pen = 0.0f;
    i32 line = 0;
    for (const wchar_t* p = text; *p != 0; ++p) {
        if (*p == L'\n') {
            ++line;
            pen = 0.0f;
            ox = GetOffsetXW(p + 1);
            continue;
        }
        const i32 w =
            DrawGlyph(static_cast<i32>(*p), ToPixels(static_cast<f32>(x) + pen + static_cast<f32>(ox)),
                      y + oy + LinesHeight(line));
        if (w != 0)
            pen += (static_cast<f32>(w) + static_cast<f32>(m_spacing)) * m_page->m_placement->m_scale_x;
    }
}

void KC_FONT::WidenFormat(const char* format, wchar_t (&out)[kBufferLength]) {
    i32 i = 0;
    for (; format[i] != 0 && i < kBufferLength - 1; ++i) {
        out[i] = static_cast<wchar_t>(static_cast<unsigned char>(format[i]));
    }
    out[i] = 0;
}

void KC_FONT::NarrowPrintBuffer() {
    i32 i = 0;
    for (; m_text_w[i] != 0 && i < kNarrowLimit; ++i) {
        const wchar_t c = m_text_w[i];
        m_text[i] = c < 256 ? static_cast<char>(static_cast<unsigned char>(c)) : '?';
    }
    for (; i < kBufferLength; ++i) m_text[i] = 0;
}

}  // namespace KOV
