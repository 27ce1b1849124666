// A model's glTF JSON as the glTF writer makes it, as a document in memory:
// what the export and the scene writer change of it, they change there, and
// they serialise it themselves. Private to the glTF library.
#pragma once

#include <nlohmann/json.hpp>

#include "gltf/common.h"

namespace zo {

namespace gltfparts {

// The document of `model`: every part of it, its buffers with their bytes as
// data URIs, except, for a .glb (`binary`), the first buffer without a URI,
// which gives only its byte length (its bytes are the binary chunk), and its
// pictures by their URIs or buffer views (never written here).
nlohmann::json gltfDocumentOf(const tinygltf::Model& model, bool binary);

}  // namespace gltfparts

}  // namespace zo
