#include <kov/convert.h>
#include <kov/font.h>
#include <kov/render.h>
#include <kov/screen_record.h>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <type_traits>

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

// A length of a text, found without reading past KC_FONT::kLongText characters when it is shorter.
template <class CHAR>
std::size_t LengthOf(const CHAR* text) {
    std::size_t n = 0;
    while (n < KC_FONT::kLongText && text[n] != 0) ++n;
    if (n < KC_FONT::kLongText) return n;
    if constexpr (sizeof(CHAR) == 1) {
        return n + std::strlen(text + n);
    } else {
        return n + std::wcslen(text + n);
    }
}

// Who a long text is: its length and characters sampled along it, so that telling it again costs
// no pass over the whole text.
template <class CHAR>
u64 Fingerprint(const CHAR* text, std::size_t length) {
    constexpr u64 kPrime = 1099511628211u;
    u64 hash = u64{14695981039346656037u} ^ static_cast<u64>(length);
    auto mix = [&](std::size_t i) {
        hash = (hash ^ static_cast<u64>(static_cast<std::make_unsigned_t<CHAR>>(text[i]))) * kPrime;
    };
    constexpr std::size_t kEnds = 16, kSamples = 64;
    for (std::size_t i = 0; i < std::min(length, kEnds); ++i) mix(i);
    for (std::size_t k = 1; k <= kSamples && length > 0; ++k) mix(length * k / (kSamples + 1));
    for (std::size_t i = length - std::min(length, kEnds); i < length; ++i) mix(i);
    return hash;
}

// A line feed or tab would break the message's line.
void AppendToMessage(std::string& out, u32 c) {
    AppendUtf8(out, c < 0x20 ? ' ' : c);
}

// The logical screen the renderer lays its picture out on.
KC_TEXT_BOX ScreenBox() {
    const bool sized = g_render != nullptr && g_render->m_width > 0 && g_render->m_height > 0;
    return {0.0f, 0.0f, sized ? static_cast<f32>(g_render->m_width) : 1024.0f,
            sized ? static_cast<f32>(g_render->m_height) : 768.0f};
}

// How the pen steps through each kind of text. Narrow text takes its bytes as signed codes, keeps
// its pen in whole pixels and steps by the spacing even for a character without a glyph; wide text
// keeps a float pen that follows the page's x scale and does not step for a missing glyph.
template <class CHAR>
struct PEN_RULE;

template <>
struct PEN_RULE<char> {
    using PEN = i32;
    static i32 Code(char c) { return static_cast<signed char>(c); }
    static i32 At(i32 x, i32 ox, PEN pen) { return ClampPixels(static_cast<i64>(x) + ox + pen); }
    static PEN Step(PEN pen, const KC_GLYPH* g, i32 spacing, f32) {
        return ClampPixels(static_cast<i64>(pen) + (g != nullptr ? g->width : 0) + spacing);
    }
    static bool Forward(i32 min_width, i32 spacing, f32) {
        return spacing >= 0 && static_cast<i64>(min_width) + spacing >= 0;
    }
};

template <>
struct PEN_RULE<wchar_t> {
    using PEN = f32;
    static i32 Code(wchar_t c) { return static_cast<i32>(c); }
    static i32 At(i32 x, i32 ox, PEN pen) {
        return KC_FONT::ToPixels(static_cast<f32>(x) + pen + static_cast<f32>(ox));
    }
    static PEN Step(PEN pen, const KC_GLYPH* g, i32 spacing, f32 scale) {
        if (g == nullptr || g->width == 0) return pen;
        return pen + (static_cast<f32>(g->width) + static_cast<f32>(spacing)) * scale;
    }
    static bool Forward(i32 min_width, i32 spacing, f32 scale) {
        return (static_cast<f32>(min_width) + static_cast<f32>(spacing)) * scale >= 0.0f;
    }
};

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

// ---- which glyphs can show ----

