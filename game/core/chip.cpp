/*
 * Holds the tile geometry globals and the behaviour of single tiles: suits, matching, hit tests,
 * removal trails, the free test and list sorting. ApplyTileGeometry fills the globals that
 * HitTest, FlightFacePosition and the free test read later, so a geometry change calls for a new
 * free test. StartRemoval marks a tile as flying; from then on its Update feeds the trail, and the
 * free test ignores it both as subject and as obstacle.
 */
#include "core/chip.h"

#include <algorithm>
#include <cmath>

i32 g_tile_width = DEFAULT_TILE_WIDTH;
i32 g_tile_height = DEFAULT_TILE_HEIGHT;
i32 g_layer_offset_x = 0;
i32 g_layer_offset_y = 0;
i32 g_layout_columns = 0;
i32 g_layout_rows = 0;

// Digits, dots and bamboo have nine faces each, so face 13 gives 13 / 9 = 1, SUIT_DOTS. The later
// groups differ in size and need bounds. Flowers precede seasons among the faces but follow them
// in SUIT, so these cases cannot be computed from the face order.
i32 SuitOfFace(TILE_FACE face) {
    if (face < 0 || face >= FACE_COUNT) return -1;
    if (face < FACE_DRAGONS_FIRST) return face / 9;  // digits, dots, bamboo
    if (face < FACE_WINDS_FIRST) return SUIT_DRAGONS;
    if (face < FACE_FLOWERS_FIRST) return SUIT_WINDS;
    if (face < FACE_SEASONS_FIRST) return SUIT_FLOWERS;
    return SUIT_SEASONS;
}

void ApplyTileGeometry(i32 width, i32 height, i32 layer_offset_x, i32 layer_offset_y, i32 columns, i32 rows) {
    // Far beyond any tile set, and small enough that the board's sums of them stay in range.
    constexpr i32 kLargestTile = 1024;
    constexpr i32 kLargestLayout = 256;
    g_tile_width = width >= 2 ? std::min(width, kLargestTile) : DEFAULT_TILE_WIDTH;
    g_tile_height = height >= 2 ? std::min(height, kLargestTile) : DEFAULT_TILE_HEIGHT;
    // Offsets may be negative, for layers that shift the other way, so they are clamped on both
    // sides instead of falling back to a default.
    g_layer_offset_x = std::clamp(layer_offset_x, -kLargestTile, kLargestTile);
    g_layer_offset_y = std::clamp(layer_offset_y, -kLargestTile, kLargestTile);
    g_layout_columns = std::clamp(columns, 0, kLargestLayout);
    g_layout_rows = std::clamp(rows, 0, kLargestLayout);
}

// The start value is captured here, so restarting halfway continues from the current value. The
// pointer is kept, so the integer must outlive its use by the tween.
void INT_TWEEN::Start(i32* target, i32 to, f32 duration) {
    m_active = 1;
    m_duration = duration;
    m_time = 0;
    m_to = to;
    m_target = target;
    m_from = target ? *target : 0;
}

// From 0 to 100 over 0.5 s with steps of 0.25 s, the calls write 50, then 100; a third call finds
// the time used up and clears m_active. A zero duration never reaches the division, because a
// non-negative step is not below it.
void INT_TWEEN::Update(f32 step) {
    if (!m_active || !(step < m_duration) || !m_target) return;
    if (m_time >= m_duration) {
        m_time = m_duration;
        m_active = 0;
        *m_target = m_to;
    } else {
        m_time += step;
    }
    m_time = std::min(m_time, m_duration);
    const f32 value = static_cast<f32>(m_to - m_from) * m_time / m_duration + static_cast<f32>(m_from);
    *m_target = static_cast<i32>(value);
}

void CHIP_TRAIL::Start(f32 duration, f32 period, i32 max_samples, bool additive, KOV::KC_SPRITE* face,
                       KOV::KC_SPRITE* base) {
    m_duration = duration;
    m_elapsed = 0;
    m_since_sample = 0;
    m_period = period;
    m_max_samples = max_samples;
    m_additive = additive ? 1 : 0;
    m_samples.clear();
    m_sprites.clear();
    m_sprites.push_back(face);
    if (base) m_sprites.push_back(base);
}

void CHIP_TRAIL::Update(f32 step, KOV::KC_POINT face_at) {
    if (m_sprites.empty()) return;
    // With a period of 0.1 and steps of 0.04, three calls gather 0.12 and the fourth takes the
    // sample.
    if (m_since_sample < m_period) {
        m_since_sample += step;
        return;
    }
    m_elapsed += m_since_sample;
    m_since_sample = 0;
    if (m_elapsed < m_duration) m_samples.push_front(face_at);
    const bool growing = static_cast<i32>(m_samples.size()) < m_max_samples && m_elapsed < m_duration;
    // At the limit the oldest sample leaves as the new one enters: with a maximum of 3, the third
    // push is followed by a pop, leaving 2. Once the duration has passed nothing is pushed, so the
    // tail shrinks by one sample per period until it is empty.
    if (!growing && !m_samples.empty()) m_samples.pop_back();
}

CHIP::CHIP(KOV::KC_SPRITE* face_sprite, f32 x, f32 y, i32 layer, bool is_bonus, bool is_special)
    : m_face_sprite(face_sprite),
      m_x(x),
      m_y(y),
      m_layer(layer),
      m_is_bonus(is_bonus ? 1 : 0),
      m_is_special(is_special ? 1 : 0),
      m_rest_x(x),
      m_rest_y(y) {}

bool CHIP::Matches(const CHIP& other) const {
    if (&other == this) return false;
    if (other.m_x == m_x && other.m_y == m_y && other.m_layer == m_layer) return false;
    if (other.m_face == m_face) return true;
    if (IsSeason() && other.IsSeason()) return true;
    return IsFlower() && other.IsFlower();
}

