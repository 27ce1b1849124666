// What the glTF reader is spared: JSON nested deeper than any glTF file
// needs, which its recursive conversion would follow until the stack runs
// out, and more values than memory of a small multiple of the file holds,
// since each value of its document costs some hundred bytes. Private to the
// glTF library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zo {

namespace gltfparts {

// Arrays and objects nest at most this deep (a glTF file's own structure
// takes five or six levels; the rest is for extras and extensions).
constexpr std::size_t kMaxNesting = 64;

// Bytes the reader may take for a file of `size` bytes: 16 times its size,
// and a floor for small files of many values.
std::size_t memoryAllowance(std::size_t size);

// The cause for refusing the JSON text `json` of a file of `fileSize` bytes
// before it is parsed, or empty when it may be parsed: nesting deeper than
// kMaxNesting, or values whose document would take more than
// memoryAllowance(fileSize).
std::string jsonRefusal(std::string_view json, std::size_t fileSize);

}  // namespace gltfparts

}  // namespace zo
