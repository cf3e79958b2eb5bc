#pragma once
/// Conversions between the data files' texts and numbers, and the engine's wide formatter.

#include <kov/types.h>

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace KOV {

/// Reads a hexadecimal number ("0x" optional); 0 when the text does not start with one.
u32 HexToUInt(std::string text);
/// Replaces every backslash by a slash.
void NormalizeSlashes(std::string& path);
/// Cuts `text` at each `separator`; parts keep it at their end unless `drop_separator`.
std::vector<std::string> SplitString(std::string text, char separator, bool drop_separator);
/// The same, appending to the caller's vector.
void SplitString(std::string text, char separator, bool drop_separator, std::vector<std::string>& out);
/// Reads the first two blank-separated numbers into x and y; false (both unchanged) with fewer.
bool StringToXY(const std::string& text, f32& x, f32& y);
/// Fills a point {x, y} from "x y"; leaves it as it was when fewer than two parts are there.
template <class POINT>
void StringToPoint(const std::string& text, POINT& point) {
    StringToXY(text, point.x, point.y);
}
/// Appends code point `c` as UTF-8; one that is not a character becomes U+FFFD.
void AppendUtf8(std::string& out, u32 c);
/// Decimal text of a number (classic locale).
std::string ToString(i32 value);
/// Decimal text of a byte as a number, not a character.
std::string ToString(u8 value);
/// Reads a decimal number; false and `out` unchanged when nothing can be read.
bool FromString(const std::string& text, i32& out);
bool FromString(const std::string& text, u32& out);
bool FromString(const std::string& text, f32& out);

/// One typed argument of FormatWide: a number or a wide string (borrowed for the call).
struct KC_FORMAT_ARG {
    enum KIND : u8 { INTEGER, REAL, TEXT };
    template <class T>
    requires std::is_integral_v<T> KC_FORMAT_ARG(T v) : kind(INTEGER), integer(static_cast<i64>(v)) {}
    template <class T>
    requires std::is_floating_point_v<T> KC_FORMAT_ARG(T v) : kind(REAL), real(static_cast<f64>(v)) {}
    KC_FORMAT_ARG(const wchar_t* s) : kind(TEXT), text(s) {}
    KC_FORMAT_ARG(const std::wstring& s) : kind(TEXT), text(s.c_str()) {}

    KIND kind;
    i64 integer = 0;
    f64 real = 0.0;
    const wchar_t* text = nullptr;
};

/// printf-style wide formatting into `buffer` (capacity in characters, always terminated):
/// %s %d %i %f with "0" flag, width and precision, %% for a percent sign. A conversion with no
/// argument left, or of another kind, writes nothing; a null string ends the text (result 0).
/// Returns the characters written. Never allocates; %f ignores the locale.
i32 FormatWideArgs(wchar_t* buffer, size_t capacity, const wchar_t* format,
                   std::span<const KC_FORMAT_ARG> args);

/// FormatWideArgs over the given arguments.
template <class... ARGS>
i32 FormatWide(wchar_t* buffer, size_t capacity, const wchar_t* format, const ARGS&... args) {
    const std::array<KC_FORMAT_ARG, sizeof...(ARGS)> list{KC_FORMAT_ARG(args)...};
    return FormatWideArgs(buffer, capacity, format, list);
}

}  // namespace KOV
