// Included first in every source of the browser edition. Emscripten's C++
// library predates a few C++20 library functions that the suite uses; this
// supplies them, and stays out of the way of a library that has them.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <version>

#if !defined(__cpp_lib_to_chars)
namespace std {
// The floating-point form with a format and a precision, which the C++
// library defines as printf's: "%.*e", "%.*f" or "%.*g" in the C locale.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
    const char* pattern = format == chars_format::scientific ? "%.*e"
                          : format == chars_format::fixed    ? "%.*f"
                                                             : "%.*g";
    const int length = std::snprintf(nullptr, 0, pattern, precision, value);
    if (length < 0 || length > last - first) return {last, errc::value_too_large};
    string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, precision, value);
    return {copy_n(text.data(), length, first), errc()};
}
}  // namespace std
#endif
