// The files beside a .gltf: the buffers its URIs name, read for the import
// from regular places only, and the buffer and pictures the export writes
// next to it. Private to the glTF library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "gltf/common.h"
#include "gltf/export.h"
#include "zo/gltf_model.h"
#include "zo/safe_file.h"

namespace zo {

namespace gltfparts {

// A file name as a relative URI: every byte but the unreserved ones
// percent-encoded, so that a name with blanks or '%' stays a valid reference.
std::string uriOf(const std::string& name);

// Where the reader finds the files a .gltf names for its buffers: by a
// relative URI (which the reader has percent-decoded) beside the .gltf, or
// by a file: URI; no other scheme, and not in the current folder as the
// reader's own lookup would. Every failure is reported here, once, and the
// load then fails.
struct BufferFiles {
    std::string gltf;        // the .gltf, for messages
    std::string folder;      // its folder, with the separator; empty for none
    std::size_t budget = 0;  // bytes the buffers may still take
    bool reported = false;
    // The .glb whose binary chunk, at `chunkAt`, buffers named by
    // glbChunkUri are read from (they take none of the budget: the file's
    // size counted them); null for none.
    std::FILE* glb = nullptr;
    std::uint64_t chunkAt = 0;
};

// Writes `model` to the glTF file `path` in `form`, with `bytes` as its
// buffer (the model's first, which holds none of them), the pictures
// `images` written beside a .gltf under their URIs and its buffer as
// <stem>.bin beside it. All files are one save (SafeFileGroup): a failure
// writes none of them.
bool saveModelFiles(tinygltf::Model& model, const QuadRuns& quads, GltfForm form,
                    const std::string& path, const std::vector<GltfSheetImage>& images,
                    const BufferBytes& bytes);

// Opens in `group`, beside the .gltf `path`, its buffer as <stem>.bin
// (none when `bytes` holds none) and the pictures `images` under their URIs,
// and writes them; false when one cannot be opened (the group reports it).
bool writeBesideGltf(SafeFileGroup& group, const std::string& path,
                     const std::vector<GltfSheetImage>& images, const BufferBytes& bytes);

// The URI by which the import names a buffer of `length` bytes of a .glb's
// binary chunk, so that the reader reads it through BufferFiles straight
// from the file: no real URI, nor one the reader changes as it decodes it.
inline constexpr std::string_view kGlbChunkUri = "zotools:glb-binary-chunk/";
inline std::string glbChunkUri(std::uint64_t length) {
    return std::string(kGlbChunkUri) + std::to_string(length);
}

// Has `reader` read the buffers of a .gltf through `files`.
void readBuffersThrough(tinygltf::TinyGLTF& reader, BufferFiles& files);

}  // namespace gltfparts

}  // namespace zo
