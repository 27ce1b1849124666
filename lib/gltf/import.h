// The import's two ways of reading a glTF file: our export's, rebuilt
// exactly from its side block (gltf/side_block.h), and any other tool's, as
// triangles. Private to the glTF library.
#pragma once

#include <functional>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "gltf/common.h"
#include "zo/gltf_model.h"

namespace zo {

namespace gltfparts {

// A .glb read as far as its binary chunk's header (`filled` bytes), its
// chunk whole in the `file` still open: the reader may take the buffers
// from there, or the rest is read into the bytes after the head.
struct GlbRest {
    std::size_t filled = 0;
    std::FILE* file = nullptr;
    std::uint64_t chunkAt = 0;  // the chunk's data in the file
    std::uint32_t chunkLength = 0;
    // Reads the rest: the bytes then whole, their length; nothing, with the
    // file reported, when it cannot be read.
    std::function<std::optional<std::size_t>()> read;
};

// What decodeGltf does, for the file's `size` bytes at `bytes`; `done`, when
// given, is called as soon as the glTF reader is done with them (the memory
// they take may then serve the mesh, already filled once). `writable`, when
// given, is `bytes` the import may change: a .glb's JSON chunk is then
// rewritten in place where the reader is spared part of it. `rest`, when
// given, says that only the head of the .glb is in `bytes` so far.
bool decodeBytes(const unsigned char* bytes, std::size_t size, const std::string& path,
                 GltfForm form, InstanceMesh& mesh, const std::function<void()>& done = {},
                 unsigned char* writable = nullptr, GlbRest* rest = nullptr);

// Import of glTF that other tools made, as a viewer shows it (morph
// targets weighed, skins applied): every triangle a polygon, vertices merged
// where position and normal are equal. `steps` are the quantization steps of
// the positions Draco decoded (makePlain), by which the corners it set apart
// are taken as one where a model could not hold them apart. False, with the
// file refused, when it holds no mesh or more than a model can hold.
bool importForeign(const tinygltf::Model& model, const std::string& path,
                   const PositionSteps& steps, InstanceMesh& mesh);

}  // namespace gltfparts

}  // namespace zo
