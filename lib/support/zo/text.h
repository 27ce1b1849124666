// Text made fit for the formats the suite writes: XML (the layout's SVG) and
// base 64 (the pictures embedded in it as data URLs).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zo {

// `text` made fit for SVG text and attribute values: '&', '<', '>', '"' and
// '\'' escaped, bytes that are no valid UTF-8 and characters XML does not
// allow (control characters other than tab and line ends) replaced by U+FFFD.
std::string xmlEscaped(std::string_view text);

// `bytes` in base 64 (RFC 4648, with '=' padding), as a data URL needs it.
std::string base64(const std::vector<std::uint8_t>& bytes);

}  // namespace zo
