/*
 * Notes where controls, sprites and texts land on the screen, in fixed arrays that count what does
 * not fit in m_dropped. Between BeginTextBox and EndText the quads passed to AddQuad are merged
 * into one text entry; otherwise each gets an entry of its own.
 */
#include <kov/button.h>
#include <kov/hit_area.h>
#include <kov/screen_record.h>
#include <kov/sprite.h>

#include <algorithm>

namespace KOV {

KC_SCREEN_RECORD* g_screen_record = nullptr;

void KC_PLACED_BOX::Unite(const KC_PLACED_BOX& other) {
    // An empty box is replaced, not merged, or a text at 10,10 would get a box stretched to the
    // origin.
    if (right <= left && bottom <= top) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

void KC_SCREEN_RECORD::BeginFrame() {
    m_quad_count = 0;
    m_text_count = 0;
    m_in_text = 0;
}

void KC_SCREEN_RECORD::AddControl(const KC_BUTTON_BASE& control) {
    if (m_control_count == kControls) {
        ++m_dropped;
        return;
    }
    KC_PLACED_CONTROL& c = m_controls[m_control_count++];
    c.control = &control;
    c.sprite = control.m_sprite;
    c.hit = KC_PLACED_BOX{};
    const KC_HIT_AREA* area = control.m_hit_area;
    if (area == nullptr || area->m_placement == nullptr) return;
    KC_PLACEMENT p;
    area->m_placement->GetCombined(p);
    const bool circle = area->m_shape == HIT_CIRCLE;
    // A circle keeps its radius in m_width, so it is not halved: a width of 10 at x = 100 spans 90
    // to 110 for a circle and 95 to 105 for a rectangle.
    const f32 half_w = circle ? area->m_width : area->m_width * 0.5f;
    const f32 half_h = circle ? area->m_width : area->m_height * 0.5f;
    c.hit = KC_PLACED_BOX{p.m_x - half_w, p.m_y - half_h, p.m_x + half_w, p.m_y + half_h};
}

void KC_SCREEN_RECORD::AddQuad(const KC_SPRITE& sprite, const f32 (&x)[4], const f32 (&y)[4]) {
    const KC_PLACED_BOX box{*std::min_element(x, x + 4), *std::min_element(y, y + 4),
                            *std::max_element(x, x + 4), *std::max_element(y, y + 4)};
    if (m_in_text != 0) {
        // This slot exists because BeginTextBox sets m_in_text only after checking for room.
        KC_PLACED_TEXT& t = m_texts[m_text_count];
        t.box.Unite(box);
        t.page = sprite.m_texture;
        ++t.glyphs;
        return;
    }
    if (m_quad_count == kQuads) {
        ++m_dropped;
        return;
    }
    m_quads[m_quad_count++] = KC_PLACED_QUAD{&sprite, sprite.m_texture, box, x[0], y[0]};
}

void KC_SCREEN_RECORD::BeginTextBox(u32 color) {
    m_in_text = 0;
    if (m_text_count == kTexts) {
        ++m_dropped;
        return;
    }
    KC_PLACED_TEXT& t = m_texts[m_text_count];
    t.box = KC_PLACED_BOX{};
    t.color = color;
    // Lets a reader place the text among the quads in drawing order.
    t.quads_before = static_cast<u32>(m_quad_count);
    t.glyphs = 0;
    t.page = nullptr;
    m_in_text = 1;
}

void KC_SCREEN_RECORD::EndText() {
    if (m_in_text == 0) return;
    m_in_text = 0;
    // The entry counts only from here on. A text begun but not ended is overwritten by the next
    // one.
    ++m_text_count;
}

}  // namespace KOV
