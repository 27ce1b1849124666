// The glTF extensions the import honours, and the steps that make their data
// plain before the meshes are read: the file's JSON readied for the glTF
// reader, then sparse accessors, meshopt-compressed buffer views and Draco-
// compressed primitives turned into ordinary accessors over buffers of their
// own. Private to the glTF library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "gltf/common.h"
#include "zo/gltf_model.h"

namespace zo {

namespace gltfparts {

// True when this build decodes Draco's and meshopt's compression (the
// libraries were found when it was built).
bool decodesDraco();
bool decodesMeshopt();

// Checks the required extensions of the file `bytes` of `form` and readies
// its JSON for the reader where it uses what the reader would stumble on: a
// meshopt fallback buffer that holds no bytes, indices whose only data is
// Draco's, or a '+' in a buffer's URI (which the reader would take for a
// blank). Refuses (reported, naming `path`) a required extension the import
// cannot honour. The readied file goes to `readied`, which stays empty when
// the file needs no change; a file it cannot make sense of is left as it is,
// for the reader to refuse.
bool prepareDocument(std::string_view bytes, GltfForm form, const std::string& path,
                     std::string& readied);

// Replaces, in `model`, every sparse accessor a mesh or an instanced node
// uses, every meshopt-compressed buffer view and every Draco-compressed
// primitive's accessors by plain ones over new buffers, into `steps` the
// quantization steps of the positions Draco decoded. What it decodes counts
// against `budget` (bytes); past it, or on data that does not decode, the file
// is refused, reported, and false returned.
bool makePlain(tinygltf::Model& model, const std::string& path, std::size_t budget,
               PositionSteps& steps);

// The part of makePlain that needs the decoders: meshopt's buffer views and
// Draco's primitives. `budget` is what may still be decoded, and goes down.
bool decodeMeshoptViews(tinygltf::Model& model, const std::string& path, std::size_t& budget);
bool decodeDracoPrimitives(tinygltf::Model& model, const std::string& path, std::size_t& budget,
                           PositionSteps& steps);

// Appends `data` to `model` as a buffer of its own with one view over all of
// it; the view's index.
int addPlainView(tinygltf::Model& model, std::vector<unsigned char>&& data);

}  // namespace gltfparts

}  // namespace zo
