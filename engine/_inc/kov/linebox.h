#pragma once
/// A one-line text input over a background picture, drawn with a bitmap font.

#include <kov/gui.h>
#include <kov/sprite.h>
#include <kov/types.h>

#include <string>

namespace KOV {

class KC_FONT;
class KC_GLYPH_VIEW;
struct KC_HIT_AREA;
struct KC_TEXTURE;

/// The line box (event id 1). Owns its background sprite, hit area and their placements; borrows
/// the font unless m_owns_font is set. Types and blinks only while focused.
class KC_GUI_LINEBOX : public KC_GUI_OBJECT {
public:
    /// An empty, left-aligned box over the whole background picture, typing with `font`.
    KC_GUI_LINEBOX(KC_TEXTURE* background, KC_FONT* font);
    ~KC_GUI_LINEBOX() override;

    KC_GUI_EVENT* Tick() override;
    KC_GUI_EVENT* HandleInput() override;
    KC_GUI_EVENT* HandleEvent4() override;
    void Draw() override;
    f32 GetWidth() override;
    f32 GetHeight() override;

    /// Left, centre or right, by the anchor's column.
    void SetAlignment(KC_ALIGNMENT alignment);
    /// A copy of the text.
    std::wstring GetText() const { return m_text; }
    /// Empties the text; caret 0.
    void Clear();
    /// Replaces the text; the caret goes after it, so typing goes on from the end of what is shown.
    void SetText(const std::wstring& text);
    /// Whether `c` would still fit after the text (the width rule of typing; length aside).
    bool Fits(wchar_t c) const;
    /// The text as UTF-8 in a buffer shared by all line boxes and replaced by the next call; null
    /// when the text is empty.
    const char* GetTextNarrow() const;

    std::wstring m_text;
    std::wstring m_excluded;
    KC_HIT_AREA* m_hit_area = nullptr;
    KC_FONT* m_font = nullptr;
    KC_SPRITE* m_background = nullptr;
    KC_PLACEMENT* m_text_placement = nullptr;
    KC_ALIGNMENT m_alignment = ALIGN_LEFT;
    u32 m_caret = 0;
    u32 m_max_length = 0x7FFFFFFF;
    u8 m_caret_visible = 1;
    u8 m_activated = 0;
    f32 m_blink_period = 0.5f;
    f32 m_blink_timer = 0.5f;
    u8 m_owns_font = 0;
    f32 m_margins[4] = {4.0f, 4.0f, 4.0f, 4.0f};

private:
    void HandleKey(u32 key, wchar_t typed);
    bool Insert(u32 key, wchar_t typed);
    bool Insertable(wchar_t c) const;
    void DrawText();
    // Draws a glyph at pen x when it shows in the view, else marks the text cut; its width.
    i32 DrawShown(const KC_GLYPH_VIEW& view, i32 code, i32 x, bool& cut);
};

}  // namespace KOV
