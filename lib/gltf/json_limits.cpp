#include "gltf/json_limits.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace zo {

namespace gltfparts {

namespace {

// Bytes a value takes once the reader holds the document, rounded up from
// measurements of the worst of each kind: an object as a node of the scene
// (with its members' own values counted apart), an array, and a number or
// string as a member of extras, which are held twice.
constexpr std::size_t kObjectCost = 800;
constexpr std::size_t kArrayCost = 100;
constexpr std::size_t kScalarCost = 260;

constexpr std::size_t kAllowanceFactor = 16;
constexpr std::size_t kAllowanceFloor = std::size_t{256} << 20;

// What each byte outside strings is to the count: part of a scalar's token,
// a break between tokens, or a string, object or array's start or end.
enum Kind : unsigned char { kToken, kBreak, kQuote, kOpenObject, kOpenArray, kClose };
constexpr std::array<unsigned char, 256> kKinds = [] {
    std::array<unsigned char, 256> kinds{};
    for (const char c : {' ', '\t', '\n', '\r', ',', ':'})
        kinds[static_cast<unsigned char>(c)] = kBreak;
    kinds['"'] = kQuote;
    kinds['{'] = kOpenObject;
    kinds['['] = kOpenArray;
    kinds['}'] = kClose;
    kinds[']'] = kClose;
    return kinds;
}();

}  // namespace

std::size_t memoryAllowance(std::size_t size) { return size * kAllowanceFactor + kAllowanceFloor; }

std::string jsonRefusal(std::string_view json, std::size_t fileSize) {
    std::size_t depth = 0;
    std::size_t objects = 0, arrays = 0, scalars = 0;
    bool inToken = false;
    const char* text = json.data();
    const std::size_t n = json.size();
    constexpr std::uint64_t kBlanks = 0x2020202020202020;
    std::size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == ' ') {
            // A pretty-printed document's indentation, eight at a time.
            inToken = false;
            ++i;
            std::uint64_t eight;
            while (n - i >= 8 && (std::memcpy(&eight, text + i, 8), eight == kBlanks)) i += 8;
            continue;
        }
        switch (kKinds[static_cast<unsigned char>(c)]) {
            case kToken:
                if (!inToken) ++scalars;
                inToken = true;
                ++i;
                break;
            case kBreak:
                inToken = false;
                ++i;
                break;
            case kQuote:
                inToken = false;
                ++scalars;
                // To the closing quote; an escape takes the byte after it.
                for (++i; i < n; ++i) {
                    if (text[i] == '\\') {
                        ++i;
                    } else if (text[i] == '"') {
                        ++i;
                        break;
                    }
                }
                break;
            case kOpenObject:
            case kOpenArray:
                if (++depth > kMaxNesting)
                    return "nests arrays and objects more than " + std::to_string(kMaxNesting) +
                           " deep";
                ++(c == '{' ? objects : arrays);
                inToken = false;
                ++i;
                break;
            default:  // kClose
                if (depth > 0) --depth;
                inToken = false;
                ++i;
                break;
        }
    }
    // Each count is below the text's length, so no product can wrap.
    const std::uint64_t cost = std::uint64_t{objects} * kObjectCost +
                               std::uint64_t{arrays} * kArrayCost +
                               std::uint64_t{scalars} * kScalarCost;
    if (cost > memoryAllowance(fileSize))
        return "holds too many JSON values for its size (" +
               std::to_string(objects + arrays + scalars) + ")";
    return {};
}

}  // namespace gltfparts

}  // namespace zo
