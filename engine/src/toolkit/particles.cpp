/*
 * Simulates and draws a particle effect, with a derived class that reads its settings from XML and
 * adds forces and a size change. Update runs Step, which ages, colours and moves the live
 * particles and then lets Emit add at most one more. Particles sit on three linked lists: live,
 * dead for those killed during the step, and a pool that NewParticle uses before it allocates.
 * Update moves the dead list into the pool after the step, so a particle killed in a step can be
 * reused only from a later one.
 */
#include <kov/convert.h>
#include <kov/engine.h>
#include <kov/particles.h>
#include <kov/random.h>
#include <kov/repository.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "toolkit/toolkit_common.h"

namespace KOV {

namespace {

KC_RANDOM& Random() {
    static KC_RANDOM fallback;  // only when the engine has not made its generator
    return g_particle_random != nullptr ? *g_particle_random : fallback;
}

KC_COLOR4 Mix(const KC_COLOR4& a, const KC_COLOR4& b, f32 t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

u32 Pack(const KC_COLOR4& c) {
    return ColorToArgb(c.r, c.g, c.b, c.a);
}

// Rotates the vector in place by an angle in radians. Both inputs are copied first, because the
// second assignment still needs the old x: (1, 0) turned by half of pi becomes about (0, 1).
void Turn(f32& x, f32& y, f64 angle) {
    const f64 c = std::cos(angle);
    const f64 s = std::sin(angle);
    const f64 vx = static_cast<f64>(x);
    const f64 vy = static_cast<f64>(y);
    x = static_cast<f32>(vx * c - vy * s);
    y = static_cast<f32>(vx * s + vy * c);
}

// Corners far off any screen (from a damaged description) are brought into integer range.
i32 ToPixel(f32 v) {
    // Converting a float outside the integer range is undefined, hence the clamp before the cast.
    // With both ends held within 2^28, the difference taken in RandomBetween is at most 2^29 and
    // still fits.
    constexpr f32 kLimit = 1 << 28;
    return std::isnan(v) ? 0 : static_cast<i32>(std::clamp(v, -kLimit, kLimit));
}

// Works in whole pixels. lo must not exceed hi, or Below would get a negative range; PlaceNew
// sorts its pairs for this reason. Equal ends return early, which keeps a zero range away from
// Below.
i32 RandomBetween(f32 lo, f32 hi) {
    const i32 a = ToPixel(lo);
    const i32 b = ToPixel(hi);
    if (a == b) return a;
    return Random().Below(b - a) + a;
}

}  // namespace

KC_PARTICLE_SYSTEM::KC_PARTICLE_SYSTEM(KC_TEXTURE* texture) : m_texture(texture) {
    m_texture_height = texture != nullptr ? static_cast<i32>(texture->m_height) : 0;
    m_template.size = static_cast<f32>(m_texture_height);
    m_template.color = Pack(m_start_color);
    m_template.life = 1.0f;
    m_template.lifetime = 2.0f;
    m_template.vx = m_velocity_x;
    m_template.vy = m_velocity_y;
    m_template.vz = m_velocity_z;
}

KC_PARTICLE_SYSTEM::~KC_PARTICLE_SYSTEM() {
    FreeList(m_live);
    FreeList(m_dead);
    FreeList(m_pool);
    if (m_holds_reference != 0) ReleaseTexture(m_texture);
}

void KC_PARTICLE_SYSTEM::FreeList(KC_PARTICLE*& head) {
    while (head != nullptr) {
        KC_PARTICLE* next = head->next;
        delete head;
        head = next;
    }
}

// Takes over a reference that the caller has already obtained: the destructor, or the next call
// here, gives it back. The previous texture is released only if it was held in the same way.
void KC_PARTICLE_SYSTEM::TakeRepositoryTexture(KC_TEXTURE* texture) {
    if (m_holds_reference != 0) ReleaseTexture(m_texture);
    m_texture = texture;
    m_texture_height = texture != nullptr ? static_cast<i32>(texture->m_height) : 0;
    m_holds_reference = 1;
}

void KC_PARTICLE_SYSTEM::SetCircleArea(f32 x, f32 y, f32 radius) {
    m_area_x0 = x;
    m_area_y0 = y;
    m_area_x1 = 0.0f;
    m_area_y1 = 0.0f;
    m_area_radius = radius;
}

void KC_PARTICLE_SYSTEM::SetRectArea(f32 x0, f32 y0, f32 x1, f32 y1) {
    m_area_x0 = std::min(x0, x1);
    m_area_x1 = std::max(x0, x1);
    m_area_y0 = std::min(y0, y1);
    m_area_y1 = std::max(y0, y1);
}

// Keeps the size of the area. A circle only gets a new centre, while a rectangle is rebuilt around
// it: 0,0 to 100,40 moved to 200,200 becomes 150,180 to 250,220.
void KC_PARTICLE_SYSTEM::MoveAreaTo(f32 x, f32 y) {
    if (!IsRectArea()) {
        m_area_x0 = x;
        m_area_y0 = y;
        return;
    }
    const f32 hw = (m_area_x1 - m_area_x0) * 0.5f;
    const f32 hh = (m_area_y1 - m_area_y0) * 0.5f;
    SetRectArea(x - hw, y - hh, x + hw, y + hh);
    m_area_radius = 0.0f;
}

void KC_PARTICLE_SYSTEM::PlaceNew(KC_PARTICLE* p) const {
    if (!IsRectArea()) {
        const f32 r = Random().Fraction() * m_area_radius;
        const f64 a = static_cast<f64>(Random().Fraction()) * 2.0 * std::numbers::pi;
        p->x = m_area_x0 + static_cast<f32>(std::cos(a) * static_cast<f64>(r));
        p->y = m_area_y0 + static_cast<f32>(std::sin(a) * static_cast<f64>(r));
    } else {
        // A corner pair given the wrong way round is put right before it is used.
        p->x =
            static_cast<f32>(RandomBetween(std::min(m_area_x0, m_area_x1), std::max(m_area_x0, m_area_x1)));
        p->y =
            static_cast<f32>(RandomBetween(std::min(m_area_y0, m_area_y1), std::max(m_area_y0, m_area_y1)));
    }
    p->vx = m_velocity_x;
    p->vy = m_velocity_y;
    // The velocity is turned half the spread one way, then back by a random share of the whole
    // spread, so it ends within half the spread of the base direction. A spread of 1.0 and a
    // fraction of 0.25 give 0.5 - 0.25 = 0.25 radians.
    Turn(p->vx, p->vy, static_cast<f64>(m_spread) / 2.0);
    Turn(p->vx, p->vy, -static_cast<f64>(Random().Fraction() * m_spread));
}

// Adds one particle at most per call, and the timer restarts at zero without carrying the excess:
// a period of 0.1 and a step of 0.25 still yield one. The negated comparison also refuses a NaN
// period.
void KC_PARTICLE_SYSTEM::Emit() {
    if (m_active == 0 || m_count >= m_max_count || !(m_period <= m_timer)) return;
    KC_PARTICLE* p = NewParticle();
    p->color = Pack(m_start_color);
    PlaceNew(p);
    InitParticle(p);
    p->prev = nullptr;
    p->next = m_live;
    if (m_live != nullptr) m_live->prev = p;
    m_live = p;
    ++m_count;
    m_timer = 0.0f;
}

KC_PARTICLE* KC_PARTICLE_SYSTEM::NewParticle() {
    if (m_pool == nullptr) return new KC_PARTICLE(m_template);
    KC_PARTICLE* p = m_pool;
    // The link has to be read before the template is copied over the particle, since the copy
    // overwrites it. Emit sets both links afterwards.
    m_pool = p->next;
    *p = m_template;
    return p;
}

// Unlinks p in constant time through prev and pushes it on the dead list. p must be on the live
// list, because m_count is lowered without a check.
void KC_PARTICLE_SYSTEM::Kill(KC_PARTICLE* p) {
    if (p->prev != nullptr) p->prev->next = p->next;
    if (p->next != nullptr) p->next->prev = p->prev;
    if (m_live == p) m_live = p->next;
    --m_count;
    p->prev = nullptr;
    p->next = m_dead;
    m_dead = p;
}

// Life runs from 1 at birth down to 0, with the middle colour reached at 0.5. Each half is
// stretched to a full blend: life 0.75 gives (1 - 0.75) * 2 = 0.5, halfway from start to middle,
// and life 0.25 gives 1 - 0.5 = 0.5, halfway from middle to end.
void KC_PARTICLE_SYSTEM::Colour(KC_PARTICLE* p) const {
    const f32 life = p->life;
    const KC_COLOR4 c = life > 0.5f ? Mix(m_start_color, m_middle_color, (1.0f - life) * 2.0f)
                                    : Mix(m_middle_color, m_end_color, 1.0f - 2.0f * life);
    p->color = Pack(c);
}

void KC_PARTICLE_SYSTEM::Step() {
    const f32 s = toolkit::FrameStep();
    for (KC_PARTICLE* p = m_live; p != nullptr;) {
        KC_PARTICLE* next = p->next;  // Kill relinks p onto the dead list
        // A particle without a lifetime dies at once rather than divide its life by zero.
        if (p->life < 0.0f || !(p->lifetime > 0.0f)) {
            Kill(p);
            p = next;
            continue;
        }
        // Life is a share of the lifetime, so a lifetime of 2 and a step of 0.1 take off 0.05. The
        // death test comes earlier in the loop, so a particle that drops below zero here is still
        // moved and is killed on the next step.
        p->life -= s / p->lifetime;
        Colour(p);
        p->vx += m_gravity_x * s;
        p->vy += m_gravity_y * s;
        p->vz += m_gravity_z * s;
        p->x += p->vx * s;
        p->y += p->vy * s;
        p->z += p->vz * s;
        StepParticle(p);
        p = next;
    }
    m_timer += s;
    Emit();
}

void KC_PARTICLE_SYSTEM::Update() {
    Step();
    while (m_dead != nullptr) {
        KC_PARTICLE* next = m_dead->next;
        m_dead->next = m_pool;
        m_pool = m_dead;
        m_dead = next;
    }
}

void KC_PARTICLE_SYSTEM::Draw(const KC_MATRIX* transform) {
    if (g_render == nullptr || m_live == nullptr) return;
    const KC_MATRIX identity;
    g_render->Flush();
    g_render->DrawPoints(m_live, m_texture, &m_render_state, transform != nullptr ? transform : &identity);
}

}  // namespace KOV

// ---- the game's kind ----

using namespace KOV;

namespace {

// The leading number of a text; 0 when there is none.
f32 ReadNumber(const std::string& text) {
    f32 value = 0.0f;
    FromString(text, value);
    return value;
}

// The first character alone decides: "yes" and "True" are true, while "on" and an empty text are
// false.
bool ReadFlag(const char* text) {
    const char c = text[0];
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

f32 Channel(u32 argb, int shift) {
    return static_cast<f32>((argb >> shift) & 0xFFu) / 255.0f;
}

// A missing element leaves the colour as it was. The bytes are alpha, red, green, blue from the
// top, so 80FF0000 gives full red with an alpha of 128/255, about 0.5.
void ReadColor(const pugi::xml_node& node, KC_COLOR4& out) {
    if (!node) return;
    const u32 argb = HexToUInt(node.text().as_string());
    out = {Channel(argb, 16), Channel(argb, 8), Channel(argb, 0), Channel(argb, 24)};
}

void ReadChildNumber(const pugi::xml_node& parent, const char* name, f32& out) {
    const pugi::xml_node node = parent.child(name);
    if (node) out = ReadNumber(node.text().as_string());
}

}  // namespace

KC_PARTICLE_SYSTEM_EX::KC_PARTICLE_SYSTEM_EX()
    : KC_PARTICLE_SYSTEM(g_render != nullptr ? g_render->GetDefaultTexture() : nullptr) {}

// Settings absent from the XML keep their present values. Without a texture attribute nothing at
// all is read.
void KC_PARTICLE_SYSTEM_EX::Load(const pugi::xml_node& e) {
    const pugi::xml_attribute texture = e.attribute("texture");
    if (!texture) return;
    TakeRepositoryTexture(GetTextureByName(texture.as_string()));
    if (const pugi::xml_attribute a = e.attribute("multiply")) {
        // The flag is named for the effect's look; it selects additive blending.
        if (ReadFlag(a.value())) {
            m_render_state.m_flags |= 0x4u;
        } else {
            m_render_state.m_flags &= ~0x4u;
        }
    }
    if (const pugi::xml_attribute a = e.attribute("maxCount")) FromString(a.as_string(), m_max_count);
    if (const pugi::xml_attribute a = e.attribute("spreadAngle")) m_spread = ReadNumber(a.as_string());
    if (const pugi::xml_attribute a = e.attribute("frequency")) {
        m_frequency = ReadNumber(a.as_string());
        m_period = 1.0f / m_frequency;
    }
    if (const pugi::xml_attribute a = e.attribute("gravity")) {
        if (StringToXY(a.as_string(), m_gravity_x, m_gravity_y)) m_gravity_z = 0.0f;
    }
    // One number is the radius of a circle, two are the width and height of a rectangle, both
    // centred on the screen. "200 100" on a 1024 by 768 screen gives 412,334 to 612,434.
    if (const pugi::xml_attribute a = e.attribute("area")) {
        const f32 cx = static_cast<f32>(g_engine != nullptr ? g_engine->m_width / 2 : 512);
        const f32 cy = static_cast<f32>(g_engine != nullptr ? g_engine->m_height / 2 : 384);
        const std::vector<std::string> parts = SplitString(a.as_string(), ' ', true);
        if (parts.size() == 1) {
            SetCircleArea(cx, cy, ReadNumber(parts[0]));
        } else if (parts.size() >= 2) {
            const f32 hw = ReadNumber(parts[0]) * 0.5f;
            const f32 hh = ReadNumber(parts[1]) * 0.5f;
            SetRectArea(cx - hw, cy - hh, cx + hw, cy + hh);
        }
    }
    ReadChildNumber(e, "lifetime", m_template.lifetime);
    if (const pugi::xml_node v = e.child("velocity")) {
        if (StringToXY(v.text().as_string(), m_velocity_x, m_velocity_y)) m_velocity_z = 0.0f;
    }
    ReadChildNumber(e, "tangent", m_tangent);
    ReadChildNumber(e, "radial", m_radial);
    ReadChildNumber(e, "startSize", m_start_size);
    ReadChildNumber(e, "endSize", m_end_size);
    ReadColor(e.child("startColor"), m_start_color);
    ReadColor(e.child("averColor"), m_middle_color);
    ReadColor(e.child("endColor"), m_end_color);
}

void KC_PARTICLE_SYSTEM_EX::StepParticle(KC_PARTICLE* p) {
    const f32 s = toolkit::FrameStep();
    // The size changes linearly over the lifetime: from 10 to 30 with a lifetime of 2, a step of
    // 0.1 adds 1.
    if (p->lifetime > 0.0f) p->size += (m_end_size - m_start_size) * s / p->lifetime;
    f32 ux = p->vx, uy = p->vy, uz = p->vz;
    const f32 length = std::sqrt(ux * ux + uy * uy + uz * uz);
    // A particle at rest has no direction. Skipping the division keeps zeros instead of NaN, so it
    // gets no push.
    if (length != 0.0f) {
        ux /= length;
        uy /= length;
        uz /= length;
    }
    p->vx += ux * m_radial * s;
    p->vy += uy * m_radial * s;
    p->vz += uz * m_radial * s;
    p->vx += -uy * m_tangent * s;
    p->vy += ux * m_tangent * s;
    p->vz += uz * m_tangent * s;
}
