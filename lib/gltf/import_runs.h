// The quad runs our export puts in its primitives' extras, kept away from the
// glTF reader. The import of our own files rebuilds every polygon from the
// side block and never reads them, yet they are nearly all of the document's
// values (some 44,000 numbers for a model of 65,535 polygons), each of which
// the reader would turn into a value of some hundred bytes. So the reader is
// given the document with a number in place of each primitive's runs, and the
// runs, as parsed, wait aside until the file is read as another tool's model,
// which joins the triangles of its quads by them. Private to the glTF library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "gltf/common.h"

namespace zo {

namespace gltfparts {

// The values of "quads" in the primitives' extras, in the order they were
// met; the document holds the index of each in its place.
using RunsAside = std::vector<nlohmann::json>;

// The JSON text `json` (of our export, by its side block's name in it) with
// the primitives' runs set aside into `aside`: a shorter document, of the
// same values but for those. Nothing, and `aside` empty, for a text that
// names no side block or cannot be parsed (the reader says why).
//
// With `chunkLength` (a .glb's whole binary chunk, that many bytes), each
// buffer, which the reader would copy out of the chunk in memory, is named
// glbChunkUri of its byte length instead, so that it is read from the file
// straight into the reader's buffer; `chunkNamed` says whether that was
// done: only where no buffer has a URI of its own, every one is plain (a
// byte length from 1 to the chunk's) and the text holds no such name.
std::optional<std::string> setRunsAside(std::string_view json, RunsAside& aside,
                                        std::uint64_t chunkLength = 0, bool* chunkNamed = nullptr);

// Puts the runs set aside back into `model`'s primitives as the reader would
// have read them from the document.
void putRunsBack(tinygltf::Model& model, RunsAside& aside);

// The glTF reader's own value of the JSON value `json`, as it reads extras.
tinygltf::Value gltfValueOf(const nlohmann::json& json);

}  // namespace gltfparts

}  // namespace zo
