/*
 * Reads and writes the framing of a .glb without parsing the JSON in it. The reading functions
 * work on a view of the file's first bytes, check its size before they trust a length field, and
 * return flags, offsets or views that live no longer than those bytes. The writing functions
 * compute each length up front in a wide type and give nothing when the total would not fit the
 * 32-bit header field.
 */
#include "gltf/glb.h"

#include <algorithm>
#include <cstring>

namespace zo {

namespace gltfparts {

namespace {

// Copies with memcpy because `at` need not be aligned; the caller makes sure that four bytes are
// there.
std::uint32_t u32At(std::string_view bytes, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

void putU32(std::string& out, std::uint32_t v) {
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
}

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
std::size_t padded4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

}  // namespace

GlbParts splitGlb(std::string_view bytes) {
    GlbParts parts;
    if (bytes.size() < kGlbJsonAt || u32At(bytes, 0) != kGlbMagic) return parts;
    parts.magic = true;
    parts.version2 = u32At(bytes, 4) == kGlbVersion;
    parts.declaredLength = u32At(bytes, 8);
    parts.jsonLength = u32At(bytes, 12);
    parts.jsonFirst = u32At(bytes, 16) == kJsonChunk;
    // The size check above keeps this subtraction from wrapping.
    parts.complete = parts.jsonLength <= bytes.size() - kGlbJsonAt;
    if (parts.jsonFirst)
        parts.json = bytes.substr(
            kGlbJsonAt, std::min<std::size_t>(parts.jsonLength, bytes.size() - kGlbJsonAt));
    return parts;
}

// The order matters: without the magic, splitGlb leaves every later flag false, so a later test
// would name the wrong reason.
const char* glbRefusal(const GlbParts& parts) {
    if (!parts.magic) return "is no binary glTF file";
    if (!parts.version2) return "is no glTF 2.0 file";
    if (!parts.jsonFirst) return "has no JSON chunk first";
    if (!parts.complete) return "is truncated or corrupt";
    return nullptr;
}

std::uint32_t glbJsonLength(std::string_view head) { return u32At(head, 12); }

bool glbBinChunkFits(std::string_view glb) {
    constexpr std::size_t kBinData = kGlbJsonAt + kChunkHeaderSize;
    if (glb.size() < kBinData + 4) return true;
    const std::uint32_t length = u32At(glb, 8);
    const std::uint64_t binAt = std::uint64_t{kGlbJsonAt} + u32At(glb, 12);
    // Past this line the chunk's length field lies within `glb`, so reading it is in bounds.
    if (length > glb.size() || binAt + 12 > length) return true;
    const std::uint32_t binLength = u32At(glb, static_cast<std::size_t>(binAt));
    // With `length` 100 and `binAt` 40, up to 52 bytes of data fit, 53 to 60 give false, and from
    // 61 on the reader refuses the file itself.
    return binAt + kChunkHeaderSize + binLength <= length || binAt + binLength > length;
}

std::optional<GlbBinChunk> exactBinChunk(std::string_view head, std::uint64_t size) {
    // The exact head length guarantees that the JSON and the next chunk's header are present, so
    // `complete` needs no test.
    if (head.size() < kGlbJsonAt || head.size() != glbHeadLength(head)) return std::nullopt;
    const GlbParts parts = splitGlb(head);
    if (!parts.magic || !parts.version2 || !parts.jsonFirst || parts.declaredLength != size ||
        parts.jsonLength == 0 || parts.jsonLength % 4 != 0)
        return std::nullopt;
    const std::size_t binAt = kGlbJsonAt + parts.jsonLength;
    const std::uint32_t length = u32At(head, binAt);
    // A JSON chunk of 100 bytes puts `binAt` at 120; 40 bytes of data then require a `size` of
    // 168.
    if (u32At(head, binAt + 4) != kBinChunk || length < 4 || length % 4 != 0 ||
        std::uint64_t{binAt} + kChunkHeaderSize + length != size)
        return std::nullopt;
    return GlbBinChunk{binAt + kChunkHeaderSize, length};
}

std::optional<GlbFrame> glbFrame(std::size_t jsonSize, std::size_t binSize) {
    const std::size_t jsonChunk = padded4(jsonSize);
    // JSON of 5 bytes and a buffer of 12 make 20 + 8 + 8 + 12 = 48.
    const std::uint64_t length = std::uint64_t{kGlbJsonAt} + jsonChunk +
                                 (binSize == 0 ? 0 : kChunkHeaderSize + std::uint64_t{binSize});
    if (length > UINT32_MAX) return std::nullopt;
    GlbFrame frame;
    frame.head = "glTF";
    putU32(frame.head, kGlbVersion);
    putU32(frame.head, static_cast<std::uint32_t>(length));
    putU32(frame.head, static_cast<std::uint32_t>(jsonChunk));
    putU32(frame.head, kJsonChunk);
    frame.between.assign(jsonChunk - jsonSize, ' ');
    if (binSize != 0) {
        putU32(frame.between, static_cast<std::uint32_t>(binSize));
        putU32(frame.between, kBinChunk);
    }
    return frame;
}

std::optional<std::string> glbWithJson(std::string_view bytes, std::string_view json) {
    const GlbParts parts = splitGlb(bytes);
    // The chunks after the JSON start at its padded end.
    const std::size_t rest = kGlbJsonAt + padded4(parts.jsonLength);
    // Counts everything to the end of `bytes`, whatever length the old header declared.
    const std::size_t tail = rest < bytes.size() ? bytes.size() - rest : 0;
    const std::size_t jsonChunk = padded4(json.size());
    if (jsonChunk + tail + kGlbJsonAt > UINT32_MAX) return std::nullopt;
    std::string glb;
    glb.reserve(kGlbJsonAt + jsonChunk + tail);
    glb.append(bytes.substr(0, 8));  // the magic and the version, as they were
    putU32(glb, static_cast<std::uint32_t>(kGlbJsonAt + jsonChunk + tail));
    putU32(glb, static_cast<std::uint32_t>(jsonChunk));
    putU32(glb, kJsonChunk);
    glb.append(json);
    glb.append(jsonChunk - json.size(), ' ');
    if (tail != 0) glb.append(bytes.substr(rest, tail));
    return glb;
}

}  // namespace gltfparts

}  // namespace zo