KC_GLYPH_VIEW::KC_GLYPH_VIEW(const KC_FONT& font, const KC_TEXT_BOX* box, KC_BOX_CUT cut)
    : m_view(ScreenBox()) {
    const f32 screen_width = m_view.right - m_view.left, screen_height = m_view.bottom - m_view.top;
    if (box != nullptr) {
        m_view.left = std::max(m_view.left, box->left);
        m_view.top = std::max(m_view.top, box->top);
        m_view.right = std::min(m_view.right, box->right);
        m_view.bottom = std::min(m_view.bottom, box->bottom);
    }
    m_room_width = m_view.right - m_view.left;
    m_room_height = m_view.bottom - m_view.top;
    if (box != nullptr && cut == KC_BOX_CUT::WITHIN) {
        m_within = *box;
        m_whole = true;
        // A box that must hold its text holds it wherever it stands, sliding across the screen's
        // edge too: what fits is measured by its own size.
        m_room_width = std::min(screen_width, box->right - box->left);
        m_room_height = std::min(screen_height, box->bottom - box->top);
    }
    if (font.m_page == nullptr) return;
    const KC_PLACEMENT& own = *font.m_page->m_placement;
    // The pen moves the page's own position, which the parent chain scales, turns and moves; the
    // quad then hangs from that position as KC_SPRITE::Draw hangs it.
    KC_PLACEMENT parent;
    m_ex = {1.0f, 0.0f};
    m_ey = {0.0f, 1.0f};
    if (own.m_parent != nullptr) {
        own.m_parent->GetCombined(parent);
        f32 s = 0.0f, c = 1.0f;
        if (parent.m_rotation_z != 0.0f) {
            s = std::sin(parent.m_rotation_z);
            c = std::cos(parent.m_rotation_z);
        }
        m_origin = {parent.m_x, parent.m_y};
        m_ex = {parent.m_scale_x * c, parent.m_scale_x * s};
        m_ey = {-parent.m_scale_y * s, parent.m_scale_y * c};
    }
    KC_PLACEMENT combined;
    own.GetCombined(combined);
    KC_MATRIX m;
    m.Identity();
    m.Rotate(combined.m_rotation_x, combined.m_rotation_y, combined.m_rotation_z);
    m.Scale(combined.m_scale_x, combined.m_scale_y, combined.m_scale_z);
    m.Translate(-combined.m_pivot_x, -combined.m_pivot_y, 0.0f);
    auto at = [&m](f32 u, f32 v) {
        f32 z = 0.0f;
        m.TransformPoint(u, v, z);
        return VEC{u, v};
    };
    m_corner = at(0.0f, 0.0f);
    const VEC u = at(1.0f, 0.0f), v = at(0.0f, 1.0f);
    m_du = {u.x - m_corner.x, u.y - m_corner.y};
    m_dv = {v.x - m_corner.x, v.y - m_corner.y};
    m_scale_y = own.m_scale_y;
    const f32 a = static_cast<f32>(font.m_min_yoffset) * m_scale_y;
    const f32 b = static_cast<f32>(font.m_max_yoffset) * m_scale_y;
    m_top_offset = std::min(a, b);
    m_bottom_offset = std::max(a, b);
    m_max_width = static_cast<f32>(std::max(font.m_max_width, 0));
    m_max_height = static_cast<f32>(std::max(font.m_max_height, 0));
    m_upright = m_ex.y == 0.0f && m_ey.x == 0.0f && m_du.y == 0.0f && m_dv.x == 0.0f && m_ex.x > 0.0f &&
                m_ey.y > 0.0f && m_du.x > 0.0f && m_dv.y > 0.0f;
}

