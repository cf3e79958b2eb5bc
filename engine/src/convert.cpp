/*
 * Turns text into numbers and back, splits strings, formats wide text and encodes UTF-8. Streams
 * use the classic locale and ReadDecimal uses from_chars, so the process locale cannot change a
 * decimal point or add digit grouping. FormatWideArgs parses the format and hands each argument to
 * a Put helper; these share one WIDE_SINK, which drops what does not fit and leaves room for the
 * terminator.
 */
#include <kov/convert.h>

#include <algorithm>
#include <charconv>
#include <cwchar>
#include <limits>
#include <locale>
#include <sstream>

namespace KOV {

// Reads the leading hex digits and ignores what follows, so "1Fz" gives 31. No digits, or a value
// past 32 bits, gives 0.
u32 HexToUInt(std::string text) {
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    u32 value = 0;
    stream >> std::hex >> value;
    return stream.fail() ? 0 : value;
}

void NormalizeSlashes(std::string& path) {
    std::replace(path.begin(), path.end(), '\\', '/');
}

// Appends to out without clearing it. Dropping the comma, "a,,b" gives "a", "" and "b"; keeping it
// gives "a,", "," and "b". A separator at the very end adds no empty part, and empty text adds
// nothing.
void SplitString(std::string text, char separator, bool drop_separator, std::vector<std::string>& out) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            out.push_back(text.substr(start));
            return;
        }
        out.push_back(text.substr(start, at - start + (drop_separator ? 0 : 1)));
        start = at + 1;
    }
}

std::vector<std::string> SplitString(std::string text, char separator, bool drop_separator) {
    std::vector<std::string> parts;
    SplitString(std::move(text), separator, drop_separator, parts);
    return parts;
}

namespace {

// Decimal text to double the way the C library reads it (leading number, 0 when none), but
// without looking at the process locale.
f64 ReadDecimal(const std::string& text) {
    // from_chars accepts neither leading blanks nor a plus sign, so both are stepped over first.
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && (*first == ' ' || *first == '\t')) {
        ++first;
    }
    if (first != last && *first == '+') {
        ++first;
    }
    f64 value = 0.0;
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() ? value : 0.0;
}

// Leading whitespace is skipped and text after the number is ignored: "12px" read as an i32 gives
// 12.
template <class T>
bool ReadStream(const std::string& text, T& out) {
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    T value{};
    if (!(stream >> value)) {
        return false;  // a failed read would have written 0 into the caller's value
    }
    out = value;
    return true;
}

template <class T>
std::string WriteStream(T value) {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

}  // namespace

// Each single blank separates, so "10  20" with two blanks has an empty second part and gives y =
// 0. Parts after the second are ignored. With fewer than two parts x and y stay untouched.
bool StringToXY(const std::string& text, f32& x, f32& y) {
    const std::vector<std::string> parts = SplitString(text, ' ', true);
    if (parts.size() < 2) {
        return false;
    }
    x = static_cast<f32>(ReadDecimal(parts[0]));
    y = static_cast<f32>(ReadDecimal(parts[1]));
    return true;
}

std::string ToString(i32 value) {
    return WriteStream(value);
}
std::string ToString(u8 value) {
    // Widened because a stream would write a u8 as a character: 65 would come out as "A".
    return WriteStream(static_cast<u32>(value));
}

bool FromString(const std::string& text, i32& out) {
    return ReadStream(text, out);
}
bool FromString(const std::string& text, u32& out) {
    return ReadStream(text, out);
}
bool FromString(const std::string& text, f32& out) {
    return ReadStream(text, out);
}

namespace {

// The formatter's output: writes up to the last usable position and keeps count.
class WIDE_SINK {
public:
    // The capacity must be at least 1, or the subtraction wraps; FormatWideArgs returns early on
    // 0.
    WIDE_SINK(wchar_t* buffer, size_t capacity) : m_buffer(buffer), m_last(capacity - 1) {}
    void Put(wchar_t c) {
        if (m_pos < m_last) {
            m_buffer[m_pos++] = c;
        }
    }
    void Repeat(wchar_t c, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            Put(c);
        }
    }
    void PutNarrow(const char* text, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            Put(static_cast<wchar_t>(text[i]));
        }
    }
    void CutAt(size_t pos) { m_pos = pos; }
    size_t Pos() const { return m_pos; }
    // The position cannot pass m_last, so the terminator fits even after text was cut short. The
    // count returned leaves it out.
    i32 Finish() {
        m_buffer[m_pos] = L'\0';
        return static_cast<i32>(m_pos);
    }

private:
    wchar_t* m_buffer;
    size_t m_last;
    size_t m_pos = 0;
};

struct CONVERSION {
    bool zero_pad = false;
    size_t width = 0;
    int precision = -1;
};

// Moves the caller's pointer past the digits. Without digits it gives 0, so "%.f" means a
// precision of 0, not the default. The limit also keeps n from overflowing on a long run of
// digits.
size_t ReadCount(const wchar_t*& p) {
    size_t n = 0;
    while (*p >= L'0' && *p <= L'9') {
        n = std::min<size_t>(n * 10 + static_cast<size_t>(*p - L'0'),
                             4096);  // a width past a screen is a typo
        ++p;
    }
    return n;
}

