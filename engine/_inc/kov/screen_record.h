#pragma once
/// What the toolkit really placed on the screen, kept only while a test installs a record: the
/// buttons polled in an update, the quads drawn in a frame and the texts printed with their boxes
/// and colours. Without a record (the game's own runs) each hook costs one pointer test.

#include <kov/types.h>

#include <array>
#include <cstddef>

namespace KOV {

class KC_BUTTON_BASE;
class KC_SPRITE;
struct KC_TEXTURE;

/// An axis-aligned box in logical pixels.
struct KC_PLACED_BOX {
    f32 left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;

    f32 Width() const { return right - left; }
    f32 Height() const { return bottom - top; }
    /// Grows the box to hold `other`; an empty box takes it whole.
    void Unite(const KC_PLACED_BOX& other);
};

/// A button or checkbox polled in the update: what it draws and where it takes the mouse.
struct KC_PLACED_CONTROL {
    const KC_BUTTON_BASE* control = nullptr;
    const KC_SPRITE* sprite = nullptr;
    KC_PLACED_BOX hit;  ///< the hit area's box (a circle's square)
};

/// One quad drawn by a sprite, glyphs of a text excluded.
struct KC_PLACED_QUAD {
    const KC_SPRITE* sprite = nullptr;
    const KC_TEXTURE* texture = nullptr;
    KC_PLACED_BOX box;
    f32 first_x = 0.0f, first_y = 0.0f;  ///< where the quad's first corner (its picture's top left) landed
};

/// One printed text: the box of its glyphs, its colour and its first characters.
struct KC_PLACED_TEXT {
    static constexpr std::size_t kLength = 96;
    KC_PLACED_BOX box;
    u32 color = 0;               ///< 0xAARRGGBB of the font's page
    u32 quads_before = 0;        ///< quads drawn before it in the frame: what lies under it
    u32 glyphs = 0;              ///< glyphs drawn (0: nothing visible)
    KC_TEXTURE* page = nullptr;  ///< the font's page texture its glyphs were drawn from
    wchar_t text[kLength]{};     ///< cut to fit, always terminated
};

/// Fixed stores, filled without allocation; what does not fit is counted as dropped.
class KC_SCREEN_RECORD {
public:
    static constexpr std::size_t kControls = 256;
    static constexpr std::size_t kQuads = 4096;
    static constexpr std::size_t kTexts = 512;

    /// Forgets the controls of the previous update.
    void BeginUpdate() { m_control_count = 0; }
    /// Forgets the quads and texts of the previous frame.
    void BeginFrame();

    void AddControl(const KC_BUTTON_BASE& control);
    /// A quad of `sprite` with its four corners already moved to the screen.
    void AddQuad(const KC_SPRITE& sprite, const f32 (&x)[4], const f32 (&y)[4]);
    /// A text begins; its glyph quads join its box until EndText.
    template <class CHAR>
    void BeginText(const CHAR* text, u32 color) {
        BeginTextBox(color);
        if (m_in_text == 0) return;
        KC_PLACED_TEXT& t = m_texts[m_text_count];
        std::size_t i = 0;
        for (; text[i] != 0 && i + 1 < KC_PLACED_TEXT::kLength; ++i) {
            if constexpr (sizeof(CHAR) == 1) {
                t.text[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
            } else {
                t.text[i] = static_cast<wchar_t>(text[i]);
            }
        }
        t.text[i] = 0;
    }
    void EndText();
    /// True between BeginText and EndText.
    bool InText() const { return m_in_text != 0; }

    std::array<KC_PLACED_CONTROL, kControls> m_controls{};
    std::array<KC_PLACED_QUAD, kQuads> m_quads{};
    std::array<KC_PLACED_TEXT, kTexts> m_texts{};
    std::size_t m_control_count = 0;
    std::size_t m_quad_count = 0;
    std::size_t m_text_count = 0;
    std::size_t m_dropped = 0;  ///< entries that found no room, since the record was made

private:
    void BeginTextBox(u32 color);
    u8 m_in_text = 0;
};

/// The record the toolkit fills; null (nothing recorded) unless a test sets one.
extern KC_SCREEN_RECORD* g_screen_record;

}  // namespace KOV
