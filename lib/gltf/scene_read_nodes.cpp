#include "gltf/scene_read_nodes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gltf/scene_walk.h"

namespace zo {

namespace gltfparts {

namespace {

// A node's own transform: its matrix, else its translation, rotation and
// scale. False for one that is no list of finite numbers of its length.
bool localTransform(const SceneEvents& document, const RawNode& node, Mat4& out) {
    if (node.has(RawNode::kTransformBad)) return false;
    // A held node's numbers are gone: it is a root without children (or the
    // walk stops at it), so its transform plays no part.
    if (node.has(RawNode::kHeld)) {
        out = kIdentityMat4;
        return true;
    }
    // A moved one's are its numbers (finite: they give its lists' transform).
    if (node.has(RawNode::kMoved)) {
        out = SceneNodeList::movedLocal(document.moved[node.numbersAt]);
        return true;
    }
    double room[26];
    std::size_t at = 0;
    const double* lists[4] = {nullptr, nullptr, nullptr, nullptr};
    const std::uint16_t kinds[4] = {RawNode::kMatrix, RawNode::kTranslation, RawNode::kRotation,
                                    RawNode::kScale};
    const std::size_t sizes[4] = {16, 3, 4, 3};
    std::size_t from = node.numbersAt;
    for (std::size_t k = 0; k < 4; ++k) {
        if (!node.has(kinds[k])) continue;
        lists[k] = room + at;
        for (std::size_t i = 0; i < sizes[k]; ++i) room[at++] = document.numbers[from++];
    }
    return transformOfLists(lists[0], lists[1], lists[2], lists[3], out);
}

// A node the merge passes over whatever it holds: no name, no mesh, no
// extras.
bool mergeTakesNone(const RawNode& node) {
    return node.nameLength == 0 && !node.has(RawNode::kMesh) && !node.has(RawNode::kRecord) &&
           !node.has(RawNode::kModel) && node.placement == kNoIndex;
}

}  // namespace

bool sceneNodesOf(SceneEvents& document, const std::string& path, SceneNodeList& nodes,
                  bool& needsWhole) {
    needsWhole = false;
    if (!document.hasNodes) return true;
    if (document.nodesBad) return refuse(path, "has a node list that is no list");
    const std::size_t count = document.nodes.size();
    const auto childrenOf = [&document](std::size_t i) {
        const RawNode& node = document.nodes[i];
        return std::span<const std::uint32_t>(
            document.children.data() + (node.childCount ? node.childrenAt : 0), node.childCount);
    };

    // The roots: the chosen scene's, else every node that is no other's
    // child.
    std::span<const std::uint32_t> sceneRoots;
    std::vector<std::size_t> unnamed;
    const std::optional<std::size_t> chosen =
        chosenScene(document.hasScenes ? document.scenes.size() : 0, document.defaultScene);
    if (chosen) {
        const RawScene& scene = document.scenes[*chosen];
        if (scene.object && scene.hasNodes) {
            if (scene.nodesBad) return refuse(path, "has a scene whose node list is no list");
            if (scene.nodeBad) return refuse(path, "names a node it does not have");
            sceneRoots = std::span<const std::uint32_t>(
                document.roots.data() + (scene.rootCount ? scene.rootsAt : 0), scene.rootCount);
        }
    } else {
        unnamed = unnamedRoots(count, childrenOf);
    }

    std::size_t taken = 0;
    for (const RawNode& node : document.nodes)
        if (!mergeTakesNone(node)) ++taken;
    nodes.reserve(taken);
    nodes.setMeshNames(document.meshNames);
    const auto localOf = [&](std::size_t i, Mat4& local) {
        const RawNode& node = document.nodes[i];
        if (!node.has(RawNode::kObject)) return refuse(path, "has a node that is no object");
        if (!localTransform(document, node, local))
            return refuse(path, "has a node whose transform is no list of finite numbers");
        return true;
    };
    const auto visit = [&](std::size_t i, std::size_t parent, const Mat4& world) {
        const RawNode& node = document.nodes[i];
        const std::string_view name(document.names.data() + node.nameAt, node.nameLength);
        // Finite transforms whose product is not: a scale of 1e200 under
        // another, say.
        if (!isFinite(world)) {
            reportMessage("Error: node '%s' lies beyond what a placement holds.\n",
                          std::string(name).c_str());
            return false;
        }
        if (node.has(RawNode::kMesh) &&
            (node.has(RawNode::kMeshBad) || node.mesh >= document.meshNames.size()))
            return refuse(path, "names a mesh it does not have");
        if (node.has(RawNode::kChildren)) {
            if (node.has(RawNode::kChildrenBad))
                return refuse(path, "has a node whose children are no list");
            if (node.has(RawNode::kChildBad)) return refuse(path, "names a node it does not have");
        }
        if (mergeTakesNone(node)) return true;
        if (node.has(RawNode::kHeld)) {
            // Held by its record only as a root: under another node it
            // stands elsewhere, and the reader reads the scene again whole.
            if (parent != kNoParent) {
                needsWhole = true;
                return false;
            }
            nodes.addHeld(static_cast<std::uint32_t>(node.record - 1),
                          node.has(RawNode::kMesh) ? node.mesh : SceneNodeList::kNoMesh);
            return true;
        }
        if (node.has(RawNode::kMoved)) {
            // The same, with the numbers that give its transform again.
            if (parent != kNoParent) {
                needsWhole = true;
                return false;
            }
            nodes.addMoved(static_cast<std::uint32_t>(node.record - 1),
                           node.has(RawNode::kMesh) ? node.mesh : SceneNodeList::kNoMesh,
                           node.numbersAt);
            return true;
        }
        SceneNode out;
        out.name = name;
        out.world = world;
        if (node.has(RawNode::kMesh)) out.mesh = document.meshNames[node.mesh];
        if (node.has(RawNode::kRecord) && node.record > 0 && node.record <= SIZE_MAX)
            out.extrasRecord = static_cast<std::size_t>(node.record);
        if (node.placement != kNoIndex) out.extrasPlacement = document.placements[node.placement];
        if (node.has(RawNode::kModel))
            out.extrasModel = document.names.substr(node.modelAt, node.modelLength);
        nodes.addWhole(std::move(out));
        return true;
    };
    const WalkEnd end = chosen ? walkNodes(count, sceneRoots, childrenOf, localOf, visit)
                               : walkNodes(count, unnamed, childrenOf, localOf, visit);
    if (end == WalkEnd::NoSuchNode) return refuse(path, "names a node it does not have");
    if (end != WalkEnd::Whole) return false;
    nodes.setMoved(std::move(document.moved));
    return true;
}

}  // namespace gltfparts

}  // namespace zo