bool KC_GLYPH_VIEW::Shows(const KC_GLYPH& glyph, i32 x, i32 y) const {
    const f32 py = static_cast<f32>(y) + static_cast<f32>(glyph.yoffset) * m_scale_y;
    const f32 bx = m_origin.x + m_ex.x * static_cast<f32>(x) + m_ey.x * py + m_corner.x;
    const f32 by = m_origin.y + m_ex.y * static_cast<f32>(x) + m_ey.y * py + m_corner.y;
    const f32 w = static_cast<f32>(glyph.width), h = static_cast<f32>(glyph.height);
    const f32 xs[4] = {bx, bx + w * m_du.x, bx + h * m_dv.x, bx + w * m_du.x + h * m_dv.x};
    const f32 ys[4] = {by, by + w * m_du.y, by + h * m_dv.y, by + w * m_du.y + h * m_dv.y};
    const auto [left, right] = std::minmax({xs[0], xs[1], xs[2], xs[3]});
    const auto [top, bottom] = std::minmax({ys[0], ys[1], ys[2], ys[3]});
    // NaN fails every comparison: a glyph nowhere is not drawn.
    const bool meets =
        right > m_view.left && left < m_view.right && bottom > m_view.top && top < m_view.bottom;
    return meets && (!m_whole || (left >= m_within.left && right <= m_within.right && top >= m_within.top &&
                                  bottom <= m_within.bottom));
}

bool KC_GLYPH_VIEW::PastRight(i32 x) const {
    return m_upright && LeftAt(x) >= m_view.right;
}

bool KC_GLYPH_VIEW::LeftOf(i32 x) const {
    return m_upright && LeftAt(x) + m_max_width * m_du.x <= m_view.left;
}

f32 KC_GLYPH_VIEW::LineTop(i32 y) const {
    return m_origin.y + m_ey.y * (static_cast<f32>(y) + m_top_offset) + m_corner.y;
}

f32 KC_GLYPH_VIEW::LineBottom(i32 y) const {
    return m_origin.y + m_ey.y * (static_cast<f32>(y) + m_bottom_offset) + m_corner.y + m_max_height * m_dv.y;
}

// A line partly past a box that must hold it is left out whole: the line box likewise takes only
// what fits it whole.
bool KC_GLYPH_VIEW::LineBelow(i32 y) const {
    return m_upright && (LineTop(y) >= m_view.bottom || (m_whole && !(LineBottom(y) <= m_within.bottom)));
}

bool KC_GLYPH_VIEW::LineAbove(i32 y) const {
    return m_upright && (LineBottom(y) <= m_view.top || (m_whole && !(LineTop(y) >= m_within.top)));
}

bool KC_GLYPH_VIEW::Fits(f32 width, f32 height) const {
    const f32 across = width * std::hypot(m_ex.x, m_ex.y);
    const f32 down = height * std::hypot(m_ey.x, m_ey.y);
    return across <= m_room_width && down <= m_room_height;
}

// ---- long texts, laid out once ----

// A long text's lines, and the runs of characters of its long lines: where each run's pen starts
// and the least and most pen within it, so that a run wholly off the view is passed over at once.
struct KC_FONT::LAYOUT {
    struct RUN {
        u32 begin;
        f32 pen, low, high;
    };
    struct LINE {
        u32 begin, first_run;  // its runs end where the next line's begin; a short line has none
        i32 width;
    };
    static constexpr u32 kRun = 256;

    u32 End(std::size_t n) const { return n + 1 < lines.size() ? lines[n + 1].begin - 1 : length; }
    u32 RunsEnd(std::size_t n) const {
        return n + 1 < lines.size() ? lines[n + 1].first_run : static_cast<u32>(runs.size());
    }

    const wchar_t* text = nullptr;
    u32 given = 0;   // the length it was given with, which names it with its address
    u32 length = 0;  // up to its first zero
    u64 fingerprint = 0;
    i32 spacing = 0;
    f32 scale = 0.0f;
    u64 used = 0;
    i32 widest = 0;
    std::vector<LINE> lines;
    std::vector<RUN> runs;
};

