#include "gltf/json_limits.h"

#include <algorithm>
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

bool structural(char c) {
    return c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':';
}
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::size_t memoryAllowance(std::size_t size) { return size * kAllowanceFactor + kAllowanceFloor; }

std::string jsonRefusal(std::string_view json, std::size_t fileSize) {
    std::size_t depth = 0;
    std::size_t objects = 0, arrays = 0, scalars = 0;
    bool inString = false;
    bool inToken = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            inToken = false;
            ++scalars;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxNesting)
                return "nests arrays and objects more than " + std::to_string(kMaxNesting) +
                       " deep";
            ++(c == '{' ? objects : arrays);
            inToken = false;
        } else if (c == '}' || c == ']') {
            if (depth > 0) --depth;
            inToken = false;
        } else if (structural(c) || blank(c)) {
            inToken = false;
        } else if (!inToken) {
            inToken = true;
            ++scalars;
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
