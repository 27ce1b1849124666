/*
 * Computes where each primitive of a glTF scene ends up, using its own matrix code and an explicit
 * stack instead of recursion. placedPrimitives chooses the roots, then pops nodes one at a time,
 * multiplying each node's localTransform onto its parent's world transform and passing that on to
 * the children. composed builds a matrix from separate parts both for nodes and for the instances
 * that instancesOf reads. Matrices are column-major throughout, so element (row r, column c) is at
 * c * 4 + r.
 */
#include "gltf/scene.h"

#include "gltf/accessors.h"

namespace zo {

namespace gltfparts {

// The product applies `b` first and then `a`, so a parent's transform belongs on the left.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (std::size_t c = 0; c < 4; ++c)
        for (std::size_t r = 0; r < 4; ++r) {
            double s = 0;
            for (std::size_t k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
            m[c * 4 + r] = s;
        }
    return m;
}

namespace {

// The transform of a translation, a rotation (a unit quaternion x, y, z, w)
// and a scale, applied in the reverse order.
Matrix composed(const double* translation, const double* rotation, const double* scale) {
    // Each part starts as the identity, so a null argument has no effect. With all three, the
    // point (1, 0, 0) under scale 2, a quarter turn about z and translation (5, 0, 0) goes to (2,
    // 0, 0), (0, 2, 0) and then (5, 2, 0).
    Matrix t = kIdentity;
    if (translation) {
        t[12] = translation[0];
        t[13] = translation[1];
        t[14] = translation[2];
    }
    Matrix r = kIdentity;
    if (rotation) {
        const double x = rotation[0], y = rotation[1], z = rotation[2], w = rotation[3];
        // Written column by column. A quarter turn about z has z * w = 0.5 and z * z = 0.5, so the
        // first column is (0, 1, 0): x turns to y.
        r = {1 - 2 * (y * y + z * z),
             2 * (x * y + z * w),
             2 * (x * z - y * w),
             0,
             2 * (x * y - z * w),
             1 - 2 * (x * x + z * z),
             2 * (y * z + x * w),
             0,
             2 * (x * z + y * w),
             2 * (y * z - x * w),
             1 - 2 * (x * x + y * y),
             0,
             0,
             0,
             0,
             1};
    }
    Matrix s = kIdentity;
    if (scale) {
        s[0] = scale[0];
        s[5] = scale[1];
        s[10] = scale[2];
    }
    return multiply(t, multiply(r, s));
}

}  // namespace

Matrix localTransform(const tinygltf::Node& node) {
    // A full matrix takes precedence, and the separate parts are then not looked at. A node with
    // neither gets the identity.
    if (node.matrix.size() == 16) {
        Matrix m;
        std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
        return m;
    }
    return composed(node.translation.size() == 3 ? node.translation.data() : nullptr,
                    node.rotation.size() == 4 ? node.rotation.data() : nullptr,
                    node.scale.size() == 3 ? node.scale.data() : nullptr);
}

bool instancesOf(const tinygltf::Model& model, const tinygltf::Node& node, const std::string& path,
                 std::vector<Matrix>& out) {
    // Cleared first, so that neither a node without instances nor a refused one leaves the
    // transforms of an earlier call behind.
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
        // `any` keeps the first attribute found from being compared with the initial count of 0.
        if (part.elements.components != part.components || (any && part.elements.count != count))
            return refuse(path, "has instances of the wrong shape");
        count = part.elements.count;
        part.present = any = true;
    }
    // Every instance places the mesh's polygons once more.
    if (count > kMaxCount) return refuse(path, tooMany("polygons"));
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        double value[3][4] = {};
        for (std::size_t p = 0; p < 3; ++p)
            for (int c = 0; c < parts[p].components && parts[p].present; ++c)
                value[p][c] = parts[p].elements.component(i, c);
        // An absent attribute goes in as null and stays the identity; its zeroed row would
        // collapse the instance to a point if taken as a scale.
        out.push_back(composed(parts[0].present ? value[0] : nullptr,
                               parts[1].present ? value[1] : nullptr,
                               parts[2].present ? value[2] : nullptr));
    }
    return true;
}

std::vector<PlacedPrimitive> placedPrimitives(const tinygltf::Model& model, bool& anyMesh,
                                              bool& beyond) {
    beyond = false;
    std::vector<int> roots;
    const int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : 0;
    // An index past the end of a list that has scenes leaves no roots, so nothing is placed. The
    // search for parentless nodes is only for files without scenes.
    if (static_cast<std::size_t>(sceneIndex) < model.scenes.size()) {
        roots = model.scenes[static_cast<std::size_t>(sceneIndex)].nodes;
    } else if (model.scenes.empty()) {
        // Roots are the nodes no other node lists as a child; child indices out of range are
        // passed over.
        std::vector<char> isChild(model.nodes.size(), 0);
        for (const tinygltf::Node& node : model.nodes)
            for (const int child : node.children)
                if (child >= 0 && static_cast<std::size_t>(child) < model.nodes.size())
                    isChild[static_cast<std::size_t>(child)] = 1;
        for (std::size_t i = 0; i < model.nodes.size(); ++i)
            if (!isChild[i]) roots.push_back(static_cast<int>(i));
    }
    std::vector<PlacedPrimitive> placed;
    // Each node is placed at most once, which also ends the walk on cycles. The mark is set when a
    // node is popped, so a node reachable by two paths belongs to the one that comes first
    // depth-first.
    std::vector<char> seen(model.nodes.size(), 0);
    struct Pending {
        int node;
        Matrix parent;
        bool invisible;
    };
    std::vector<Pending> stack;
    // Pushed in reverse so that they pop in file order: roots 4, 7 go in as 7, 4, and 4 is
    // finished with all its descendants before 7.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        stack.push_back({*it, kIdentity, false});
    anyMesh = false;
    while (!stack.empty()) {
        // A copy, since pop_back destroys the element and the pushes below may move the stack's
        // storage.
        const Pending pending = stack.back();
        stack.pop_back();
        if (pending.node < 0 || static_cast<std::size_t>(pending.node) >= model.nodes.size() ||
            seen[static_cast<std::size_t>(pending.node)])
            continue;
        seen[static_cast<std::size_t>(pending.node)] = 1;
        const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(pending.node)];
        const Matrix transform = multiply(pending.parent, localTransform(node));
        const bool invisible = pending.invisible || isInvisibleNode(node.name);
        if (node.mesh >= 0 && static_cast<std::size_t>(node.mesh) < model.meshes.size()) {
            anyMesh = true;
            for (const tinygltf::Primitive& primitive :
                 model.meshes[static_cast<std::size_t>(node.mesh)].primitives) {
                // Stops only at the placement after the last allowed one; the list returned is
                // then full but incomplete, which `beyond` tells the caller.
                if (placed.size() == kMaxPlacements) {
                    beyond = true;
                    return placed;
                }
                placed.push_back({&primitive, transform, invisible, &node});
            }
        }
        // Children are pushed whether or not the node has a mesh, as a plain group still moves and
        // hides what is below it. Their indices are checked when popped.
        for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
            stack.push_back({*child, transform, invisible});
    }
    return placed;
}

}  // namespace gltfparts

}  // namespace zo
