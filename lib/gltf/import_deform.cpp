/*
 * Works out what moves a primitive's vertices before they are placed: its weighted morph targets
 * and the matrices of its skin. worldTransforms has to run before skinOf, which keeps a pointer to
 * its result, so that vector must outlive the Skin. weightedTargets and skinOf check the accessors
 * against the primitive's vertex count and refuse the file on a mismatch, so that later reads by
 * vertex number stay in range. skinMatrix then blends the joints for one vertex at a time, filling
 * the Skin's matrix cache as it goes.
 */
#include "gltf/import_deform.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zo {

namespace gltfparts {

std::vector<Matrix> worldTransforms(const tinygltf::Model& model) {
    const std::size_t n = model.nodes.size();
    constexpr int kNone = -1;
    std::vector<int> parent(n, kNone);
    // Child numbers outside the model and a node that lists itself are passed over, so each entry
    // of `parent` ends as kNone or the valid index of another node.
    for (std::size_t i = 0; i < n; ++i)
        for (const int child : model.nodes[i].children)
            if (child >= 0 && static_cast<std::size_t>(child) < n &&
                parent[static_cast<std::size_t>(child)] == kNone &&
                static_cast<std::size_t>(child) != i)
                parent[static_cast<std::size_t>(child)] = static_cast<int>(i);
    std::vector<Matrix> world(n, kIdentityMat4);
    std::vector<char> state(n, 0);  // 0 not yet, 1 on the chain being worked out, 2 done
    std::vector<std::size_t> chain;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t at = i;
        // Climbs with a list instead of recursion, so a deep hierarchy cannot exhaust the stack.
        // If nodes 0 and 1 are each other's child, starting at 0 pushes 0, then 1, and stops there
        // because 0 is already in state 1.
        while (state[at] == 0) {
            state[at] = 1;
            chain.push_back(at);
            if (parent[at] == kNone || state[static_cast<std::size_t>(parent[at])] == 1) break;
            at = static_cast<std::size_t>(parent[at]);
        }
        // The chain from its top (a root, a node done, or the loop's close) down.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const int up = parent[*it];
            // Only a finished parent counts. In the loop of 0 and 1, node 1 comes first while 0 is
            // still in state 1, so it is treated as a root; node 0 then builds on node 1.
            const bool above = up != kNone && state[static_cast<std::size_t>(up)] == 2;
            world[*it] = above ? multiply(world[static_cast<std::size_t>(up)],
                                          localTransform(model.nodes[*it]))
                               : localTransform(model.nodes[*it]);
            state[*it] = 2;
        }
        chain.clear();
    }
    return world;
}

bool weightedTargets(const tinygltf::Model& model, const PlacedPrimitive& p, const PrimitiveData& d,
                     const std::string& path, std::vector<WeightedTarget>& out) {
    out.clear();
    const std::vector<double>* weights = &p.node->weights;
    if (weights->empty() && p.node->mesh >= 0 &&
        static_cast<std::size_t>(p.node->mesh) < model.meshes.size())
        weights = &model.meshes[static_cast<std::size_t>(p.node->mesh)].weights;
    const auto& targets = p.primitive->targets;
    // The shorter list decides: a target without a weight is left out, and surplus weights are
    // ignored.
    for (std::size_t t = 0; t < targets.size() && t < weights->size(); ++t) {
        const double w = (*weights)[t];
        if (!std::isfinite(w)) return refuse(path, kNotFinite);
        // Tested before the target's accessors are viewed, so a malformed target of zero weight
        // does not refuse the file.
        if (w == 0) continue;
        WeightedTarget target{w, {}, {}};
        std::string why;
        for (const auto& [name, index] : targets[t]) {
            const bool position = name == "POSITION";
            // Normal offsets need normals to add to, so they are dropped for a primitive without
            // any. Other attributes, such as tangents, are skipped as well.
            if (!position && (name != "NORMAL" || !d.hasNormal)) continue;
            Elements& e = position ? target.position : target.normal;
            if (!viewAccessor(model, index, e, why)) return refuse(path, why);
            if (e.components != 3 || e.count != d.vertexCount)
                return refuse(path, "has a morph target of the wrong shape");
            (position ? target.hasPosition : target.hasNormal) = true;
        }
        if (target.hasPosition || target.hasNormal) out.push_back(target);
    }
    return true;
}

