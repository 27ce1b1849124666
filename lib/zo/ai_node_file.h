// A track's AI-node file (.fan): the 12-byte node-file header, then nodes of
// 76 bytes that each hold two points.
#pragma once

#include <cstddef>

#include "zo/file_kind.h"
#include "zo/node_file.h"

namespace zo {

struct AiNode {
    static constexpr FileKind kFileKind = FileKind::AiNodes;
    static constexpr const char* kWrongKindFormat =
        "Error: File '%s' is not AI Node file (.fan).\n";

    unsigned char lead[40];  // not interpreted; carried unchanged
    Vec3 firstPoint;
    unsigned char between[4];  // not interpreted; carried unchanged
    Vec3 secondPoint;
    unsigned char tail[8];  // not interpreted; carried unchanged

    void moveBy(const Vec3& offset) {
        firstPoint.moveBy(offset);
        secondPoint.moveBy(offset);
    }
};
inline constexpr std::size_t kAiNodeSize = 76;
static_assert(sizeof(AiNode) == kAiNodeSize);
static_assert(offsetof(AiNode, firstPoint) == 40 && offsetof(AiNode, secondPoint) == 56);

using AiNodeFile = NodeFile<AiNode>;

}  // namespace zo
