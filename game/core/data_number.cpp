/*
 * Text goes through strtod to a double, is tested against the caller's range, and is narrowed to
 * f32 only once it passes. The scalar readers share one path that returns a fallback on refusal,
 * while the point reader tests both coordinates before it writes either. Refusals end in one
 * reporter, whose memory of past reports lasts for the whole run.
 */
#include "core/data_number.h"

#include <kov/convert.h>

#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Both limits are inclusive: with DATA_SECONDS, 60 passes and 60.5 does not.
bool IsSane(double value, const DATA_RANGE& range) {
    return std::isfinite(value) && value >= static_cast<double>(range.low) &&
           value <= static_cast<double>(range.high);
}

// Once a run for each file, key and text: the board reads its settings again with every level.
void Report(const char* file, const char* key, const char* attribute, const char* text,
            const DATA_RANGE& range, KOV::f32 fallback) {
    // Holds the full text, though the message prints at most 40 characters of it.
    static std::set<std::string> reported;
    std::string name = key;
    if (attribute != nullptr) name = name + " " + attribute;
    if (!reported.insert(std::string(file) + '\n' + name + '\n' + text).second) return;
    std::fprintf(stderr, "%s: %s=\"%.40s\" is not %s from %g to %g; %g is used instead.\n", file,
                 name.c_str(), text, range.what, static_cast<double>(range.low),
                 static_cast<double>(range.high), static_cast<double>(fallback));
}

KOV::f32 ReadNumber(const char* file, const char* key, const char* attribute, const char* text,
                    const DATA_RANGE& range, KOV::f32 fallback) {
    const char* digits = text != nullptr ? text : "";
    // Trailing characters are ignored, so "2.5s" gives 2.5; "abc" gives 0, which is still
    // range-checked, and "1e999" gives infinity, which is refused.
    const double value = std::strtod(digits, nullptr);
    if (IsSane(value, range)) return static_cast<KOV::f32>(value);
    Report(file, key, attribute, digits, range, fallback);
    return fallback;
}

}  // namespace

KOV::f32 ReadDataNumber(const char* file, const char* key, const char* text, const DATA_RANGE& range,
                        KOV::f32 fallback) {
    return ReadNumber(file, key, nullptr, text, range, fallback);
}

KOV::f32 ReadDataAttribute(const char* file, const pugi::xml_node& element, const char* attribute,
                           const DATA_RANGE& range) {
    const pugi::xml_attribute value = element.attribute(attribute);
    // A null element also yields an empty attribute, so both cases return here unreported.
    if (!value) return 0.0f;
    return ReadNumber(file, element.name(), attribute, value.value(), range, 0.0f);
}

void ReadDataPoint(const char* file, const char* key, const char* text, const DATA_RANGE& range,
                   KOV::KC_POINT& point) {
    const std::vector<std::string> parts = KOV::SplitString(text != nullptr ? text : "", ' ', true);
    if (parts.size() < 2) return;
    const double x = std::strtod(parts[0].c_str(), nullptr);
    const double y = std::strtod(parts[1].c_str(), nullptr);
    if (!IsSane(x, range) || !IsSane(y, range)) {
        // A null text cannot get here, since it splits into fewer than two parts.
        Report(file, key, nullptr, text, range, 0.0f);
        return;
    }
    point = KOV::KC_POINT(static_cast<KOV::f32>(x), static_cast<KOV::f32>(y));
}
