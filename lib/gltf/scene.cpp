#include "gltf/scene.h"

namespace zo {

namespace gltfparts {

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

Matrix localTransform(const tinygltf::Node& node) {
    if (node.matrix.size() == 16) {
        Matrix m;
        std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
        return m;
    }
    Matrix t = kIdentity;
    if (node.translation.size() == 3) {
        t[12] = node.translation[0];
        t[13] = node.translation[1];
        t[14] = node.translation[2];
    }
    Matrix r = kIdentity;
    if (node.rotation.size() == 4) {
        const double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2],
                     w = node.rotation[3];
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
    if (node.scale.size() == 3) {
        s[0] = node.scale[0];
        s[5] = node.scale[1];
        s[10] = node.scale[2];
    }
    return multiply(t, multiply(r, s));
}

std::vector<PlacedPrimitive> placedPrimitives(const tinygltf::Model& model, bool& anyMesh,
                                              bool& beyond) {
    beyond = false;
    std::vector<int> roots;
    const int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : 0;
    if (static_cast<std::size_t>(sceneIndex) < model.scenes.size()) {
        roots = model.scenes[static_cast<std::size_t>(sceneIndex)].nodes;
    } else if (model.scenes.empty()) {
        std::vector<char> isChild(model.nodes.size(), 0);
        for (const tinygltf::Node& node : model.nodes)
            for (const int child : node.children)
                if (child >= 0 && static_cast<std::size_t>(child) < model.nodes.size())
                    isChild[static_cast<std::size_t>(child)] = 1;
        for (std::size_t i = 0; i < model.nodes.size(); ++i)
            if (!isChild[i]) roots.push_back(static_cast<int>(i));
    }
    std::vector<PlacedPrimitive> placed;
    std::vector<char> seen(model.nodes.size(), 0);
    struct Pending {
        int node;
        Matrix parent;
        bool invisible;
    };
    std::vector<Pending> stack;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        stack.push_back({*it, kIdentity, false});
    anyMesh = false;
    while (!stack.empty()) {
        const Pending pending = stack.back();
        stack.pop_back();
        if (pending.node < 0 || static_cast<std::size_t>(pending.node) >= model.nodes.size() ||
            seen[static_cast<std::size_t>(pending.node)])
            continue;
        seen[static_cast<std::size_t>(pending.node)] = 1;
        const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(pending.node)];
        const Matrix transform = multiply(pending.parent, localTransform(node));
        const bool invisible = pending.invisible || node.name == "invisible";
        if (node.mesh >= 0 && static_cast<std::size_t>(node.mesh) < model.meshes.size()) {
            anyMesh = true;
            for (const tinygltf::Primitive& primitive :
                 model.meshes[static_cast<std::size_t>(node.mesh)].primitives) {
                if (placed.size() == kMaxPlacements) {
                    beyond = true;
                    return placed;
                }
                placed.push_back({&primitive, transform, invisible});
            }
        }
        for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
            stack.push_back({*child, transform, invisible});
    }
    return placed;
}

}  // namespace gltfparts

}  // namespace zo
