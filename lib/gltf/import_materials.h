// The polygons' texture and flags that the materials of other tools' glTF
// give: sheets by extras or by name, sides, blending and how texture
// coordinates are moved. Private to the glTF library.
#pragma once

#include <cstdint>
#include <map>

#include "gltf/common.h"

namespace zo {

namespace gltfparts {

// KHR_texture_transform's offset, rotation and scale of texture
// coordinates, as the matrix that applies them in that order from the last.
struct UvTransform {
    double m[2][3] = {{1, 0, 0}, {0, 1, 0}};
    TexCoord operator()(const TexCoord& uv) const {
        return {static_cast<float>(m[0][0] * uv.u + m[0][1] * uv.v + m[0][2]),
                static_cast<float>(m[1][0] * uv.u + m[1][1] * uv.v + m[1][2])};
    }
};

struct MaterialTraits {
    std::int16_t texture;
    std::uint16_t flags;
    int uvSet = 0;  // the texture coordinates its base colour texture reads
    UvTransform uvTransform;
};

// Texture value and flags of the polygons of a material other tools made.
class MaterialTable {
public:
    explicit MaterialTable(const tinygltf::Model& model) : model_(model) {}

    MaterialTraits traitsOf(int material);

private:
    const tinygltf::Model& model_;
    std::map<int, int> firstUse_;
    int nextSheet_ = 0;
};

}  // namespace gltfparts

}  // namespace zo
