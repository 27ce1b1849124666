// Text made fit for the formats the suite writes: XML (the layout's SVG),
// base 64 (the pictures embedded in it as data URLs), percent-encoding (names
// in a URI or a scene), hex digits (bytes carried in a scene's text) and a
// terminal (names taken from files, shown to a person).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zo {

// `text` made fit for SVG text and attribute values: '&', '<', '>', '"' and
// '\'' escaped, bytes that are no valid UTF-8 and characters XML does not
// allow (control characters other than tab and line ends) replaced by U+FFFD.
std::string xmlEscaped(std::string_view text);

// `text` as a terminal shows it without taking any of it as a command (ESC
// ]0;...BEL retitles its window, ESC [2J clears it): every byte outside
// printable ASCII, and the backslash, escaped: \a \b \t \n \v \f \r, \\ and
// otherwise three octal digits (ESC is \033).
std::string terminalEscaped(std::string_view text);

// `bytes` in base 64 (RFC 4648, with '=' padding), as a data URL needs it.
std::string base64(const std::vector<std::uint8_t>& bytes);

// `bytes` with every byte for which `keep` is false written as %XX (two
// upper-case hex digits).
std::string percentEncoded(std::string_view bytes, bool (*keep)(unsigned char byte));

// `text` with every '%' followed by two hex digits (of either case) taken as
// the byte they give; any other '%' stays as it is.
std::string percentDecoded(std::string_view text);

// `size` bytes as 2 * size lower-case hex digits, and back: false, with
// `out` unchanged, for text of another length or with another character.
std::string hexOf(const void* bytes, std::size_t size);
// The same digits written at `out` (room for 2 * size); the end of them.
char* putHexOf(const void* bytes, std::size_t size, char* out);
bool bytesFromHex(std::string_view hex, void* out, std::size_t size);

}  // namespace zo
