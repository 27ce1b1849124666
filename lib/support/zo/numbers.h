// Reading numbers from command-line arguments by the leading-number rule of
// formatted input: leading white space, an optional sign, then the number;
// whatever follows is ignored. Every program reads its numbers here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zo {

// The "%d" rule. Empty when the text does not begin with a number. Digits
// beyond the 32-bit range saturate at -2147483648 or 2147483647.
std::optional<std::int32_t> readLeadingInt(std::string_view text);

// The "%f" rule, exactly as the C library's formatted input takes it:
// decimal or hexadecimal digits, a fraction, an exponent, "inf", "infinity"
// and "nan" in any letter case; rounded to a 32-bit float. Empty when the
// text does not begin with a number, and when its beginning could have grown
// into one but did not ("0x", "-0x", "0xg", "infinit"). A trailing exponent
// letter or sign with no digit ("1e", "1e+", "0x1p") is ignored.
std::optional<float> readLeadingFloat(std::string_view text);

}  // namespace zo
