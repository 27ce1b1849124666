/*
 * Checks a track's pos nodes, then its AI nodes, for points that are not finite, and reports and
 * stops at the first.
 */
#include "track_nodes.h"

#include <cmath>

#include "zo/report.h"

namespace zo {

namespace {

bool finite(const Vec3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool refuseNode(std::size_t index, const std::string& path) {
    reportMessage("Error: Node %zu of '%s' has a point that is not finite.\n", index + 1,
                  path.c_str());
    return false;
}

}  // namespace

bool trackNodesAreFinite(const Track& track) {
    // A null array counts as no nodes, whatever its count says.
    for (std::size_t i = 0; track.posNodes && i < track.posNodeCount; ++i)
        if (!finite(track.posNodes[i].position)) return refuseNode(i, track.posNodesPath);
    for (std::size_t i = 0; track.aiNodes && i < track.aiNodeCount; ++i)
        if (!finite(track.aiNodes[i].firstPoint) || !finite(track.aiNodes[i].secondPoint))
            return refuseNode(i, track.aiNodesPath);
    return true;
}

}  // namespace zo