struct KC_FONT::LAYOUTS {
    std::array<LAYOUT, 4> kept;  // a few: two long texts drawn in turn must not lay out each frame
    u64 clock = 0;
};

const KC_FONT::LAYOUT& KC_FONT::LongLayout(const wchar_t* text, std::size_t length) const {
    if (!m_layouts) const_cast<KC_FONT*>(this)->m_layouts = std::make_unique<LAYOUTS>();
    LAYOUTS& all = *m_layouts;
    // No zip entry the game reads comes near 4G characters.
    const u32 given = static_cast<u32>(std::min<std::size_t>(length, 0xFFFFFFF0u));
    const f32 scale = m_page != nullptr ? m_page->m_placement->m_scale_x : 1.0f;
    const u64 fingerprint = Fingerprint(text, given);
    ++all.clock;
    LAYOUT* oldest = &all.kept[0];
    for (LAYOUT& l : all.kept) {
        // The same scale bit for bit: a NaN scale would never equal itself.
        if (l.text == text && l.given == given && l.fingerprint == fingerprint && l.spacing == m_spacing &&
            std::memcmp(&l.scale, &scale, sizeof scale) == 0) {
            l.used = all.clock;
            return l;
        }
        if (l.used < oldest->used) oldest = &l;
    }
    LAYOUT& l = *oldest;
    l.text = text;
    l.given = given;
    // A text given with its length ends at a zero within it all the same.
    u32 n = 0;
    while (n < given && text[n] != 0) ++n;
    l.length = n;
    l.fingerprint = fingerprint;
    l.spacing = m_spacing;
    l.scale = scale;
    l.used = all.clock;
    l.widest = 0;
    l.lines.clear();
    l.runs.clear();
    // The pen and the width follow DrawTextW and GetTextWidthW to the bit.
    for (u32 begin = 0; begin <= n;) {
        u32 end = begin;
        while (end < n && text[end] != L'\n') ++end;
        LAYOUT::LINE line{begin, static_cast<u32>(l.runs.size()), 0};
        const bool long_line = end - begin > LAYOUT::kRun;
        f32 pen = 0.0f;
        for (u32 i = begin; i < end; ++i) {
            if (long_line && (i - begin) % LAYOUT::kRun == 0) l.runs.push_back({i, pen, pen, pen});
            if (long_line) {
                LAYOUT::RUN& run = l.runs.back();
                run.low = std::min(run.low, pen);
                run.high = std::max(run.high, pen);
            }
            const i32 w = GetGlyphWidth(static_cast<i32>(text[i]));
            const f32 step = (static_cast<f32>(w) + static_cast<f32>(m_spacing)) * scale;
            if (w != 0) pen += step;
            if (w > 0) line.width = ToPixels(static_cast<f32>(line.width) + step);
        }
        l.widest = std::max(l.widest, line.width);
        l.lines.push_back(line);
        begin = end + 1;
    }
    return l;
}

i32 KC_FONT::OffsetXForWidth(i32 width) const {
    if (static_cast<i32>(m_alignment) > 8 || static_cast<i32>(m_alignment) < 0) return 0;
    switch (Column(m_alignment)) {
        case 1:
            return -(width / 2);
        case 2:
            return -width;
        default:
            return 0;
    }
}

i32 KC_FONT::OffsetYWForLines(i32 lines) const {
    const i32 h = LinesHeight(lines);
    const i32 a = static_cast<i32>(m_alignment);
    if (a == 1) return h / 2;
    if (a < 3 || a > 5) return 0;
    if (lines == 1) return -ToPixels(static_cast<f32>(h) / m_vertical_divisor);
    return ToPixels(static_cast<f32>(h) / (m_vertical_divisor * -0.5f));
}

