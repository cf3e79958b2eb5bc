#pragma once
/// Bitmap fonts: a page texture of glyphs described by a glyph XML element, printed narrow or wide,
/// printf-style, at one of the nine alignments.

#include <kov/convert.h>
#include <kov/matrix.h>
#include <kov/sprite.h>
#include <kov/types.h>

#include <map>
#include <string>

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

private:
    static void WidenFormat(const char* format, wchar_t (&out)[kBufferLength]);
    void NarrowPrintBuffer();
    // Says once a run that a formatted text filled the print buffer, so its end may be cut.
    static void NoteCut(i32 written);
    // Held to +-2^24 pixels: a long text of many lines may not overflow the pen.
    i32 LinesHeight(i32 lines) const;
};

}  // namespace KOV
