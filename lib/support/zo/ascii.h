// ASCII letter case, the same whatever the system's locale: the game's file
// kinds and model names are told apart this way.
#pragma once

#include <cstddef>
#include <string_view>

namespace zo {

// 'A' to 'Z' as 'a' to 'z'; every other byte unchanged.
constexpr char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `a` and `b` are equal with ASCII letter case ignored.
constexpr bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return true;
}

}  // namespace zo