template <class CHAR, class PEN>
void KC_FONT::DrawLine(const CHAR* from, const CHAR* end, PEN pen, i32 x, i32 ox, i32 y,
                       const KC_GLYPH_VIEW& view, bool& cut) {
    using RULE = PEN_RULE<CHAR>;
    const f32 scale = m_page != nullptr ? m_page->m_placement->m_scale_x : 1.0f;
    // Only a pen that never steps back ends the line at the right edge.
    const bool forward = RULE::Forward(m_min_width, m_spacing, scale);
    for (const CHAR* p = from; p != end; ++p) {
        const i32 at = RULE::At(x, ox, pen);
        if (forward && view.PastRight(at)) {
            cut = true;
            return;
        }
        const i32 code = RULE::Code(*p);
        const KC_GLYPH* g = FindGlyph(code);
        if (g != nullptr && view.Shows(*g, at, y)) {
            DrawGlyph(code, at, y);
        } else if (g != nullptr) {
            cut = true;
        }
        pen = RULE::Step(pen, g, m_spacing, scale);
    }
}

template <class CHAR>
void KC_FONT::DrawLines(i32 x, i32 y, const CHAR* text, const KC_GLYPH_VIEW& view) {
    i32 oy = 0;
    if constexpr (sizeof(CHAR) == 1) {
        oy = GetOffsetY(text);
    } else {
        oy = GetOffsetYW(text);
    }
    bool cut = false;
    i32 line = 0;
    for (const CHAR* from = text; *from != 0; ++line) {
        const i32 line_y = y + oy + LinesHeight(line);
        if (view.LineBelow(line_y) && m_line_height >= 0) {
            cut = true;  // every line after it lies lower still
            break;
        }
        const CHAR* end = from;
        while (*end != 0 && *end != 10) ++end;
        if (view.LineAbove(line_y)) {
            cut = cut || end != from;
        } else {
            DrawLine(from, end, typename PEN_RULE<CHAR>::PEN{}, x, LineOffsetX(from), line_y, view, cut);
        }
        from = *end == 0 ? end : end + 1;
    }
    if (cut && !FitsWhole(text, view)) NoteTooLong(text, LengthOf(text));
}

i32 KC_FONT::LineOffsetX(const char* line) const {
    return GetOffsetX(line);
}

i32 KC_FONT::LineOffsetX(const wchar_t* line) const {
    return OffsetXForWidth(LineWidthW(line));
}

void KC_FONT::DrawLongW(i32 x, i32 y, const wchar_t* text, std::size_t length, const KC_GLYPH_VIEW& view) {
    const LAYOUT& l = LongLayout(text, length);
    const i32 count = static_cast<i32>(std::min<std::size_t>(l.lines.size(), kPixelLimit));
    const i32 oy = OffsetYWForLines(count);
    auto line_y = [&](std::size_t n) {
        return y + oy + LinesHeight(static_cast<i32>(std::min<std::size_t>(n, kPixelLimit)));
    };
    const bool forward = PEN_RULE<wchar_t>::Forward(m_min_width, m_spacing, l.scale);
    bool cut = false;
    std::size_t first = 0;
    if (m_line_height > 0 && view.LineAbove(line_y(0))) {
        // Lines go down in turn: those above the view are passed over by halves.
        std::size_t low = 0, high = l.lines.size();
        while (high - low > 1) {
            const std::size_t mid = low + (high - low) / 2;
            (view.LineAbove(line_y(mid)) ? low : high) = mid;
        }
        first = high;
        cut = true;
    }
    for (std::size_t n = first; n < l.lines.size(); ++n) {
        const LAYOUT::LINE& line = l.lines[n];
        const u32 end = l.End(n);
        const i32 at_y = line_y(n);
        if (view.LineBelow(at_y) && m_line_height >= 0) {
            cut = true;  // every line after it lies lower still
            break;
        }
        if (view.LineAbove(at_y)) {
            cut = cut || end > line.begin;
            continue;
        }
        const i32 ox = OffsetXForWidth(line.width);
        const u32 runs_end = l.RunsEnd(n);
        if (runs_end == line.first_run) {
            DrawLine(text + line.begin, text + end, 0.0f, x, ox, at_y, view, cut);
            continue;
        }
        auto pen_at = [&](f32 pen) { return PEN_RULE<wchar_t>::At(x, ox, pen); };
        u32 r = line.first_run;
        if (forward) {
            // The pen never steps back: the runs left of the view come first and are passed over by
            // halves, and the first run past its right edge ends the line.
            const auto* from = l.runs.data() + line.first_run;
            const auto* shown =
                std::partition_point(from, l.runs.data() + runs_end,
                                     [&](const LAYOUT::RUN& run) { return view.LeftOf(pen_at(run.high)); });
            cut = cut || shown != from;
            r = static_cast<u32>(shown - l.runs.data());
        }
        for (; r < runs_end; ++r) {
            const LAYOUT::RUN& run = l.runs[r];
            if (view.LeftOf(pen_at(run.high)) || view.PastRight(pen_at(run.low))) {
                cut = true;
                if (forward && view.PastRight(pen_at(run.low))) break;
                continue;
            }
            DrawLine(text + run.begin, text + std::min(run.begin + LAYOUT::kRun, end), run.pen, x, ox, at_y,
                     view, cut);
        }
    }
    if (cut && !view.Fits(static_cast<f32>(l.widest), static_cast<f32>(LinesHeight(count))))
        NoteTooLong(text, l.length);
}

