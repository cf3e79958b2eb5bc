#pragma once
// Comparing file names as Windows did: ASCII letters without regard to case, every other byte exact.

#include <algorithm>
#include <string>

namespace KOV {

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool EqualsIgnoringCase(char a, char b) { return LowerAscii(a) == LowerAscii(b); }

inline bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), EqualsIgnoringCase);
}

}  // namespace KOV
