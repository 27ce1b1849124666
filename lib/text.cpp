/*
 * Turns bytes and text into forms that a format or a terminal can take, and turns percent-encoding
 * and hex digits back into bytes. Each conversion is one call that keeps nothing between calls
 * except constant lookup tables. hexOf sizes a string and has putHexOf fill it, while
 * percentDecoded and the table in bytesFromHex share hexDigit, so both take the same digits. Bytes
 * go through unsigned char before range tests and table lookups, because a plain char may be
 * negative from 0x80 up.
 */
#include "zo/text.h"

#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zo {

std::string xmlEscaped(std::string_view text) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\'':
                    out += "&apos;";
                    break;
                default:
                    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                        out += kReplacement;
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        // A sequence of 2 to 4 bytes, its shortest form, no surrogate, at most U+10FFFF.
        std::size_t length = 0;
        std::uint32_t code = 0;
        // 0xC0 and 0xC1 could only start an overlong form of ASCII, 0x80 to 0xBF only continue a
        // sequence, and 0xF5 upwards would pass U+10FFFF. These keep length 0 and are refused
        // below.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2, code = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3, code = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4, code = c & 0x07u;
        }
        // The length is tested against the end of the text before the loop, so text[i + k] stays
        // inside it.
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            // Each further byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            code = code << 6 | (next & 0x3Fu);
        }
        if (valid) {
            // Two-byte forms need no minimum here, since a first byte of 0xC2 already gives at
            // least 0x80. U+FFFE and U+FFFF are well-formed UTF-8 but not XML characters.
            valid = !(length == 3 && code < 0x800) && !(length == 4 && code < 0x10000) &&
                    !(code >= 0xD800 && code <= 0xDFFF) && code <= 0x10FFFF && code != 0xFFFE &&
                    code != 0xFFFF;
        }
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += kReplacement;
            // Only one byte is given up, so a character after a broken sequence survives: E2 82
            // 'A' becomes two replacements and then 'A'.
            ++i;
        }
    }
    return out;
}

std::string terminalEscaped(std::string_view text) {
    static constexpr char kNamed[] = "abtnvfr";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            shown += "\\\\";
        } else if (byte >= 0x07 && byte <= 0x0D) {
            shown += '\\';
            // The letters follow the codes 0x07 to 0x0D in order: line feed, 0x0A, takes index 3,
            // 'n'.
            shown += kNamed[byte - 0x07];
        } else if (byte < 0x20 || byte >= 0x7F) {
            shown += '\\';
            // Three digits are written even for small values, so a digit following in the text
            // cannot be read as part of the escape. 0xE9 gives \351.
            shown += static_cast<char>('0' + (byte >> 6));
            shown += static_cast<char>('0' + ((byte >> 3) & 7));
            shown += static_cast<char>('0' + (byte & 7));
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for fewer than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t group = std::uint32_t{bytes[i]} << 16 |
                                    std::uint32_t{bytes[i + 1]} << 8 | std::uint32_t{bytes[i + 2]};
        text += kDigits[group >> 18];
        text += kDigits[(group >> 12) & 63];
        text += kDigits[(group >> 6) & 63];
        text += kDigits[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One or two bytes remain, the absent ones counting as zero bits: the single byte 0x4D gives
    // digits 19 and 16, "TQ==".
    if (rest > 0) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
        text += kDigits[group >> 18];
        text += kDigits[(group >> 12) & 63];
        text += rest == 2 ? kDigits[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// '%' gets no special treatment: `keep` must refuse it if percentDecoded is to restore the same
// bytes.
std::string percentEncoded(std::string_view bytes, bool (*keep)(unsigned char byte)) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (keep(byte)) {
            text += c;
        } else {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        }
    }
    return text;
}

std::string percentDecoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
            hexDigit(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            // Skips both digits, so a decoded '%' is not decoded again: "%2541" becomes "%41".
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// Writes exactly 2 * size characters and no terminating zero. `out` must not overlap `bytes`, as
// the output advances twice as fast as the input is read.
char* putHexOf(const void* bytes, std::size_t size, char* out) {
    // Both digits of every byte: a scene writes 144 of them for every
    // placement.
    static const auto kPairs = [] {
        static const char kHex[] = "0123456789abcdef";
        std::array<char, 512> pairs{};
        for (std::size_t b = 0; b < 256; ++b) {
            pairs[2 * b] = kHex[b >> 4];
            pairs[2 * b + 1] = kHex[b & 15];
        }
        return pairs;
    }();
    const auto* at = static_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: each byte's two digits side by side, a digit
    // above 9 moved on to the letters.
    const __m128i low = _mm_set1_epi8(0x0F), nine = _mm_set1_epi8(9);
    const __m128i zero = _mm_set1_epi8('0'), letters = _mm_set1_epi8('a' - '0' - 10);
    const auto digits = [&](__m128i n) {
        // The comparison yields all ones or zero per byte, so `letters` (39) is added only above
        // 9: 11 + 48 + 39 is 98, 'b'.
        return _mm_add_epi8(_mm_add_epi8(n, zero), _mm_and_si128(_mm_cmpgt_epi8(n, nine), letters));
    };
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i));
        // SSE2 has no shift of single bytes; the 16-bit shift brings in bits of the neighbouring
        // byte, which the mask removes.
        const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), low);
        const __m128i bottom = _mm_and_si128(v, low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i),
                         digits(_mm_unpacklo_epi8(high, bottom)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16),
                         digits(_mm_unpackhi_epi8(high, bottom)));
    }
#endif
    // Takes what is left after the blocks of sixteen, or everything where SSE2 is not compiled in.
    for (; i < size; ++i) std::memcpy(out + 2 * i, &kPairs[2 * at[i]], 2);
    return out + 2 * size;
}

std::string hexOf(const void* bytes, std::size_t size) {
    std::string hex(2 * size, '0');
    putHexOf(bytes, size, hex.data());
    return hex;
}

bool bytesFromHex(std::string_view hex, void* out, std::size_t size) {
    if (hex.size() != 2 * size) return false;
    // Each character's digit, or 16 for none: a scene holds one such text of
    // 144 digits for every placement.
    static const auto kDigits = [] {
        std::array<unsigned char, 256> digits{};
        for (int c = 0; c < 256; ++c) {
            const int digit = hexDigit(static_cast<char>(c));
            // Real digits stay below 16, so bit 4 marks a bad character and can be gathered with
            // OR over the whole text.
            digits[static_cast<std::size_t>(c)] =
                static_cast<unsigned char>(digit < 0 ? 16 : digit);
        }
        return digits;
    }();
    unsigned bad = 0;
    for (const char c : hex) bad |= kDigits[static_cast<unsigned char>(c)] & 16u;
    // Nothing is written before the whole text has passed, which keeps `out` unchanged on failure.
    if (bad != 0) return false;
    auto* at = static_cast<unsigned char*>(out);
    for (std::size_t i = 0; i < size; ++i)
        at[i] = static_cast<unsigned char>(kDigits[static_cast<unsigned char>(hex[2 * i])] * 16 +
                                           kDigits[static_cast<unsigned char>(hex[2 * i + 1])]);
    return true;
}

}  // namespace zo