template <class CHAR>
bool KC_FONT::FitsWhole(const CHAR* text, const KC_GLYPH_VIEW& view) const {
    i32 widest = 0;
    i32 lines = 0;
    for (const CHAR* p = text;; ++p) {
        ++lines;
        if constexpr (sizeof(CHAR) == 1) {
            widest = std::max(widest, GetTextWidth(p));
        } else {
            widest = std::max(widest, LineWidthW(p));
        }
        while (*p != 0 && *p != 10) ++p;
        if (*p == 0) break;
    }
    return view.Fits(static_cast<f32>(widest), static_cast<f32>(LinesHeight(lines)));
}
template <class CHAR>
void KC_FONT::NoteTooLong(const CHAR* text, std::size_t length) {
    // Once per text: a damaged text drawn every frame says so once, not sixty times a second.
    static std::array<u64, 64> said{};
    static std::size_t next = 0;
    const u64 who = Fingerprint(text, length) | 1;  // 0 marks a free place
    if (std::find(said.begin(), said.end(), who) != said.end()) return;
    said[next] = who;
    next = (next + 1) % said.size();
    std::string start;
    constexpr std::size_t kShown = 40;
    for (std::size_t i = 0; i < std::min(length, kShown); ++i) {
        if constexpr (sizeof(CHAR) == 1) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            start += c < 0x20 ? ' ' : static_cast<char>(c);
        } else {
            AppendToMessage(start, static_cast<u32>(text[i]));
        }
    }
    std::fprintf(stderr,
                 "A text of %zu characters is too long to show whole; only what fits is drawn: \"%s%s\"\n",
                 length, start.c_str(), length > kShown ? "..." : "");
}

template void KC_FONT::NoteTooLong<char>(const char*, std::size_t);
template void KC_FONT::NoteTooLong<wchar_t>(const wchar_t*, std::size_t);

// ---- the font ----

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
    IndexGlyphs();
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

