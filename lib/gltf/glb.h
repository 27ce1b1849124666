// The binary glTF container (.glb): a 12-byte header (magic "glTF", version
// 2, the whole length), then chunks of an 8-byte header (length, type) and
// their data, the first of them the JSON, padded with blanks to a 4-byte
// boundary, and then, when the file has a buffer, its binary data. Every
// reader and writer of the library splits and lays out the container here.
// Private to the glTF library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zo {

namespace gltfparts {

inline constexpr std::uint32_t kGlbMagic = 0x46546C67;  // "glTF"
inline constexpr std::uint32_t kGlbVersion = 2;
inline constexpr std::uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
inline constexpr std::uint32_t kBinChunk = 0x004E4942;   // "BIN\0"
inline constexpr std::size_t kGlbHeaderSize = 12;
inline constexpr std::size_t kChunkHeaderSize = 8;
// The header and the JSON chunk's header: where the JSON starts.
inline constexpr std::size_t kGlbJsonAt = kGlbHeaderSize + kChunkHeaderSize;

// What the first bytes of a file say of it as a container.
struct GlbParts {
    bool magic = false;                // at least kGlbJsonAt bytes, the first "glTF"
    bool version2 = false;             // version 2
    bool jsonFirst = false;            // the first chunk is JSON
    bool complete = false;             // the JSON chunk lies within the bytes given
    std::uint32_t declaredLength = 0;  // the header's whole length
    std::uint32_t jsonLength = 0;      // the JSON chunk's declared length
    // The JSON chunk's data, cut at the end of the bytes given; empty unless
    // `magic` and `jsonFirst`.
    std::string_view json;
};

// Splits `bytes` (a whole file, or only its first part) as a container.
GlbParts splitGlb(std::string_view bytes);

// Why a strict reader refuses the container, as the end of "File '...' ...",
// or null when it is one whose JSON chunk is whole: "is no binary glTF
// file", "is no glTF 2.0 file", "has no JSON chunk first", "is truncated or
// corrupt".
const char* glbRefusal(const GlbParts& parts);

// The JSON chunk's declared length in a container's first kGlbJsonAt bytes.
std::uint32_t glbJsonLength(std::string_view head);

// True unless the chunk after the JSON (the BIN chunk) claims data that its
// own header leaves no room for within the container's declared length: the
// glTF reader checks that chunk's end without counting its 8-byte header,
// and would read up to 8 bytes beyond the file. A container the reader
// refuses anyway is left to it.
bool glbBinChunkFits(std::string_view bytes);

// The binary chunk's data of a container laid out exactly: the header's
// length the file's `size`, the JSON chunk's end on a 4-byte boundary, and
// then the BIN chunk, its length a multiple of 4 and at least 4, ending the
// file. `head` holds the file's first bytes, through the BIN chunk's header
// (glbHeadLength of its first kGlbJsonAt). Nothing for any other layout.
struct GlbBinChunk {
    std::uint64_t at = 0;      // its data's offset in the file
    std::uint32_t length = 0;  // its data's length
};
std::optional<GlbBinChunk> exactBinChunk(std::string_view head, std::uint64_t size);

// The length of a container's head: its header, the JSON chunk whole and
// the next chunk's header, by the JSON chunk's declared length in `first`,
// the file's first kGlbJsonAt bytes.
inline std::uint64_t glbHeadLength(std::string_view first) {
    return std::uint64_t{kGlbJsonAt} + glbJsonLength(first) + kChunkHeaderSize;
}

// The bytes of a container around its two chunks' data: `head` before the
// JSON (the header and the JSON chunk's header), `between` after it (the
// JSON's padding and, for a buffer of `binSize` bytes, the BIN chunk's
// header); the buffer's data follows and must end on a 4-byte boundary.
struct GlbFrame {
    std::string head, between;
};
// Nothing when the container would be longer than its 32-bit length holds.
std::optional<GlbFrame> glbFrame(std::size_t jsonSize, std::size_t binSize);

// `bytes`, a container whose JSON chunk is whole, with the JSON `json`
// instead and every chunk after it as it was; nothing when that would be
// too long for a container.
std::optional<std::string> glbWithJson(std::string_view bytes, std::string_view json);

}  // namespace gltfparts

}  // namespace zo
