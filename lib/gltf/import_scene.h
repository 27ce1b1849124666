// The scene of a glTF file as the import walks it (gltf/scene_walk.h): every
// primitive a node places, with the node's transform. Private to the glTF library.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "gltf/common.h"

namespace zo {

namespace gltfparts {

// A column-major 4 x 4 transform (zo/transform.h's).
using Matrix = Mat4;

// A node's own transform: its matrix, or its translation, rotation and scale.
Matrix localTransform(const tinygltf::Node& node);
inline bool isIdentity(const tinygltf::Node& node) { return localTransform(node) == kIdentityMat4; }

// A primitive reached from the scene, with the transform of its node.
struct PlacedPrimitive {
    const tinygltf::Primitive* primitive;
    Matrix transform;
    bool invisible;              // under a node named "invisible"
    const tinygltf::Node* node;  // the node that places it, maybe with instances
};

// The most primitives a file's nodes may place: each placement of one that
// has a triangle makes a polygon at least, and so many placements of empty
// ones are no model either; a few nodes could otherwise place a mesh of many
// primitives billions of times.
constexpr std::size_t kMaxPlacements = kMaxTriangles;

// The instances of `node` (EXT_mesh_gpu_instancing): each one's transform
// within the node, into `out`; none when the node has no instances. False,
// with the file refused, when their accessors are misshapen or there are more
// than a model could hold.
bool instancesOf(const tinygltf::Model& model, const tinygltf::Node& node, const std::string& path,
                 std::vector<Matrix>& out);

// How the walk of placedPrimitives ended: through the whole scene, at
// kMaxPlacements placements, or at an index that names no node.
enum class PlacedEnd { Whole, Beyond, NoSuchNode };

// Every mesh node of the default scene (else of the first, else every root
// node), in depth-first order (gltf/scene_walk.h), each primitive with the
// node's transform in the scene.
std::vector<PlacedPrimitive> placedPrimitives(const tinygltf::Model& model, bool& anyMesh,
                                              PlacedEnd& end);

}  // namespace gltfparts

}  // namespace zo