void KC_FONT::IndexGlyphs() {
    m_dense.clear();
    m_min_width = m_max_width = m_max_height = m_min_yoffset = m_max_yoffset = 0;
    if (m_layouts) *m_layouts = LAYOUTS{};
    if (m_glyphs.empty()) return;
    m_min_yoffset = m_max_yoffset = m_glyphs.begin()->second.yoffset;
    for (const auto& [code, g] : m_glyphs) {
        if (g.width != 0) m_min_width = m_min_width == 0 ? g.width : std::min(m_min_width, g.width);
        m_max_width = std::max(m_max_width, g.width);
        m_max_height = std::max(m_max_height, g.height);
        m_min_yoffset = std::min(m_min_yoffset, g.yoffset);
        m_max_yoffset = std::max(m_max_yoffset, g.yoffset);
    }
    // A table by code for every code a 16-bit text can hold: a long text looks a glyph up per
    // character.
    const i32 last = std::min(m_glyphs.rbegin()->first, kDenseCodes - 1);
    if (last < 0) return;
    m_dense.assign(static_cast<std::size_t>(last) + 1, nullptr);
    for (const auto& [code, g] : m_glyphs)
        if (code >= 0 && code <= last) m_dense[static_cast<std::size_t>(code)] = &g;
}

const KC_GLYPH* KC_FONT::FindGlyph(i32 code) const {
    if (code >= 0 && static_cast<std::size_t>(code) < m_dense.size())
        return m_dense[static_cast<std::size_t>(code)];
    if (code >= 0 && code < kDenseCodes) return nullptr;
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
    const std::size_t length = LengthOf(text);
    if (length >= kLongText) return LongLayout(text, length).lines.front().width;
    return LineWidthW(text);
}

i32 KC_FONT::LineWidthW(const wchar_t* text) const {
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
    return Column(m_alignment) == 0 ? 0 : OffsetXForWidth(GetTextWidthW(text));
}

i32 KC_FONT::GetOffsetY(const char* text) const {
    const i32 h = LinesHeight(CountLines(text));
    const i32 a = static_cast<i32>(m_alignment);
    if (a == 1) return h / 2;
    if (a >= 3 && a <= 5) return -ToPixels(static_cast<f32>(h) / m_vertical_divisor);
    return 0;
}

i32 KC_FONT::GetOffsetYW(const wchar_t* text) const {
    const i32 a = static_cast<i32>(m_alignment);
    if (a != 1 && (a < 3 || a > 5)) return 0;
    const std::size_t length = LengthOf(text);
    const std::size_t lines = length >= kLongText ? LongLayout(text, length).lines.size()
                                                  : static_cast<std::size_t>(CountLines(text));
    return OffsetYWForLines(static_cast<i32>(std::min<std::size_t>(lines, kPixelLimit)));
}

void KC_FONT::DrawText(i32 x, i32 y, const char* text) {
    if (text == nullptr) return;
    RECORDED_TEXT recorded(text, m_page);
    DrawLines(ClampPixels(x), ClampPixels(y), text, KC_GLYPH_VIEW(*this));
}

void KC_FONT::DrawTextW(i32 x, i32 y, const wchar_t* text) {
    if (text == nullptr || m_page == nullptr) return;
    DrawWide(x, y, text, LengthOf(text), nullptr);
}

void KC_FONT::DrawTextW(i32 x, i32 y, const std::wstring& text) {
    if (m_page == nullptr) return;
    DrawWide(x, y, text.c_str(), text.size(), nullptr);
}

void KC_FONT::DrawTextW(i32 x, i32 y, const std::wstring& text, const KC_TEXT_BOX& box) {
    if (m_page == nullptr) return;
    DrawWide(x, y, text.c_str(), text.size(), &box);
}

void KC_FONT::DrawWide(i32 x, i32 y, const wchar_t* text, std::size_t length, const KC_TEXT_BOX* box) {
    x = ClampPixels(x);
    y = ClampPixels(y);
    RECORDED_TEXT recorded(text, m_page);
    const KC_GLYPH_VIEW view(*this, box, KC_BOX_CUT::WITHIN);
    if (length >= kLongText) {
        DrawLongW(x, y, text, length, view);
    } else {
        DrawLines(x, y, text, view);
    }
}

f32 KC_FONT::GetLineTop(i32 y) const {
    return KC_GLYPH_VIEW(*this).LineTop(y);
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
