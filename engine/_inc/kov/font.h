#pragma once
/// Bitmap fonts: a page texture of glyphs described by a glyph XML element, printed narrow or wide,
/// printf-style, at one of the nine alignments.

#include <kov/convert.h>
#include <kov/matrix.h>
#include <kov/sprite.h>
#include <kov/types.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_node;
}

namespace KOV {

struct KC_TEXTURE;

/// One glyph of the page: its texture rectangle and size in pixels.
struct KC_GLYPH {
    i32 id = 0;
    f32 left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    i32 width = 0, height = 0, xoffset = 0, yoffset = 0;
};

/// A box of the logical screen in screen pixels.
struct KC_TEXT_BOX {
    f32 left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

class KC_FONT;

/// How a box cuts a text: the glyphs that meet it show (a line box's background), or only the
/// lines that lie wholly within it and of them the glyphs wholly within it (a text laid out in a
/// box, which never runs past it).
enum class KC_BOX_CUT { MEETS, WITHIN };

/// Where the glyphs of one text land, from the page's placement (its parent chain included) taken
/// once: which of them can show within the logical screen, cut to a box when one is given. Pens are
/// the x and y DrawGlyph takes.
class KC_GLYPH_VIEW {
public:
    /// The view of the font's texts as its page stands now; `box` (screen pixels) cuts it as `cut`
    /// says.
    explicit KC_GLYPH_VIEW(const KC_FONT& font, const KC_TEXT_BOX* box = nullptr,
                           KC_BOX_CUT cut = KC_BOX_CUT::MEETS);

    /// Whether the glyph drawn at pen (x, y) as DrawGlyph places it meets the view (and lies within
    /// the box that must hold it).
    bool Shows(const KC_GLYPH& glyph, i32 x, i32 y) const;
    /// Screen x grows with the pen's x and y with its y, and glyph boxes stand square to the screen.
    bool Upright() const { return m_upright; }
    /// Upright, and no glyph whose pen x is at `x` or beyond can show.
    bool PastRight(i32 x) const;
    /// Upright, and no glyph whose pen x is at `x` or before can show.
    bool LeftOf(i32 x) const;
    /// Upright, and no glyph of a line at pen y `y` can show: it lies below the view, or runs past
    /// the bottom of the box that must hold it.
    bool LineBelow(i32 y) const;
    /// Upright, and no glyph of a line at pen y `y` can show: it lies above the view, or reaches
    /// above the top of the box that must hold it.
    bool LineAbove(i32 y) const;
    /// Screen y of the top of a line at pen y `y`, as high as any glyph of the font reaches.
    f32 LineTop(i32 y) const;
    /// Whether a block of `width` x `height` pen pixels would fit within the view (within the size
    /// of the box that must hold it, wherever that stands).
    bool Fits(f32 width, f32 height) const;

private:
    struct VEC {
        f32 x = 0.0f, y = 0.0f;
    };
    f32 LeftAt(i32 x) const { return m_origin.x + m_ex.x * static_cast<f32>(x) + m_corner.x; }
    f32 LineBottom(i32 y) const;

    KC_TEXT_BOX m_view;
    KC_TEXT_BOX m_within;  // the box that must hold what shows, with KC_BOX_CUT::WITHIN
    bool m_whole = false;
    f32 m_room_width = 0.0f, m_room_height = 0.0f;  // what Fits measures against
    VEC m_origin, m_ex, m_ey;  // screen of the pen's origin, and per pen pixel across and down
    VEC m_corner, m_du, m_dv;  // a quad's top-left corner from its pen, and per quad pixel
    f32 m_scale_y = 1.0f;      // the page's own y scale, which moves the y offsets
    f32 m_top_offset = 0.0f, m_bottom_offset = 0.0f;  // the glyphs' y offsets, least and most
    f32 m_max_width = 0.0f, m_max_height = 0.0f;
    bool m_upright = false;
};

/// A bitmap font. Owns its page sprite, glyphs and print buffers; borrows the page texture.
class KC_FONT {
public:
    static constexpr i32 kBufferLength = 600;

    /// Reads the glyphs of `element` (a `font` root) over the page texture.
    KC_FONT(const pugi::xml_node& element, KC_TEXTURE* page);
    KC_FONT(const KC_FONT&) = delete;
    KC_FONT& operator=(const KC_FONT&) = delete;
    ~KC_FONT();

    /// Reads line height and glyphs; 1, or -1 when no glyph was read (the font then prints nothing).
    i32 Load(const pugi::xml_node& element, KC_TEXTURE* page);

    /// Formats narrow text (numbers and wide strings as arguments) and draws it; at most 596 characters.
    template <class... ARGS>
    void Print(i32 x, i32 y, const char* format, const ARGS&... args) {
        if (format == nullptr) return;
        wchar_t wide_format[kBufferLength];
        WidenFormat(format, wide_format);
        NoteCut(FormatWide(m_text_w, kBufferLength, wide_format, args...));
        NarrowPrintBuffer();
        DrawText(x, y, m_text);
    }
    /// Formats wide text with FormatWide into the 600-character buffer (a longer result is cut at
    /// 599 characters, said once a run on stderr) and draws it.
    template <class... ARGS>
    void PrintW(i32 x, i32 y, const wchar_t* format, const ARGS&... args) {
        if (format == nullptr) return;  // the formatter would leave the last text in the buffer
        NoteCut(FormatWide(m_text_w, kBufferLength, format, args...));
        DrawTextW(x, y, m_text_w);
    }
    /// PrintW at a position, each coordinate truncated (held to the pixels a pen can reach).
    template <class... ARGS>
    void PrintAtW(KC_POINT position, const wchar_t* format, const ARGS&... args) {
        PrintW(ToPixels(position.x), ToPixels(position.y), format, args...);
    }
    /// A coordinate in whole pixels, truncated; NaN gives 0 and a huge one stops at +-2^24, so the
    /// sums the pen makes of it stay in range.
    static i32 ToPixels(f32 value);

