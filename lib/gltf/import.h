// The import's two ways of reading a glTF file: our export's, rebuilt
// exactly from its side block (gltf/side_block.h), and any other tool's, as
// triangles. Private to the glTF library.
#pragma once

#include <functional>

#include <cstddef>
#include <string>

#include "gltf/common.h"
#include "zo/gltf_model.h"

namespace zo {

namespace gltfparts {

// What decodeGltf does, for the file's `size` bytes at `bytes`; `done`, when
// given, is called as soon as the glTF reader is done with them (the memory
// they take may then serve the mesh, already filled once). `writable`, when
// given, is `bytes` the import may change: a .glb's JSON chunk is then
// rewritten in place where the reader is spared part of it.
bool decodeBytes(const unsigned char* bytes, std::size_t size, const std::string& path,
                 GltfForm form, InstanceMesh& mesh, const std::function<void()>& done = {},
                 unsigned char* writable = nullptr);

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
