// Where Draco's quantization set corners of other tools' glTF apart, how
// the import takes them as one again. Private to the glTF library.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "gltf/common.h"
#include "gltf/import_scene.h"

namespace zo {

namespace gltfparts {

// Where Draco's quantization set corners apart that were one: each corner
// of a primitive whose positions Draco quantized is taken as one already
// kept from another placement that lies within both their half steps on
// every axis, as the two came from one point.
class CornerSnap {
public:
    explicit CornerSnap(double cell) : cell_(cell) {}

    Point snap(const Point& p, const Vec3d& tolerance, std::size_t source);

private:
    struct Kept {
        Point p;
        Vec3d tolerance;
        std::size_t source;
    };
    // A cell's number on one axis, kept as a double: far out, where
    // neighbouring numbers are one double, distinct floats still fall in
    // distinct cells, as they lie further apart than a cell there.
    double cellOf(float v) const { return std::floor(v / cell_) + 0.0; }
    static std::uint64_t key(double x, double y, double z) {
        std::uint64_t h = 0xCBF29CE484222325ull;
        for (const double v : {x, y, z}) {
            std::uint64_t bits;
            std::memcpy(&bits, &v, 8);
            h = (h ^ bits) * 0x100000001B3ull;
        }
        return h;
    }
    double cell_;
    std::unordered_map<std::uint64_t, std::vector<Kept>> cells_;
};

// Half a quantization step of `step` on every axis, through the 3 x 3 part
// of `m`.
Vec3d toleranceOf(const Matrix& m, double step);

}  // namespace gltfparts

}  // namespace zo
