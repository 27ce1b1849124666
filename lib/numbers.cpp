#include "zo/numbers.h"

#include <cstdlib>
#include <limits>
#include <string>

namespace zo {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::optional<std::int32_t> readLeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    // Accumulate the magnitude in 64 bits and stop growing past the limit, so
    // any number of digits is safe.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kLimit) magnitude = kLimit;
    }
    if (negative) return static_cast<std::int32_t>(-magnitude);
    if (magnitude >= kLimit) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(magnitude);
}

std::optional<float> readLeadingFloat(std::string_view text) {
    // Formatted input first takes the longest beginning that could still
    // grow into a number, and only then converts it; so "0x" (a prefix with
    // no digit after it) and "infinit" (a word cut short) convert nothing,
    // while a dangling exponent ("1e", "1e+", "0x1p") is taken and does not
    // count. strtof alone would read the first two as 0 and infinity.
    const std::size_t length = text.size();
    std::size_t i = 0;
    while (i < length && isSpace(text[i])) ++i;
    const std::size_t begin = i;
    if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t afterSign = i;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    // Whether `word` (in lower case) stands at `i`, letter case ignored.
    const auto wordAt = [&](std::string_view word) {
        if (length - i < word.size()) return false;
        for (std::size_t k = 0; k < word.size(); ++k) {
            if (lower(text[i + k]) != word[k]) return false;
        }
        return true;
    };

    if (i < length && lower(text[i]) == 'n') {
        if (!wordAt("nan")) return std::nullopt;
        i += 3;  // a payload in parentheses is not read
    } else if (i < length && lower(text[i]) == 'i') {
        if (!wordAt("inf")) return std::nullopt;
        // Once "inf" is followed by an 'i', only the whole "infinity" will do.
        if (i + 3 < length && lower(text[i + 3]) == 'i') {
            if (!wordAt("infinity")) return std::nullopt;
            i += 8;
        } else {
            i += 3;
        }
    } else {
        bool hex = false;
        bool gotDigit = false;
        if (i < length && text[i] == '0') {
            ++i;
            if (i < length && lower(text[i]) == 'x') {
                hex = true;
                ++i;
            } else {
                gotDigit = true;
            }
        }
        const char exponentLetter = hex ? 'p' : 'e';
        bool gotDot = false;
        bool gotExponent = false;
        bool afterExponentLetter = false;
        for (; i < length; ++i) {
            const char c = text[i];
            const bool digit = c >= '0' && c <= '9';
            const bool hexLetter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (digit || (hex && !gotExponent && hexLetter)) {
                gotDigit = true;
                afterExponentLetter = false;
            } else if (afterExponentLetter && (c == '+' || c == '-')) {
                afterExponentLetter = false;
            } else if (gotDigit && !gotExponent && lower(c) == exponentLetter) {
                gotExponent = true;
                gotDot = true;
                afterExponentLetter = true;
            } else if (!gotDot && c == '.') {
                gotDot = true;
            } else {
                break;
            }
        }
        // A sign alone, or a hex prefix with nothing after it, is no number.
        if (i == afterSign || (hex && i == afterSign + 2)) return std::nullopt;
    }

    // What was taken is converted as a whole; if it holds no number at all
    // ("." or "-."), nothing is converted.
    const std::string taken(text.substr(begin, i - begin));
    char* end = nullptr;
    const float value = std::strtof(taken.c_str(), &end);
    if (end == taken.c_str()) return std::nullopt;
    return value;
}

}  // namespace zo
