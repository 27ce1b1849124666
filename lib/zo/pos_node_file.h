// A track's pos-node file (.pan): the 12-byte node-file header, then nodes of
// 48 bytes that each begin with a position.
#pragma once

#include <cstddef>

#include "zo/file_kind.h"
#include "zo/node_file.h"

namespace zo {

struct PosNode {
    static constexpr FileKind kFileKind = FileKind::PosNodes;
    static constexpr const char* kWrongKindFormat =
        "Error: File '%s' is not Pos Node file (.pan).\n";

    Vec3 position;
    unsigned char rest[36];  // not interpreted; carried unchanged

    void moveBy(const Vec3& offset) { position.moveBy(offset); }
};
inline constexpr std::size_t kPosNodeSize = 48;
static_assert(sizeof(PosNode) == kPosNodeSize);

using PosNodeFile = NodeFile<PosNode>;

}  // namespace zo
