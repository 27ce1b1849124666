// The quads a primitive of other tools' glTF still holds as triangle
// pairs. Private to the glTF library.
#pragma once

#include <cstdint>
#include <vector>

#include "gltf/accessors.h"

namespace zo {

namespace gltfparts {

// A triangle of a primitive as part of a quad: the first of its two
// triangles (with the quad's corners), the second, or neither.
struct QuadCorners {
    static constexpr int kNone = 0, kFirst = 1, kSecond = 2;
    int role = kNone;
    std::uint32_t corner[4] = {};
};

// The quads a primitive's extras name ("quads": runs of a first triangle and
// a number of triangle pairs), where each pair still shares the diagonal from
// the first corner: the two triangles (a, b, c) and (a, c, d), either of
// them turned, make the quad a, b, c, d again. A pair that no longer fits
// stays two triangles.
std::vector<QuadCorners> quadsOf(const tinygltf::Primitive& primitive, const PrimitiveData& d);

}  // namespace gltfparts

}  // namespace zo
