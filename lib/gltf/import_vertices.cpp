/*
 * Small numeric helpers that give vertices comparable keys and give normals a defined value even
 * for degenerate input.
 */
#include "gltf/import_vertices.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace zo {

namespace gltfparts {

std::uint32_t keyBits(float f) {
    if (f == 0) f = 0;  // -0 and 0 are one position
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

bool flat(const Point& a, const Point& b, const Point& c) {
    const Vec3d f = edgeCross(a, b, c);
    // An exact test with no tolerance: a very thin triangle whose cross product is not zero is not
    // flat.
    return f.x == 0 && f.y == 0 && f.z == 0;
}

Point unitOf(const Vec3d& v, const Point& fallback) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Written as a negated comparison so that a NaN length also takes the fallback; isfinite
    // catches a length that overflowed.
    if (!(length > 1e-30) || !std::isfinite(length)) return fallback;
    return {static_cast<float>(v.x / length), static_cast<float>(v.y / length),
            static_cast<float>(v.z / length)};
}

// Adding +0 turns -0 into +0 and leaves every other value as it is.
Point madeNormal(const Point& n) { return {n.x + 0.0f, n.y + 0.0f, n.z + 0.0f}; }

}  // namespace gltfparts

}  // namespace zo