    /// Draws narrow text (bytes as signed codes) at the font's alignment.
    void DrawText(i32 x, i32 y, const char* text);
    /// Draws wide text at the font's alignment; the pen follows the page sprite's x scale.
    void DrawTextW(i32 x, i32 y, const wchar_t* text);
    /// The same for a string whose length is known (up to a zero within it): a long one is then
    /// drawn with no pass over the part that cannot show.
    void DrawTextW(i32 x, i32 y, const std::wstring& text);
    /// The same laid out in `box` (screen pixels): only the lines that lie wholly within it are
    /// drawn, and of them the glyphs wholly within it.
    void DrawTextW(i32 x, i32 y, const std::wstring& text, const KC_TEXT_BOX& box);
    /// Screen y of the top of a line printed at pen y `y` as the page stands now, as high as any
    /// glyph reaches: where a box that must hold it may begin.
    f32 GetLineTop(i32 y) const;
    /// Draws one glyph with its box offset by the page pivot; its width, or 0 without a glyph.
    i32 DrawGlyph(i32 code, i32 x, i32 y);
    /// Width of narrow text up to its first line feed.
    i32 GetTextWidth(const char* text) const;
    /// Width of wide text up to its first line feed.
    i32 GetTextWidthW(const wchar_t* text) const;
    /// A glyph's width, 0 when the code has none.
    i32 GetGlyphWidth(i32 code) const;
    /// The glyph of a code, or null.
    const KC_GLYPH* FindGlyph(i32 code) const;
    /// Horizontal offset of the first line of narrow text.
    i32 GetOffsetX(const char* text) const;
    /// Horizontal offset of the first line of wide text.
    i32 GetOffsetXW(const wchar_t* text) const;
    /// Vertical offset of narrow text.
    i32 GetOffsetY(const char* text) const;
    /// Vertical offset of wide text.
    i32 GetOffsetYW(const wchar_t* text) const;

    /// Says once per text on stderr that `text` (`length` characters) is too long to show whole.
    template <class CHAR>
    static void NoteTooLong(const CHAR* text, std::size_t length);
    /// Texts of this many characters or more are laid out once and kept while they stay the same.
    static constexpr std::size_t kLongText = 4096;

    KC_SPRITE* m_page = nullptr;
    i32 m_glyph_count = 0;
    i32 m_spacing = 0;
    i32 m_line_height = 0;
    i32 m_size = 0;
    std::map<i32, KC_GLYPH> m_glyphs;
    char m_text[kBufferLength] = {};
    wchar_t m_text_w[kBufferLength] = {};
    i32 m_page_width = 0;
    i32 m_page_height = 0;
    KC_ALIGNMENT m_alignment = ALIGN_TOP_LEFT;
    f32 m_vertical_divisor = 4.0f;
    i32 m_buffer_length = kBufferLength;

    /// The least glyph width that is not 0, the widest and tallest glyph boxes and the least and
    /// most y offsets: what the views of its texts reckon with. Set by Load.
    i32 m_min_width = 0, m_max_width = 0, m_max_height = 0, m_min_yoffset = 0, m_max_yoffset = 0;

private:
    struct LAYOUTS;
    struct LAYOUT;
    const LAYOUT& LongLayout(const wchar_t* text, std::size_t length) const;
    // Wide text of `length` characters (up to a zero within it), within `box` when one is given.
    void DrawWide(i32 x, i32 y, const wchar_t* text, std::size_t length, const KC_TEXT_BOX* box);
    void DrawLongW(i32 x, i32 y, const wchar_t* text, std::size_t length, const KC_GLYPH_VIEW& view);
    // The lines of a text up to its zero, each by DrawLine, those off the view passed over.
    template <class CHAR>
    void DrawLines(i32 x, i32 y, const CHAR* text, const KC_GLYPH_VIEW& view);
    // The characters from `from` to `end` of one line, the pen starting at `pen`; marks `cut` when
    // a glyph does not show.
    template <class CHAR, class PEN>
    void DrawLine(const CHAR* from, const CHAR* end, PEN pen, i32 x, i32 ox, i32 y, const KC_GLYPH_VIEW& view,
                  bool& cut);
    // Horizontal offset of the line that starts at `line`, by the rule of its kind of text.
    i32 LineOffsetX(const char* line) const;
    i32 LineOffsetX(const wchar_t* line) const;
    i32 OffsetXForWidth(i32 width) const;
    i32 LineWidthW(const wchar_t* text) const;
    i32 OffsetYWForLines(i32 lines) const;
    template <class CHAR>
    bool FitsWhole(const CHAR* text, const KC_GLYPH_VIEW& view) const;
    static void WidenFormat(const char* format, wchar_t (&out)[kBufferLength]);
    void NarrowPrintBuffer();
    // Says once a run that a formatted text filled the print buffer, so its end may be cut.
    static void NoteCut(i32 written);
    // Held to +-2^24 pixels: a long text of many lines may not overflow the pen.
    i32 LinesHeight(i32 lines) const;
    void IndexGlyphs();
    static constexpr i32 kDenseCodes = 0x10000;

    std::vector<const KC_GLYPH*> m_dense;  // the glyphs of the codes below its size, by code
    std::unique_ptr<LAYOUTS> m_layouts;    // the long texts laid out lately
};

}  // namespace KOV
