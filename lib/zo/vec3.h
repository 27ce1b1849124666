// A point or an offset in a track's space, as every track file stores it.
#pragma once

#include <type_traits>

namespace zo {

// Three 32-bit floats x, y, z, in this order in memory and in every file.
// Y is the track's vertical axis.
struct Vec3 {
    float x;
    float y;
    float z;

    // Adds `offset` component by component, each sum rounded to single
    // precision.
    void moveBy(const Vec3& offset) {
        x += offset.x;
        y += offset.y;
        z += offset.z;
    }
};
static_assert(sizeof(Vec3) == 12);
static_assert(std::is_trivially_copyable_v<Vec3>);

}  // namespace zo
