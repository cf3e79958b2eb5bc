/*
 * Pins down the conversions between text and values: wide formatting into a bounded buffer,
 * splitting, and reading points, hex colours and numbers. Most tests walk a table of inputs and
 * expected results, with the input as the failure message where it helps. The formatting tests
 * mostly go through Format, which also checks the returned length against the text on every call.
 */
#include <kov/convert.h>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// StringToPoint is handed this local type, so it cannot depend on a point type of the engine.
struct POINT {
    float x;
    float y;
};

// The capacity must lie between 1 and 64: more would reach past the local buffer, and 0 would
// leave it without a terminator to read up to.
template <class... ARGS>
std::wstring Format(size_t capacity, const wchar_t* format, const ARGS&... args) {
    wchar_t buffer[64];
    // With a capacity below 64, a terminator that was not written shows up as # characters in the
    // text.
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    const KOV::i32 written = KOV::FormatWide(buffer, capacity, format, args...);
    const std::wstring text(buffer);
    // The result counts the characters that were stored, without the terminator and without what
    // was cut off: 1234567 in a capacity of 6 gives 5.
    EXPECT_EQ(static_cast<size_t>(written), text.size());
    return text;
}

}  // namespace

TEST(FormatWideTest, ConversionsWidthsAndFlags) {
    const std::wstring ab = L"ab";
    // The sign counts towards the width, so -42 in %05d has two zeros. The zero flag pads text
    // with blanks. An unknown conversion such as %x prints its letter and uses up no argument,
    // which leaves the 5 for %d. A conversion cut off by the end of the format prints nothing.
    const struct {
        std::wstring got;
        const wchar_t* expected;
    } cases[] = {
        {Format(64, L"%i/%i", 3, 20), L"3/20"}, {Format(64, L" %i/2", 1), L" 1/2"},
        {Format(64, L"%05d", 42), L"00042"},    {Format(64, L"%5d", 42), L"   42"},
        {Format(64, L"%05d", -42), L"-0042"},   {Format(64, L"%3s", ab), L" ab"},
        {Format(64, L"%03s", L"ab"), L" ab"},   {Format(64, L"%ld%%", 7), L"7%"},
        {Format(64, L"%x%d", 5), L"x5"},        {Format(64, L"%.2f", 3.14159), L"3.14"},
        {Format(64, L"%f", 0.5f), L"0.500000"}, {Format(64, L"%08.3f", -2.5), L"-002.500"},
        {Format(64, L"%.0f", 2.5), L"2"},       {Format(64, L"end %", 1), L"end "},
        {Format(64, L"end %05", 1), L"end "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(FormatWideTest, BufferLimitsAreKeptAndTheTextIsAlwaysTerminated) {
    // A capacity of 1 has room for the terminator alone.
    EXPECT_EQ(Format(1, L"abcdef"), L"");
    EXPECT_EQ(Format(4, L"abcdef"), L"abc");
    EXPECT_EQ(Format(6, L"%d", 1234567), L"12345");
    wchar_t untouched[2] = {L'q', L'q'};
    // Neither a capacity of 0 nor a null format may write even a terminator, so the q must survive
    // both calls.
    EXPECT_EQ(KOV::FormatWide(untouched, 0, L"abc"), 0);
    EXPECT_EQ(KOV::FormatWide(untouched, 2, nullptr), 0);
    EXPECT_EQ(untouched[0], L'q');
}

TEST(FormatWideTest, MissingOrMismatchedArgumentsPrintNothingAndNeverReadBeyondTheList) {
    EXPECT_EQ(Format(64, L"%s says %d and %s", L"Ann"), L"Ann says  and ");
    // An argument of the wrong type is used up along with its conversion: %d consumes the text, so
    // %s meets the 3 and prints nothing either.
    EXPECT_EQ(Format(64, L"[%d][%s]", L"text", 3), L"[][]");
    const wchar_t* null_text = nullptr;
    wchar_t buffer[16];
    // The result is 0 although "ab" stays in the buffer, so here it is not the length of the text.
    EXPECT_EQ(KOV::FormatWide(buffer, 16, L"ab%scd", null_text), 0);
    EXPECT_EQ(std::wstring(buffer), L"ab");  // cut where the conversion began
}

TEST(FormatWideTest, RealsIgnoreTheProcessLocale) {
    // A failed setlocale changes nothing, so the second locale is tried only when the first is not
    // installed.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    const std::wstring got = Format(64, L"%.1f", 1.5);
    float value = 0.0f;
    const bool read = KOV::FromString("2.25", value);
    // The locale belongs to the whole process, so it goes back to "C", the one a program starts
    // in, before later tests run.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(got, L"1.5");
    EXPECT_TRUE(read);
    EXPECT_FLOAT_EQ(value, 2.25f);
}

TEST(SplitStringTest, PartsKeepOrDropTheSeparator) {
    using V = std::vector<std::string>;
    // A separator ends a part, so "a/b/" has no empty third part, while "/" with the separator
    // dropped is one empty part. Empty text has no parts at all.
    const struct {
        const char* text;
        bool drop;
        V parts;
    } cases[] = {
        {"a/b/c", false, {"a/", "b/", "c"}},
        {"a/b/", false, {"a/", "b/"}},
        {"a/b/c", true, {"a", "b", "c"}},
        {"a//b", true, {"a", "", "b"}},
        {"", false, {}},
        {"/", true, {""}},
        {"abc", false, {"abc"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KOV::SplitString(c.text, '/', c.drop), c.parts) << c.text;
    }
    V appended = {"kept"};
    KOV::SplitString("x y", ' ', true, appended);
    EXPECT_EQ(appended, (V{"kept", "x", "y"}));
}

TEST(StringToPointTest, TwoNumbersFillThePointFewerLeaveIt) {
    // A lone 7 changes neither coordinate. A word that is no number still counts as one and reads
    // as 0, and a third number is ignored.
    const struct {
        const char* text;
        float x;
        float y;
    } cases[] = {
        {"12.5 -3", 12.5f, -3.0f}, {"7", 1.0f, 2.0f},   {"", 1.0f, 2.0f},
        {"4 5 6", 4.0f, 5.0f},     {"x 2", 0.0f, 2.0f}, {"+3 1e2", 3.0f, 100.0f},
    };
    for (const auto& c : cases) {
        POINT p{1.0f, 2.0f};
        KOV::StringToPoint(c.text, p);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.text;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.text;
    }
}

TEST(HexToUIntTest, ColoursAndRubbish) {
    // Reading stops at the first character that is no hex digit, so "12zz" gives 0x12, which is
    // 18. The prefix is optional and leading blanks are skipped.
    const struct {
        const char* text;
        KOV::u32 value;
    } cases[] = {
        {"0x000000FF", 255u},
        {"0XFF00FF00", 0xFF00FF00u},
        {"ffffffff", 0xFFFFFFFFu},
        {"  1A", 26u},
        {"12zz", 0x12u},
        {"zz", 0u},
        {"", 0u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KOV::HexToUInt(c.text), c.value) << c.text;
    }
}

TEST(FromStringTest, ReadsNumbersAndKeepsTheCallersValueWhenNothingIsRead) {
    // 99999999999 is beyond the largest i32, 2147483647, so it counts as unread and the 99 stays.
    // Trailing characters after a number do no harm.
    const struct {
        const char* text;
        bool ok;
        KOV::i32 value;
    } cases[] = {{"42", true, 42},
                 {" -7x", true, -7},
                 {"", false, 99},
                 {"abc", false, 99},
                 {"99999999999", false, 99}};
    for (const auto& c : cases) {
        KOV::i32 value = 99;
        EXPECT_EQ(KOV::FromString(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    float real = 0.5f;
    EXPECT_FALSE(KOV::FromString("none", real));
    EXPECT_EQ(real, 0.5f);
    // 4000000000 fits a u32 but not an i32, so the value must not pass through a signed 32-bit
    // number.
    KOV::u32 whole = 3;
    EXPECT_TRUE(KOV::FromString("4000000000", whole));
    EXPECT_EQ(whole, 4000000000u);
}

TEST(ToStringTest, NumbersAndBytesAsDecimal) {
    EXPECT_EQ(KOV::ToString(-1234567), "-1234567");
    // As a character 65 would be "A"; a byte must come out as a number.
    EXPECT_EQ(KOV::ToString(KOV::u8{65}), "65");
}

TEST(NormalizeSlashesTest, BackslashesBecomeSlashes) {
    std::string path = "data\\tiles\\a.png";
    KOV::NormalizeSlashes(path);
    EXPECT_EQ(path, "data/tiles/a.png");
}