// For a 60 x 76 tile at (100, 200) on layer 2 with offsets 3 and 4, left is 100 + 6 - 30 = 76 and
// top is 200 - (8 + 38) = 154.
bool CHIP::HitTest(f32 mouse_x, f32 mouse_y) const {
    const f32 left = m_x + static_cast<f32>(m_layer * g_layer_offset_x - g_tile_width / 2);
    const f32 top = m_y - static_cast<f32>(m_layer * g_layer_offset_y + g_tile_height / 2);
    return left <= mouse_x && mouse_x <= left + static_cast<f32>(g_tile_width) && top <= mouse_y &&
           mouse_y <= top + static_cast<f32>(g_tile_height);
}

void CHIP::StartRemoval(const CHIP_TRAIL_SETTINGS& trail) {
    if (m_is_removing) return;
    m_is_removing = 1;
    m_flight_time = 0;
    m_rest_x = m_x;
    m_rest_y = m_y;
    m_trail.Start(trail.duration, trail.period, static_cast<i32>(trail.length), trail.additive, m_face_sprite,
                  m_base_sprite);
}

KOV::KC_POINT CHIP::FlightFacePosition() const {
    return {m_x + static_cast<f32>((m_layer + 1) * g_layer_offset_x),
            m_y - static_cast<f32>((m_layer + 1) * g_layer_offset_y)};
}

void CHIP::Update(f32 step) {
    if (m_is_removing) m_trail.Update(step, FlightFacePosition());
    m_highlight_tween.Update(step);
}

namespace {

// Squares are truncated to whole pixels before comparing, as the covers always were.
i64 TruncatedSquare(f32 d) {
    return static_cast<i64>(d * d);
}

bool Covers(const CHIP& above, const CHIP& chip) {
    const f32 half_w = static_cast<f32>(g_tile_width) * 0.5f;
    const f32 half_h = static_cast<f32>(g_tile_height) * 0.5f;
    return TruncatedSquare(above.m_x - chip.m_x) <= TruncatedSquare(half_w) &&
           TruncatedSquare(above.m_y - chip.m_y) <= TruncatedSquare(half_h);
}

}  // namespace

// A null or flying chip returns false with m_is_free left as it was. Only the layer directly above
// can cover, and a side neighbour shifted by up to half a tile height still counts.
bool UpdateChipFreeAmong(CHIP* chip, const std::vector<CHIP*>& chips) {
    if (!chip || chip->m_is_removing) return false;
    const f32 w = static_cast<f32>(g_tile_width);
    const i64 half_h_sq = TruncatedSquare(static_cast<f32>(g_tile_height) * 0.5f);
    int left = 0;
    int right = 0;
    bool blocked = false;
    for (const CHIP* other : chips) {
        if (!other || other == chip || other->m_is_removing) continue;
        const i32 up = other->m_layer - chip->m_layer;
        if (up == 1 && Covers(*other, *chip)) {
            blocked = true;
            break;
        }
        if (up != 0 || TruncatedSquare(other->m_y - chip->m_y) > half_h_sq) continue;
        // Positions are exact multiples of half a tile; the half pixel only absorbs float noise.
        const f32 dx = other->m_x - chip->m_x;
        if (std::fabs(dx - w) < 0.5f) {
            ++right;
        } else if (std::fabs(dx + w) < 0.5f) {
            ++left;
        }
        if (left >= 1 && right >= 1) {
            blocked = true;
            break;
        }
    }
    chip->m_is_free = blocked ? 0 : 1;
    return !blocked;
}

// Each result depends on positions, layers and removal flags, not on other chips' m_is_free, so
// the order is irrelevant. The cost grows with the square of the list size.
void UpdateFreeChipsAmong(const std::vector<CHIP*>& chips) {
    for (CHIP* chip : chips) {
        if (chip && !chip->m_is_removing) UpdateChipFreeAmong(chip, chips);
    }
}

// Entries are dereferenced unchecked, so unlike the free test this needs a list without nulls.
void SortChipList(std::vector<CHIP*>& chips, i32 order, bool by_distance, f32 screen_width,
                  f32 screen_height) {
    if (chips.size() < 2) return;
    // Both passes of the original bubble sorts are stable, so stable_sort gives the same order.
    if (order == 1) {
        std::stable_sort(chips.begin(), chips.end(),
                         [](const CHIP* a, const CHIP* b) { return a->m_layer < b->m_layer; });
    } else if (order == -1) {
        std::stable_sort(chips.begin(), chips.end(),
                         [](const CHIP* a, const CHIP* b) { return a->m_layer > b->m_layer; });
    }
    if (!by_distance) return;
    const f64 px = -1.5 * static_cast<f64>(screen_width);
    const f64 py = 2.0 * static_cast<f64>(screen_height);
    auto far_sq = [&](const CHIP* c) {
        const f64 dx = static_cast<f64>(c->m_x) - px;
        const f64 dy = static_cast<f64>(c->m_y) - py;
        return dx * dx + dy * dy;
    };
    // Within each run of one layer: farthest from the far point first.
    auto begin = chips.begin();
    // Runs are consecutive chips of equal layer; with order 0 one layer may form several runs,
    // each sorted separately.
    while (begin != chips.end()) {
        const i32 layer = (*begin)->m_layer;
        auto end = std::find_if(begin, chips.end(), [layer](const CHIP* c) { return c->m_layer != layer; });
        std::stable_sort(begin, end, [&](const CHIP* a, const CHIP* b) { return far_sq(a) > far_sq(b); });
        begin = end;
    }
}