// The most sets of joints and weights a vertex may have: each costs a read
// of its vertices, and models that tools make have one or two.
constexpr int kMaxJointSets = 16;

bool skinOf(const tinygltf::Model& model, const PlacedPrimitive& p, const PrimitiveData& d,
            const std::vector<Matrix>& world, const std::string& path, Skin& out, bool& skinned) {
    // The caller reuses one Skin for successive primitives. Its cached matrices are keyed by
    // position in one skin's joint list, so they must not survive into the next.
    out = Skin{};
    skinned = false;
    if (p.node->skin < 0 || p.primitive->attributes.count("JOINTS_0") == 0) return true;
    if (static_cast<std::size_t>(p.node->skin) >= model.skins.size())
        return refuse(path, "refers to a skin it does not have");
    const tinygltf::Skin& skin = model.skins[static_cast<std::size_t>(p.node->skin)];
    std::string why;
    out.joints = &skin.joints;
    out.world = &world;
    out.hasInverse = skin.inverseBindMatrices >= 0;
    if (out.hasInverse) {
        if (!viewAccessor(model, skin.inverseBindMatrices, out.inverse, why))
            return refuse(path, why);
        // matrixOf reads one 16-number matrix per joint by the joint's position, so fewer matrices
        // than joints is refused, while extra ones do no harm.
        if (out.inverse.components != 16 || out.inverse.count < skin.joints.size())
            return refuse(path, "has a skin of the wrong shape");
    }
    // matrixOf uses these node numbers to index the world transforms without a check of its own.
    for (const int node : skin.joints)
        if (node < 0 || static_cast<std::size_t>(node) >= model.nodes.size())
            return refuse(path, "has a skin of the wrong shape");
    // Sets are numbered without gaps: the first number with neither attribute ends the search, so
    // with sets 0 and 2 only set 0 is read.
    for (int set = 0;; ++set) {
        const auto joints = p.primitive->attributes.find("JOINTS_" + std::to_string(set));
        const auto weights = p.primitive->attributes.find("WEIGHTS_" + std::to_string(set));
        if (joints == p.primitive->attributes.end() && weights == p.primitive->attributes.end())
            break;
        if (set == kMaxJointSets)
            return refuse(path, "has more than " + std::to_string(kMaxJointSets) +
                                    " sets of joints and weights");
        Elements j, w;
        // The order matters: both iterators are tested before they are dereferenced, and the
        // shapes only once both views succeed. Unsigned joint types also keep skinMatrix's cast to
        // an index from meeting a negative number.
        if (joints == p.primitive->attributes.end() || weights == p.primitive->attributes.end() ||
            !viewAccessor(model, joints->second, j, why) ||
            !viewAccessor(model, weights->second, w, why) || j.components != 4 ||
            w.components != 4 || j.count != d.vertexCount || w.count != d.vertexCount ||
            (j.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
             j.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT))
            return refuse(path, why.empty() ? "has joints or weights of the wrong shape" : why);
        out.sets.emplace_back(j, w);
    }
    skinned = true;
    return true;
}

bool skinMatrix(Skin& skin, std::uint32_t v, Matrix& out) {
    out.fill(0);
    double total = 0;
    long first = -1;
    for (const auto& [joints, weights] : skin.sets)
        for (int k = 0; k < 4; ++k) {
            const double w = weights.component(v, k);
            const auto joint = static_cast<std::size_t>(joints.component(v, k));
            if (!std::isfinite(w)) return false;
            // Noted before the zero test, because the fallback for a vertex without weight needs
            // the first joint even though its weight is zero.
            if (first < 0) first = static_cast<long>(joint);
            // Comes before the range check, so an unused slot may hold any joint number.
            if (w == 0) continue;
            if (joint >= skin.joints->size()) return false;
            total += w;
            const Matrix& m = skin.matrixOf(joint);
            for (std::size_t i = 0; i < 16; ++i) out[i] += w * m[i];
        }
    if (total == 0) {
        if (first < 0 || static_cast<std::size_t>(first) >= skin.joints->size()) return false;
        out = skin.matrixOf(static_cast<std::size_t>(first));
        return true;
    }
    // Weights of 3 and 1 give a total of 4, so the joints count for three quarters and one
    // quarter.
    for (double& m : out) m /= total;
    // Finite weights can still add up to infinity, which is reported as a failure here.
    return std::isfinite(total);
}

}  // namespace gltfparts

}  // namespace zo
