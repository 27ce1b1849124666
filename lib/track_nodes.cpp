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

bool trackNodesAreFinite(const PosNode* posNodes, std::size_t posNodeCount,
                         const std::string& posNodesPath, const AiNode* aiNodes,
                         std::size_t aiNodeCount, const std::string& aiNodesPath) {
    for (std::size_t i = 0; posNodes && i < posNodeCount; ++i)
        if (!finite(posNodes[i].position)) return refuseNode(i, posNodesPath);
    for (std::size_t i = 0; aiNodes && i < aiNodeCount; ++i)
        if (!finite(aiNodes[i].firstPoint) || !finite(aiNodes[i].secondPoint))
            return refuseNode(i, aiNodesPath);
    return true;
}

}  // namespace zo
