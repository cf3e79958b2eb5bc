#pragma once
/// Numbers of the game's data files that time or place something. Each is checked where it is read:
/// a value that is not finite or lies outside what its use allows gives the value a missing one
/// gives, and one line on stderr names the file, the key and the text.

#include <kov/matrix.h>
#include <kov/types.h>

namespace pugi {
class xml_node;
}  // namespace pugi

/// What a number measures: the values a sane one keeps to, and their name in the report.
struct DATA_RANGE {
    KOV::f32 low;
    KOV::f32 high;
    const char* what;
};

/// A duration or a period.
inline constexpr DATA_RANGE DATA_SECONDS{0.0f, 60.0f, "seconds"};
/// A position, an offset or a distance on the logical screen (1024 x 768), with room to slide off it.
inline constexpr DATA_RANGE DATA_PIXELS{-10000.0f, 10000.0f, "pixels"};
/// A factor: a picture's size, a share of a time (above 1 cuts the whole of it).
inline constexpr DATA_RANGE DATA_SCALE{0.0f, 100.0f, "a scale"};
/// A count, a rate or an amount added per step.
inline constexpr DATA_RANGE DATA_AMOUNT{0.0f, 100000.0f, "an amount"};

/// The leading decimal number of `text` (0 when there is none, as for a missing value); one that is
/// not finite or lies outside `range` gives `fallback`, reported once a run for each file, key and text.
KOV::f32 ReadDataNumber(const char* file, const char* key, const char* text, const DATA_RANGE& range,
                        KOV::f32 fallback = 0.0f);
/// The same for `attribute` of `element` (key "element attribute"); 0 when either is missing.
KOV::f32 ReadDataAttribute(const char* file, const pugi::xml_node& element, const char* attribute,
                           const DATA_RANGE& range);
/// A point "x y" (blank-separated; further parts ignored); fewer than two parts, or a coordinate
/// that is not sane, leave `point` as it was (the latter reported).
void ReadDataPoint(const char* file, const char* key, const char* text, const DATA_RANGE& range,
                   KOV::KC_POINT& point);