// A number's text, right-aligned: zeros go after the sign, blanks before it.
void PutPadded(WIDE_SINK& out, const char* text, size_t length, const CONVERSION& c, bool zeros_allowed) {
    // Measured before the sign is split off, so the sign counts toward the width: -5 in width 5
    // has a pad of 3 and gives "-0005".
    const size_t pad = c.width > length ? c.width - length : 0;
    if (c.zero_pad && zeros_allowed) {
        if (length > 0 && text[0] == '-') {
            out.Put(L'-');
            ++text;
            --length;
        }
        out.Repeat(L'0', pad);
    } else {
        out.Repeat(L' ', pad);
    }
    out.PutNarrow(text, length);
}

// A real printed as an integer, truncated; NaN gives 0 and a value past i32 its nearest end (the
// cast of either is undefined).
i32 RealToInt(f64 value) {
    if (!(value == value)) return 0;
    constexpr f64 kLow = static_cast<f64>(std::numeric_limits<i32>::min());
    constexpr f64 kHigh = static_cast<f64>(std::numeric_limits<i32>::max());
    return static_cast<i32>(std::clamp(value, kLow, kHigh));
}

// The precision is not used here: "%.3d" with 5 gives "5".
void PutInteger(WIDE_SINK& out, const KC_FORMAT_ARG& arg, const CONVERSION& c) {
    const i32 value = arg.kind == KC_FORMAT_ARG::REAL ? RealToInt(arg.real) : static_cast<i32>(arg.integer);
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    PutPadded(out, text, static_cast<size_t>(result.ptr - text), c, true);
}

void PutReal(WIDE_SINK& out, const KC_FORMAT_ARG& arg, const CONVERSION& c) {
    const f64 value = arg.kind == KC_FORMAT_ARG::REAL ? arg.real : static_cast<f64>(arg.integer);
    // Holds the longest case: a sign, 309 digits, the point and 100 decimals make 411 characters.
    char text[512];
    const int precision = c.precision < 0 ? 6 : std::min(c.precision, 100);
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
    if (result.ec != std::errc()) {
        return;
    }
    const size_t length = static_cast<size_t>(result.ptr - text);
    // Infinity and NaN give NaN here, which is not 0, so they are padded with blanks instead of
    // zeros.
    const bool finite = value - value == 0.0;
    PutPadded(out, text, length, c, finite);
}

// Text is padded on the left with blanks even when the zero flag is set, and the precision does
// not shorten it.
void PutText(WIDE_SINK& out, const wchar_t* text, const CONVERSION& c) {
    const size_t length = std::wcslen(text);
    out.Repeat(L' ', c.width > length ? c.width - length : 0);
    for (size_t i = 0; i < length; ++i) {
        out.Put(text[i]);
    }
}

}  // namespace

// Returns the characters written, without the terminator: "%05d|%s" with -42 and "ab" gives
// "-0042|ab" and 8. On zero capacity or a null format the buffer is not touched at all, not even
// terminated.
i32 FormatWideArgs(wchar_t* buffer, size_t capacity, const wchar_t* format,
                   std::span<const KC_FORMAT_ARG> args) {
    if (capacity == 0 || format == nullptr) {
        return 0;
    }
    WIDE_SINK out(buffer, capacity);
    size_t next = 0;
    const wchar_t* p = format;
    while (*p != L'\0') {
        if (*p != L'%') {
            out.Put(*p++);
            continue;
        }
        const size_t begin = out.Pos();
        ++p;
        if (*p == L'%') {
            out.Put(L'%');
            ++p;
            continue;
        }
        CONVERSION c;
        if (*p == L'0') {
            c.zero_pad = true;
            ++p;
        }
        c.width = ReadCount(p);
        if (*p == L'.') {
            ++p;
            c.precision = static_cast<int>(std::min<size_t>(ReadCount(p), 100));
        }
        // The length mark changes nothing, since the argument's own kind decides how it is read.
        if (*p == L'l') {
            ++p;
        }
        if (*p == L'\0') {
            break;  // the format ends inside a conversion
        }
        const wchar_t letter = *p++;
        const bool is_conversion = letter == L's' || letter == L'd' || letter == L'i' || letter == L'f';
        // An unknown letter is printed without its flags and uses up no argument: "%5x" gives "x".
        if (!is_conversion) {
            out.Put(letter);
            continue;
        }
        if (next >= args.size()) {
            continue;  // more conversions than arguments: nothing for the missing ones
        }
        // Taken before its kind is checked, so a mismatched argument is still used up and the
        // later ones stay matched to their conversions.
        const KC_FORMAT_ARG& arg = args[next++];
        if (letter == L's') {
            if (arg.kind != KC_FORMAT_ARG::TEXT) {
                continue;
            }
            // A null string ends the whole call: the text before it stays in the buffer,
            // terminated, but the result is 0.
            if (arg.text == nullptr) {
                out.CutAt(begin);
                out.Finish();
                return 0;
            }
            PutText(out, arg.text, c);
        } else if (arg.kind == KC_FORMAT_ARG::TEXT) {
            continue;  // a string given for a number prints nothing
        } else if (letter == L'f') {
            PutReal(out, arg, c);
        } else {
            PutInteger(out, arg, c);
        }
    }
    return out.Finish();
}

// Surrogates and values past the Unicode range become U+FFFD, so the output stays well formed.
// Each following byte carries six bits: 0x20AC splits into 2, 0x02 and 0x2C and gives E2 82 AC.
void AppendUtf8(std::string& out, u32 c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace KOV
