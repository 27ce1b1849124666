// The one walk of a glTF scene's nodes, which the import takes over the glTF
// reader's model and the placement reader over its own record of the JSON:
// from the roots of the scene, depth first, each node once, with its
// transform in the scene. A node index that names no node ends the walk:
// both refuse such a file. Private to the glTF library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "zo/transform.h"

namespace zo {

namespace gltfparts {

// True when `index` (of whatever type the reader holds it in) names one of
// `count` nodes.
template <class Index>
bool isNodeIndex(Index index, std::size_t count) {
    if constexpr (std::is_signed_v<Index>) {
        if (index < 0) return false;
    }
    return static_cast<std::uint64_t>(index) < count;
}

// The scene the walk starts from: the default one when the file has it,
// else the first; none when the file has no scene.
inline std::optional<std::size_t> chosenScene(std::size_t sceneCount,
                                              std::optional<std::uint64_t> defaultScene) {
    if (sceneCount == 0) return std::nullopt;
    if (defaultScene && *defaultScene < sceneCount) return static_cast<std::size_t>(*defaultScene);
    return 0;
}

// The roots of a file without a scene: every node that no node names as a
// child. `childrenOf(i)` is the list of node i's children.
template <class ChildrenOf>
std::vector<std::size_t> unnamedRoots(std::size_t count, ChildrenOf&& childrenOf) {
    std::vector<char> isChild(count, 0);
    for (std::size_t i = 0; i < count; ++i)
        for (const auto child : childrenOf(i))
            if (isNodeIndex(child, count)) isChild[static_cast<std::size_t>(child)] = 1;
    std::vector<std::size_t> roots;
    for (std::size_t i = 0; i < count; ++i)
        if (!isChild[i]) roots.push_back(i);
    return roots;
}

enum class WalkEnd { Whole, Stopped, NoSuchNode };

// No parent: a root.
inline constexpr std::size_t kNoParent = SIZE_MAX;

// Walks the `count` nodes from `roots` in order, depth first, each node at
// most once (a file may name a node twice, or in a cycle): `localOf(i, m)`
// gives node i's own transform, `visit(i, parent, world)` takes it with its
// parent (kNoParent for a root) and its transform in the scene, then its
// children (`childrenOf(i)`) are walked in order. Either callback ends the
// walk as Stopped by returning false; a root or a child that names none of
// the nodes ends it as NoSuchNode (roots before any node is visited, a
// node's children once it is).
template <class Roots, class ChildrenOf, class LocalOf, class Visit>
WalkEnd walkNodes(std::size_t count, const Roots& roots, ChildrenOf&& childrenOf, LocalOf&& localOf,
                  Visit&& visit) {
    for (const auto root : roots)
        if (!isNodeIndex(root, count)) return WalkEnd::NoSuchNode;
    std::vector<char> visited(count, 0);
    // The nodes from the root to the one being walked, each with its
    // transform in the scene and the next of its children to walk: memory
    // grows with the depth, never with the roots or the children named.
    struct Frame {
        std::size_t index, next;
        Mat4 world;
    };
    std::vector<Frame> path;
    const auto enter = [&](std::size_t i, std::size_t parent, const Mat4& parentWorld) {
        visited[i] = 1;
        Mat4 local;
        if (!localOf(i, local)) return WalkEnd::Stopped;
        const Mat4 world = multiply(parentWorld, local);
        if (!visit(i, parent, world)) return WalkEnd::Stopped;
        for (const auto child : childrenOf(i))
            if (!isNodeIndex(child, count)) return WalkEnd::NoSuchNode;
        path.push_back({i, 0, world});
        return WalkEnd::Whole;
    };
    for (const auto root : roots) {
        if (visited[static_cast<std::size_t>(root)]) continue;
        WalkEnd end = enter(static_cast<std::size_t>(root), kNoParent, kIdentityMat4);
        while (end == WalkEnd::Whole && !path.empty()) {
            const std::size_t at = path.back().index;
            const auto& children = childrenOf(at);
            if (path.back().next == children.size()) {
                path.pop_back();
                continue;
            }
            const auto child = static_cast<std::size_t>(children[path.back().next++]);
            if (visited[child]) continue;
            const Mat4 parentWorld = path.back().world;
            end = enter(child, at, parentWorld);
        }
        if (end != WalkEnd::Whole) return end;
    }
    return WalkEnd::Whole;
}

}  // namespace gltfparts

}  // namespace zo
