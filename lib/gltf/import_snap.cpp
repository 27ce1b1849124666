/*
 * Merges nearly equal corners through a hash grid: snap looks for a kept corner around the new one
 * and keeps the new one only when none matches, so the order of calls decides which position
 * survives.
 */
#include "gltf/import_snap.h"

#include <cmath>
#include <cstddef>

namespace zo {

namespace gltfparts {

Point CornerSnap::snap(const Point& p, const Vec3d& tolerance, std::size_t source) {
    const double cx = cellOf(p.x), cy = cellOf(p.y), cz = cellOf(p.z);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz) {
                // Close corners can straddle a cell border: with cells of 1, 0.95 lies in cell 0
                // and 1.05 in cell 1. Looking one cell to each side finds every match as long as
                // two tolerances together do not exceed a cell. Cells whose keys collide share a
                // list, which the position tests below sort out.
                const auto it = cells_.find(key(cx + dx, cy + dy, cz + dz));
                if (it == cells_.end()) continue;
                for (const Kept& k : it->second) {
                    // Corners of one source merge only when equal, so its own fine detail is not
                    // collapsed.
                    if (k.source == source) {
                        if (k.p.x == p.x && k.p.y == p.y && k.p.z == p.z) return k.p;
                        continue;
                    }
                    if (std::fabs(double(k.p.x) - p.x) <= k.tolerance.x + tolerance.x &&
                        std::fabs(double(k.p.y) - p.y) <= k.tolerance.y + tolerance.y &&
                        std::fabs(double(k.p.z) - p.z) <= k.tolerance.z + tolerance.z)
                        return k.p;
                }
            }
    cells_[key(cx, cy, cz)].push_back({p, tolerance, source});
    return p;
}

Vec3d toleranceOf(const Matrix& m, double step) {
    const auto row = [&](std::size_t r) {
        // Absolute values, as the errors of the three axes can add up: a step of 0.01 under a
        // scale of 2 gives 0.01.
        return 0.5 * step * (std::fabs(m[r]) + std::fabs(m[4 + r]) + std::fabs(m[8 + r]));
    };
    return {row(0), row(1), row(2)};
}

}  // namespace gltfparts

}  // namespace zo
