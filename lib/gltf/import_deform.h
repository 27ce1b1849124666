// What moves the vertices of other tools' glTF before they are placed:
// the morph targets a placement weighs, and the skin whose joints carry them
// (with the nodes' world transforms the joints take). Private to the glTF
// library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gltf/accessors.h"
#include "gltf/import_scene.h"

namespace zo {

namespace gltfparts {

// The world transform of every node: its parents' transforms, then its own.
// A node that is no node's child is a root; the first parent counts where a
// file names more than one, and a loop of parents ends where it closes.
std::vector<Matrix> worldTransforms(const tinygltf::Model& model);

// The morph targets a placement weighs: each target's positions and normals
// with its weight (the node's weights, else its mesh's; none for a weight of
// zero).
struct WeightedTarget {
    double weight;
    Elements position, normal;
    bool hasPosition = false, hasNormal = false;
};

// Applying a morph target costs a read of each of its vertices a placement
// uses; the import does at most so many in all, 64 targets at every corner a
// model may have.
constexpr std::size_t kMaxMorphReads = 64 * kMaxCorners;

bool weightedTargets(const tinygltf::Model& model, const PlacedPrimitive& p, const PrimitiveData& d,
                     const std::string& path, std::vector<WeightedTarget>& out);

// A primitive's skin: the matrix of each joint its vertices use (the
// joint's world transform times its inverse bind matrix), worked out at its
// first use, and the joints and weights of its vertices.
struct Skin {
    const std::vector<int>* joints = nullptr;
    const std::vector<Matrix>* world = nullptr;
    Elements inverse;
    bool hasInverse = false;
    std::unordered_map<std::size_t, Matrix> matrices;
    std::vector<std::pair<Elements, Elements>> sets;  // JOINTS_n, WEIGHTS_n

    const Matrix& matrixOf(std::size_t joint) {
        const auto [it, added] = matrices.try_emplace(joint);
        if (added) {
            Matrix bind = kIdentityMat4;
            if (hasInverse)
                for (int k = 0; k < 16; ++k)
                    bind[static_cast<std::size_t>(k)] = inverse.real(joint, k);
            it->second = multiply((*world)[static_cast<std::size_t>((*joints)[joint])], bind);
        }
        return it->second;
    }
};

bool skinOf(const tinygltf::Model& model, const PlacedPrimitive& p, const PrimitiveData& d,
            const std::vector<Matrix>& world, const std::string& path, Skin& out, bool& skinned);

// The skin's transform of vertex `v`: its joints' matrices by their weights
// (taken over their sum, which glTF makes 1; a vertex of no weight follows
// its first joint). False for a joint the skin does not have, or a weight
// that is not finite.
bool skinMatrix(Skin& skin, std::uint32_t v, Matrix& out);

}  // namespace gltfparts

}  // namespace zo
