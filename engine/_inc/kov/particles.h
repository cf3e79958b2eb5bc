#pragma once
/// Point-sprite particle emitters, stepped and drawn by their owner.

#include <kov/matrix.h>
#include <kov/render.h>
#include <kov/types.h>

namespace pugi {
class xml_node;
}

namespace KOV {

/// A colour of four channels 0..1.
struct KC_COLOR4 {
    f32 r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

/// Emits at most one particle per update from a circle or rectangle, moves the particles under
/// gravity and fades them through three colours. Owns its particles; borrows its texture unless
/// Load took a repository reference for it, which it gives back.
class KC_PARTICLE_SYSTEM {
public:
    /// An inactive emitter with the default motion and colours over a borrowed texture.
    explicit KC_PARTICLE_SYSTEM(KC_TEXTURE* texture);
    KC_PARTICLE_SYSTEM(const KC_PARTICLE_SYSTEM&) = delete;
    KC_PARTICLE_SYSTEM& operator=(const KC_PARTICLE_SYSTEM&) = delete;
    /// Frees every particle and gives back the texture reference Load took.
    virtual ~KC_PARTICLE_SYSTEM();

    /// Step, then puts the particles that died in it aside for reuse.
    virtual void Update();
    /// Sets up a new particle (after its position and velocity).
    virtual void InitParticle(KC_PARTICLE*) {}
    /// Extra per-particle work at the end of its step.
    virtual void StepParticle(KC_PARTICLE*) {}

    /// Ages, colours and moves every live particle, then emits when due.
    void Step();
    /// Adds one particle when active, below the maximum and the period has passed.
    void Emit();
    /// Moves a live particle to the dead list.
    void Kill(KC_PARTICLE* particle);
    /// Flushes the renderer and draws the live particles moved by `transform` (identity when null,
    /// for particles placed in screen pixels).
    void Draw(const KC_MATRIX* transform = nullptr);

    /// True when the emission area is a rectangle: its second corner's x is not 0 (else a circle
    /// of m_area_radius around the first corner).
    bool IsRectArea() const { return m_area_x1 != 0.0f; }
    /// Sets a circle of `radius` around (x, y).
    void SetCircleArea(f32 x, f32 y, f32 radius);
    /// Sets a rectangle from two corners, in either order.
    void SetRectArea(f32 x0, f32 y0, f32 x1, f32 y1);
    /// Centres the area on (x, y): a rectangle keeps its size (radius 0), a circle its radius.
    void MoveAreaTo(f32 x, f32 y);

    i32 m_count = 0;
    i32 m_max_count = 8096;
    f32 m_gravity_x = 0.0f, m_gravity_y = 140.0f, m_gravity_z = 0.0f;
    f32 m_velocity_x = 0.0f, m_velocity_y = 150.0f, m_velocity_z = 0.0f;
    f32 m_spread = 0.0f;
    KC_COLOR4 m_start_color{1.0f, 1.0f, 1.0f, 1.0f};
    KC_COLOR4 m_middle_color{0.0f, 1.0f, 0.0f, 1.0f};
    KC_COLOR4 m_end_color{1.0f, 247.0f / 255.0f, 0.0f, 136.0f / 255.0f};
    KC_RENDER_STATE m_render_state{0x3416, 0};
    KC_PARTICLE m_template;
    KC_PARTICLE* m_live = nullptr;
    KC_PARTICLE* m_dead = nullptr;
    u8 m_active = 0;
    f32 m_frequency = 1.0f;
    f32 m_period = 1.0f;
    f32 m_timer = 0.0f;
    KC_TEXTURE* m_texture = nullptr;
    i32 m_texture_height = 0;
    f32 m_area_x0 = 0.0f, m_area_y0 = 0.0f, m_area_x1 = 0.0f, m_area_y1 = 0.0f, m_area_radius = 0.0f;

protected:
    /// Replaces the texture by one taken from the repository (one reference, given back later).
    void TakeRepositoryTexture(KC_TEXTURE* texture);

private:
    void Colour(KC_PARTICLE* p) const;
    void PlaceNew(KC_PARTICLE* p) const;
    void FreeList(KC_PARTICLE*& head);
    KC_PARTICLE* NewParticle();
    KC_PARTICLE* m_pool =
        nullptr;  // dead particles kept for the next births: a steady frame allocates nothing
    u8 m_holds_reference = 0;
};

}  // namespace KOV

/// The particle system the game creates: read from a particle description element, with size
/// change over life and radial and tangential acceleration.
class KC_PARTICLE_SYSTEM_EX : public KOV::KC_PARTICLE_SYSTEM {
public:
    /// Over the renderer's default texture.
    KC_PARTICLE_SYSTEM_EX();
    explicit KC_PARTICLE_SYSTEM_EX(KOV::KC_TEXTURE* texture) : KC_PARTICLE_SYSTEM(texture) {}

    /// Reads the description; without a `texture` attribute nothing at all is read.
    void Load(const pugi::xml_node& element);
    void InitParticle(KOV::KC_PARTICLE* p) override { p->size = m_start_size; }
    void StepParticle(KOV::KC_PARTICLE* p) override;

    KOV::f32 m_start_size = 4.0f;
    KOV::f32 m_end_size = 20.0f;
    KOV::f32 m_tangent = 0.0f;
    KOV::f32 m_radial = 0.0f;
};
