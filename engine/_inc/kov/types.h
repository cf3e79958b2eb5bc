#pragma once
/// Fixed-size numbers and the result codes shared by the engine and the game.

#include <cstddef>
#include <cstdint>

namespace KOV {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;
using f32 = float;
using f64 = double;

/// Results are integers: 1 success, -1 generic failure, and these named codes.
inline constexpr i32 KC_RESULT_OK = 1;
inline constexpr i32 KC_RESULT_FAIL = -1;
inline constexpr i32 KC_RESULT_CLICKED = -102;    ///< a button was clicked in this update
inline constexpr i32 KC_RESULT_MISSING = -108;    ///< missing hook, file not opened, or quit asked
inline constexpr i32 KC_RESULT_BUSY = -109;       ///< busy this update, not running, or short read
inline constexpr i32 KC_RESULT_ALREADY = -110;    ///< already done (mounted, device reset this frame)
inline constexpr i32 KC_RESULT_NO_STREAM = -112;  ///< a sound stream that cannot be opened
inline constexpr i32 KC_RESULT_FINISHED = -113;   ///< an animation bot has finished
inline constexpr i32 KC_EXIT_CODE = -100500;      ///< the program's own exit code

}  // namespace KOV
