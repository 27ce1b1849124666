/*
 * Flattens a glTF node tree into a list of primitives with world transforms, and reads the
 * instances a node may add to its own placement. placedPrimitives picks the root nodes, then hands
 * walkNodes one callback that supplies local transforms and one that records what each node
 * places. The two callbacks and the code after the walk share the placement list, the invisibility
 * flags and the overflow flag. instancesOf is separate from the walk and takes a single node, such
 * as the one a PlacedPrimitive points to.
 */
#include "gltf/import_scene.h"

#include <algorithm>
#include <optional>

#include "gltf/accessors.h"
#include "gltf/scene_walk.h"

namespace zo {

namespace gltfparts {

Matrix localTransform(const tinygltf::Node& node) {
    // Only an array of exactly the expected length is passed on; one of any other length counts as
    // absent.
    return nodeTransform(node.matrix.size() == 16 ? node.matrix.data() : nullptr,
                         node.translation.size() == 3 ? node.translation.data() : nullptr,
                         node.rotation.size() == 4 ? node.rotation.data() : nullptr,
                         node.scale.size() == 3 ? node.scale.data() : nullptr);
}

bool instancesOf(const tinygltf::Model& model, const tinygltf::Node& node, const std::string& path,
                 std::vector<Matrix>& out) {
    // An empty `out` with true means the node has no instances. Each refusal below comes before
    // the first push, so it leaves `out` empty too.
    out.clear();
    const auto it = node.extensions.find("EXT_mesh_gpu_instancing");
    if (it == node.extensions.end() || !it->second.IsObject() || !it->second.Has("attributes"))
        return true;
    const tinygltf::Value& attributes = it->second.Get("attributes");
    struct Part {
        const char* name;
        int components;
        Elements elements;
        bool present = false;
    } parts[3] = {{"TRANSLATION", 3, {}}, {"ROTATION", 4, {}}, {"SCALE", 3, {}}};
    std::size_t count = 0;
    bool any = false;
    for (Part& part : parts) {
        if (!attributes.IsObject() || !attributes.Has(part.name)) continue;
        const tinygltf::Value& index = attributes.Get(part.name);
        std::string why;
        if (!index.IsInt() || !viewAccessor(model, index.Get<int>(), part.elements, why))
            return refuse(path, why.empty() ? "refers to an accessor it does not have" : why);
        // The first attribute present sets the count and the later ones must match it: 10
        // translations with 8 scales are refused.
        if (part.elements.components != part.components || (any && part.elements.count != count))
            return refuse(path, "has instances of the wrong shape");
        count = part.elements.count;
        part.present = any = true;
    }
    // Every instance places the mesh's polygons once more.
    if (count > kMaxCount) return refuse(path, tooMany("polygons"));
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Rows of absent attributes stay zero, so they are passed as null below; a row of zeros
        // would otherwise read as a scale of 0.
        double value[3][4] = {};
        for (std::size_t p = 0; p < 3; ++p)
            for (int c = 0; c < parts[p].components && parts[p].present; ++c)
                value[p][c] = parts[p].elements.component(i, c);
        out.push_back(nodeTransform(nullptr, parts[0].present ? value[0] : nullptr,
                                    parts[1].present ? value[1] : nullptr,
                                    parts[2].present ? value[2] : nullptr));
    }
    return true;
}

std::vector<PlacedPrimitive> placedPrimitives(const tinygltf::Model& model, bool& anyMesh,
                                              PlacedEnd& end) {
    const std::size_t count = model.nodes.size();
    const auto childrenOf = [&model](std::size_t i) -> const std::vector<int>& {
        return model.nodes[i].children;
    };
    std::vector<std::size_t> roots;
    const std::optional<std::size_t> scene = chosenScene(
        model.scenes.size(), model.defaultScene >= 0
                                 ? std::optional<std::uint64_t>(std::uint64_t(model.defaultScene))
                                 : std::nullopt);
    // One bad root index gives up the whole scene, before anything is placed.
    if (scene) {
        for (const int root : model.scenes[*scene].nodes) {
            if (!isNodeIndex(root, count)) {
                end = PlacedEnd::NoSuchNode;
                return {};
            }
            roots.push_back(static_cast<std::size_t>(root));
        }
    } else {
        roots = unnamedRoots(count, childrenOf);
    }
    std::vector<PlacedPrimitive> placed;
    std::vector<char> invisible(count, 0);
    anyMesh = false;
    bool beyond = false;
    const WalkEnd walked = walkNodes(
        count, roots, childrenOf,
        [&model](std::size_t i, Matrix& local) {
            local = localTransform(model.nodes[i]);
            return true;
        },
        [&](std::size_t i, std::size_t parent, const Matrix& world) {
            const tinygltf::Node& node = model.nodes[i];
            // Invisibility is inherited through the parent's flag, so this needs the walk to visit
            // a parent before its children.
            invisible[i] = (parent != kNoParent && invisible[parent]) || isInvisibleNode(node.name);
            if (node.mesh < 0 || static_cast<std::size_t>(node.mesh) >= model.meshes.size())
                return true;
            anyMesh = true;
            for (const tinygltf::Primitive& primitive :
                 model.meshes[static_cast<std::size_t>(node.mesh)].primitives) {
                // Tested before the push, so a scene of exactly kMaxPlacements primitives still
                // ends Whole; only one more sets `beyond` and stops the walk.
                if (placed.size() == kMaxPlacements) {
                    beyond = true;
                    return false;
                }
                // Holds pointers into `model`, which must outlive the list and keep its meshes and
                // nodes where they are.
                placed.push_back({&primitive, world, invisible[i] != 0, &node});
            }
            return true;
        });
    // `beyond` is tested first, since the callback itself stopped that walk. After NoSuchNode from
    // the walk, the list may hold what was placed until then.
    end = beyond                          ? PlacedEnd::Beyond
          : walked == WalkEnd::NoSuchNode ? PlacedEnd::NoSuchNode
                                          : PlacedEnd::Whole;
    return placed;
}

}  // namespace gltfparts

}  // namespace zo
