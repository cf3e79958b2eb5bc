/*
 * Implements a one-line text field with a caret. A press inside the hit area gives focus; while
 * focused, keys go through HandleKey, which edits m_text and m_caret together, and Tick blinks the
 * caret. Drawing lays the background first, then the text through the font's page sprite, which is
 * borrowed and handed back. The text placement hangs from the hit placement, and that from the
 * object's own, so moving the object carries everything along. The caret is an index between
 * characters, from 0 to the text length.
 */
#include <kov/convert.h>
#include <kov/font.h>
#include <kov/hit_area.h>
#include <kov/input.h>
#include <kov/linebox.h>
#include <kov/screen_record.h>

#include <algorithm>
#include <string>

#include "toolkit/toolkit_common.h"

namespace KOV {

namespace {

constexpr u32 kLineBoxId = 1;
constexpr u32 kKeyBackspace = 8;
constexpr u32 kKeyLeft = 0x25;
constexpr u32 kKeyRight = 0x27;
constexpr u32 kKeyDelete = 0x2E;
constexpr u32 kKeySpace = 0x20;
// The caret is drawn as a glyph of the field's font, so a font lacking it shows no caret.
constexpr i32 kCaretGlyph = '|';

// The background's box on the screen, as KC_SPRITE::Draw places its quad: text shows only within it.
KC_TEXT_BOX ScreenBoxOf(const KC_SPRITE& sprite) {
    KC_PLACEMENT p;
    sprite.m_placement->GetCombined(p);
    KC_MATRIX m;
    m.Identity();
    m.Translate(p.m_x, p.m_y, p.m_z);
    m.Rotate(p.m_rotation_x, p.m_rotation_y, p.m_rotation_z);
    m.Scale(p.m_scale_x, p.m_scale_y, p.m_scale_z);
    m.Translate(-p.m_pivot_x, -p.m_pivot_y, 0.0f);
    KC_TEXT_BOX box{0.0f, 0.0f, 0.0f, 0.0f};
    for (std::size_t k = 0; k < sprite.m_vertices.size(); ++k) {
        f32 x = sprite.m_vertices[k].x, y = sprite.m_vertices[k].y, z = 0.0f;
        m.TransformPoint(x, y, z);
        // The first vertex sets all four sides, so the initial zeros never stretch the box. A
        // sprite without vertices leaves it all zero.
        box.left = k == 0 ? x : std::min(box.left, x);
        box.right = k == 0 ? x : std::max(box.right, x);
        box.top = k == 0 ? y : std::min(box.top, y);
        box.bottom = k == 0 ? y : std::max(box.bottom, y);
    }
    return box;
}

std::string& NarrowBuffer() {
    static std::string buffer;  // shared by all line boxes, as callers expect
    return buffer;
}

}  // namespace

KC_GUI_LINEBOX::KC_GUI_LINEBOX(KC_TEXTURE* background, KC_FONT* font)
    : KC_GUI_OBJECT(kLineBoxId), m_font(font) {
    m_kind = GUI_LINEBOX;
    m_background = new KC_SPRITE(background, m_placement);
    // The pivot is taken off before scaling and rotating, so the field turns about this point.
    m_placement->m_pivot_x = static_cast<f32>(m_background->m_width) * 0.5f;
    m_placement->m_pivot_y = static_cast<f32>(m_background->m_height) * 0.5f;

    auto* hit_placement = new KC_PLACEMENT(*m_placement);
    // The position is relative to the parent set next, so zero keeps the hit area on the object.
    hit_placement->SetPosition(0.0f, 0.0f, 0.0f);
    hit_placement->m_parent = m_placement;
    // Contains measures half the size each way, so taking off 8 leaves a margin of 4 per side: a
    // 200 by 30 background gets a 192 by 22 hit area. The same width limits typed text in Fits.
    m_hit_area = new KC_HIT_AREA{HIT_RECT, static_cast<f32>(m_background->m_width) - 8.0f,
                                 static_cast<f32>(m_background->m_height) - 8.0f, hit_placement};

    m_text_placement = new KC_PLACEMENT();
    m_text_placement->m_parent = hit_placement;
    // Must come last: it reads the hit area's width and writes to the text placement.
    SetAlignment(ALIGN_LEFT);
}

KC_GUI_LINEBOX::~KC_GUI_LINEBOX() {
    // The texture pointer is read from the background, so this must precede its deletion.
    toolkit::FireWith(g_on_texture_release, reinterpret_cast<uintptr_t>(m_background->m_texture));
    // The hit placement is reachable only through the hit area and has to go first. The object's
    // own placement is left to the base destructor.
    delete m_hit_area->m_placement;
    delete m_hit_area;
    delete m_background;
    delete m_text_placement;
    if (m_owns_font != 0) delete m_font;
}

// Values wrap by three, so 3 acts as 0. With a hit width of 192 and a font size of 16, left
// alignment starts at 8 - 96 = -88 from the centre.
void KC_GUI_LINEBOX::SetAlignment(KC_ALIGNMENT alignment) {
    const f32 half = m_hit_area->m_width / 2.0f;
    const f32 s = m_font != nullptr ? static_cast<f32>(m_font->m_size / 2) : 0.0f;
    switch (static_cast<i32>(alignment) % 3) {
        case 0:
            m_text_placement->m_x = s - half;
            m_alignment = ALIGN_LEFT;
            break;
        case 1:
            m_text_placement->m_x = 0.0f;
            m_alignment = ALIGN_CENTER;
            break;
        default:
            m_text_placement->m_x = s + half;
            m_alignment = ALIGN_RIGHT;
            break;
    }
    m_text_placement->m_y = 0.0f;
    m_text_placement->m_z = 0.0f;
}

void KC_GUI_LINEBOX::Clear() {
    m_text.clear();
    m_caret = 0;
}

// The text is taken as given; the length, glyph and width checks apply only to typed characters.
// The caret moves to the end, so it can't point past a shorter text.
void KC_GUI_LINEBOX::SetText(const std::wstring& text) {
    m_text = text;
    m_caret = static_cast<u32>(m_text.size());
}

// Returns null for an empty text. Otherwise the pointer leads into the shared buffer, so copy the
// result before calling this on any line box again.
const char* KC_GUI_LINEBOX::GetTextNarrow() const {
    if (m_text.empty()) return nullptr;
    std::string& out = NarrowBuffer();
    out.clear();
    for (wchar_t c : m_text) AppendUtf8(out, static_cast<u32>(c));
    return out.c_str();
}

f32 KC_GUI_LINEBOX::GetWidth() {
    return static_cast<f32>(m_background->m_width);
}
f32 KC_GUI_LINEBOX::GetHeight() {
    return static_cast<f32>(m_background->m_height);
}

KC_GUI_EVENT* KC_GUI_LINEBOX::Tick() {
    m_event.m_code = GUI_EVENT_NONE;
    if (m_focused == 0) {
        m_caret_visible = 0;
        return nullptr;
    }
    // The flip comes on the tick after the timer runs out. With a period of 0.5 and steps of 0.2
    // it goes 0.3, 0.1, -0.1, and the fourth tick flips the caret and reloads it.
    if (m_blink_timer > 0.0f) {
        m_blink_timer -= toolkit::FrameStep();
    } else {
        m_blink_timer = m_blink_period;
        m_caret_visible = m_caret_visible != 0 ? 0 : 1;
    }
    return nullptr;
}

KC_GUI_EVENT* KC_GUI_LINEBOX::HandleInput() {
    m_event.m_code = GUI_EVENT_NONE;
    if (g_input == nullptr) return nullptr;
    // While this entry is 1, the mouse position alone decides focus, and no key is handled in that
    // pass.
    if (g_input->m_keys[1] == 1) {
        const bool inside =
            m_hit_area->Contains(static_cast<f32>(g_input->m_mouse_x), static_cast<f32>(g_input->m_mouse_y));
        m_focused = inside ? 1 : 0;
        if (inside) m_event.m_code = GUI_EVENT_CLICKED;
    } else if (m_focused != 0) {
        HandleKey(g_input->m_last_key, g_input->m_chars[0]);
    }
    return Answer();
}

void KC_GUI_LINEBOX::HandleKey(u32 key, wchar_t typed) {
    // A key restarts the blink with the caret shown, so it stays visible during typing.
    if (key != 0) {
        m_blink_timer = m_blink_period;
        m_caret_visible = 1;
    }
    const u32 length = static_cast<u32>(m_text.size());
    switch (key) {
        case kKeyBackspace:
            // Removes the character before the caret: "abc" with the caret at 2 becomes "ac" with
            // the caret at 1. Delete, below, removes the one after it and leaves the caret in
            // place.
            if (m_caret > 0 && m_caret <= length) {
                m_text.erase(m_caret - 1, 1);
                --m_caret;
            }
            break;
        case kKeyLeft:
            if (m_caret > 0) --m_caret;
            break;
        case kKeyRight:
            if (m_caret < length) ++m_caret;
            break;
        case kKeyDelete:
            if (m_caret < length) m_text.erase(m_caret, 1);
            break;
        case kKeySpace:
            break;  // a space is never inserted
        default:
            if (Insert(key, typed)) m_event.m_code = GUI_EVENT_TEXT_CHANGED;
            break;
    }
}

// Needs a font, which Insert checks before calling. Characters with no width in it are refused, as
// are those listed in m_excluded.
bool KC_GUI_LINEBOX::Insertable(wchar_t c) const {
    return m_font->GetGlyphWidth(static_cast<i32>(c)) > 0 && m_excluded.find(c) == std::wstring::npos;
}

bool KC_GUI_LINEBOX::Fits(wchar_t c) const {
    if (m_font == nullptr) return false;
    // The new character is counted twice, which keeps room for one more like it. In a width of
    // 192, with a glyph of 8 and spacing of 1, a text of 170 gives 188 and fits, while 175 gives
    // 193 and is refused.
    const i32 grown = m_font->GetTextWidthW(m_text.c_str()) +
                      2 * (m_font->GetGlyphWidth(static_cast<i32>(c)) + m_font->m_spacing);
    return static_cast<f32>(grown) < m_hit_area->m_width;
}

bool KC_GUI_LINEBOX::Insert(u32 key, wchar_t typed) {
    // Control characters (tab among them) are never text.
    if (typed < 32 || m_font == nullptr) return false;
    if (m_text.size() >= m_max_length || KC_INPUT::IsNavigationKey(key) || !Insertable(typed)) return false;
    if (!Fits(typed) || m_caret > m_text.size()) return false;
    m_text.insert(m_text.begin() + static_cast<std::ptrdiff_t>(m_caret), typed);
    ++m_caret;
    return true;
}

KC_GUI_EVENT* KC_GUI_LINEBOX::HandleEvent4() {
    m_event.m_code = GUI_EVENT_NONE;
    // Activation gives focus without the mouse, with a code that TakesFocus also accepts.
    if (m_activated != 0) {
        m_focused = 1;
        m_event.m_code = GUI_EVENT_ACTIVATED;
    }
    return Answer();
}

void KC_GUI_LINEBOX::Draw() {
    m_background->Draw();
    if (m_font != nullptr && m_font->m_page != nullptr) DrawText();
}

// Returns the advance without spacing. A glyph outside the view still returns its width, so later
// characters keep their places. The cut flag is only ever set here, letting one flag gather the
// result for a whole text.
i32 KC_GUI_LINEBOX::DrawShown(const KC_GLYPH_VIEW& view, i32 code, i32 x, bool& cut) {
    const KC_GLYPH* g = m_font->FindGlyph(code);
    if (g == nullptr) return 0;
    if (view.Shows(*g, x, 0)) return m_font->DrawGlyph(code, x, 0);
    cut = true;
    return g->width;
}

void KC_GUI_LINEBOX::DrawText() {
    KC_SPRITE* page = m_font->m_page;
    // The combined placement already holds the whole chain: it hangs the glyphs without a parent.
    KC_PLACEMENT text_at;
    m_text_placement->GetCombined(text_at);
    text_at.m_parent = nullptr;
    // The page belongs to the font, so other users of that font would see these changes. Both
    // values are restored at the end; the parent above all, as it points to a local that dies with
    // this call.
    KC_PLACEMENT* saved_parent = page->m_placement->m_parent;
    const KC_ALIGNMENT saved_alignment = m_font->m_alignment;
    page->m_placement->m_parent = &text_at;
    m_font->m_alignment = m_alignment;

    const KC_TEXT_BOX box = ScreenBoxOf(*m_background);
    const KC_GLYPH_VIEW view(*m_font, &box);
    const i32 spacing = m_font->m_spacing;
    // A character without a glyph steps by the spacing alone: only a pen that never steps back
    // ends the text at the box's right edge.
    const bool forward = spacing >= 0 && m_font->m_min_width + spacing >= 0;
    const i32 ox = m_font->GetOffsetXW(m_text.c_str());
    i32 pen = 0;
    i32 caret_pen = 0;
    bool cut = false;
    std::size_t i = 0;
    if (g_screen_record != nullptr) g_screen_record->BeginText(m_text.c_str(), page->m_vertices[0].color);
    for (; i < m_text.size(); ++i) {
        if (i == m_caret) caret_pen = pen;
        if (forward && view.PastRight(ox + pen)) {
            cut = true;
            break;
        }
        pen += DrawShown(view, static_cast<i32>(m_text[i]), ox + pen, cut) + spacing;
    }
    if (g_screen_record != nullptr) g_screen_record->EndText();
    // A caret past what shows: its pen is summed on without drawing.
    const std::size_t stop = i;
    // If drawing stopped at character 6 and the caret is at 8, the widths of 6 and 7 are added
    // here.
    for (; i < std::min<std::size_t>(m_caret, m_text.size()); ++i)
        pen += m_font->GetGlyphWidth(static_cast<i32>(m_text[i])) + spacing;
    // Also covers a caret at the end of the text, an index the drawing loop never visits.
    if (m_caret >= stop) caret_pen = pen;
    bool caret_cut = false;
    // A separate flag keeps a clipped caret from counting as cut text.
    if (m_caret_visible != 0) DrawShown(view, kCaretGlyph, ox - 2 + caret_pen, caret_cut);
    if (cut && !view.Fits(static_cast<f32>(m_font->GetTextWidthW(m_text.c_str())),
                          static_cast<f32>(m_font->m_line_height)))
        KC_FONT::NoteTooLong(m_text.c_str(), m_text.size());

    m_font->m_alignment = saved_alignment;
    page->m_placement->m_parent = saved_parent;
}

}  // namespace KOV
