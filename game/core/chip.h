#pragma once
/// One tile of the running level: its record, the free test's geometry, matching and the small
/// per-update animations. Drawing is the board's; a chip keeps only plain data.

#include <kov/matrix.h>
#include <kov/types.h>

#include <deque>
#include <string>
#include <vector>

namespace KOV {
class KC_SPRITE;
}

using KOV::f32;
using KOV::f64;
using KOV::i32;
using KOV::i64;
using KOV::u32;
using KOV::u64;
using KOV::u8;

/// Face numbers; also the cell of the face in the tile-set picture (9 x 6 cells, row by row).
using TILE_FACE = i32;
inline constexpr TILE_FACE FACE_NONE = -1;
inline constexpr TILE_FACE FACE_DIGITS_FIRST = 0;
inline constexpr TILE_FACE FACE_DOTS_FIRST = 9;
inline constexpr TILE_FACE FACE_BAMBOO_FIRST = 18;
inline constexpr TILE_FACE FACE_DRAGONS_FIRST = 27;
inline constexpr TILE_FACE FACE_WINDS_FIRST = 30;
inline constexpr TILE_FACE FACE_FLOWERS_FIRST = 34;
inline constexpr TILE_FACE FACE_SEASONS_FIRST = 38;
inline constexpr TILE_FACE FACE_COUNT = 42;
/// The tile-body cell: what a level file stores for a tile whose face the deal chooses.
inline constexpr TILE_FACE FACE_TILE_BODY = 42;

/// The seven suits, in the order of the board's suit flags.
enum SUIT : i32 {
    SUIT_DIGITS = 0,
    SUIT_DOTS,
    SUIT_BAMBOO,
    SUIT_DRAGONS,
    SUIT_WINDS,
    SUIT_SEASONS,
    SUIT_FLOWERS,
    SUIT_COUNT
};

/// The suit of a face 0..41; -1 for anything else.
i32 SuitOfFace(TILE_FACE face);

/// Tile-set geometry in pixels, set from tiles.xml (ApplyTileGeometry) and read by the chips,
/// level files, editor, hints, tutorial and help.
extern i32 g_tile_width;
extern i32 g_tile_height;
extern i32 g_layer_offset_x;
extern i32 g_layer_offset_y;
extern i32 g_layout_columns;
extern i32 g_layout_rows;

/// Built-in tile size used when tiles.xml gives none or a size below 2 pixels.
inline constexpr i32 DEFAULT_TILE_WIDTH = 60;
inline constexpr i32 DEFAULT_TILE_HEIGHT = 76;

/// Sets the geometry globals; a width or height below 2 takes the built-in size so that nothing
/// divides by zero.
void ApplyTileGeometry(i32 width, i32 height, i32 layer_offset_x, i32 layer_offset_y, i32 columns, i32 rows);

/// A linear tween of an integer it points to (the hover highlight's alpha).
struct INT_TWEEN {
    u8 m_active = 0;
    f32 m_duration = 0;
    f32 m_time = 0;
    i32 m_to = 0;
    i32 m_from = 0;
    i32* m_target = nullptr;

    /// Starts moving *target from its current value to `to` over `duration` seconds.
    void Start(i32* target, i32 to, f32 duration);
    /// Advances by `step` seconds and writes the target.
    void Update(f32 step);
};

/// Ghost images behind a flying chip: sampled positions, newest first. The sprites are borrowed.
struct CHIP_TRAIL {
    f32 m_duration = 0;
    f32 m_elapsed = 0;
    f32 m_since_sample = 0;
    f32 m_period = 0;
    i32 m_max_samples = 0;
    u8 m_additive = 0;
    std::deque<KOV::KC_POINT> m_samples;  ///< newest first
    std::vector<KOV::KC_SPRITE*> m_sprites;

    /// Restarts sampling for a flight of `duration` seconds.
    void Start(f32 duration, f32 period, i32 max_samples, bool additive, KOV::KC_SPRITE* face,
               KOV::KC_SPRITE* base);
    /// Advances by `step`; `face_at` is where the face is drawn now.
    void Update(f32 step, KOV::KC_POINT face_at);
};

/// Timings a removal flight's trail takes from the constants.
struct CHIP_TRAIL_SETTINGS {
    f32 duration = 0;
    f32 period = 0;
    f32 length = 0;
    bool additive = false;
};

/// One tile on the board. The board owns its chips; the sprites are shared and borrowed.
class CHIP {
public:
    KOV::KC_SPRITE* m_face_sprite = nullptr;
    KOV::KC_SPRITE* m_base_sprite = nullptr;
    f32 m_x = 0;
    f32 m_y = 0;
    i32 m_layer = 0;
    TILE_FACE m_face = FACE_NONE;
    u8 m_is_bonus = 0;
    u8 m_is_special = 0;
    i32 m_highlight_alpha = 0;
    INT_TWEEN m_highlight_tween;
    CHIP_TRAIL m_trail;
    u8 m_is_removing = 0;
    f32 m_flight_time = 0;
    f32 m_rest_x = 0;
    f32 m_rest_y = 0;
    i32 m_points = 0;
    std::string m_points_text;
    f32 m_points_time = 0;
    u8 m_is_free = 1;
    u8 m_is_fixed = 0;

    /// A chip with no face yet (-1), free, not fixed, resting at (x, y).
    CHIP(KOV::KC_SPRITE* face_sprite, f32 x, f32 y, i32 layer, bool is_bonus, bool is_special);

    bool IsFlower() const { return m_face >= FACE_FLOWERS_FIRST && m_face < FACE_SEASONS_FIRST; }
    bool IsSeason() const { return m_face >= FACE_SEASONS_FIRST && m_face < FACE_COUNT; }
    /// Free after the last test and not flying off.
    bool IsFreeAndPresent() const { return m_is_free == 1 && m_is_removing == 0; }
    /// Equal faces, or two flowers, or two seasons; never itself or a chip at the same place.
    bool Matches(const CHIP& other) const;
    /// Whether the point (mouse, in logical pixels) lies on the chip's drawn rectangle, borders in.
    bool HitTest(f32 mouse_x, f32 mouse_y) const;
    /// Starts the removal flight once, with the trail's timings.
    void StartRemoval(const CHIP_TRAIL_SETTINGS& trail);
    /// Per-update animation: the trail while flying and the highlight tween; `step` in seconds.
    void Update(f32 step);
    /// Where the face is drawn while flying: one layer shift above the body.
    KOV::KC_POINT FlightFacePosition() const;
};

/// Whether `chip` may be taken: nothing directly one layer above overlaps it and not both side
/// neighbours are there. Chips in flight are ignored. Stores the result in `chip->m_is_free`.
bool UpdateChipFreeAmong(CHIP* chip, const std::vector<CHIP*>& chips);

/// The free test of every chip of `chips` that is not in flight, against that list.
void UpdateFreeChipsAmong(const std::vector<CHIP*>& chips);

/// Sorts a chip list by layer (order 1 ascending, -1 descending, else unchanged), and, with
/// `by_distance`, within a layer the chips farthest from the lower-left far point first.
void SortChipList(std::vector<CHIP*>& chips, i32 order, bool by_distance, f32 screen_width,
                  f32 screen_height);
