// The two node files of a track: the pos nodes (.pan) and the AI nodes
// (.fan). Both are a 12-byte header whose first two bytes count the nodes,
// then the nodes, all of one fixed size: 48 bytes that each begin with a
// position, or 76 bytes that each hold two points.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zo/file_array.h"
#include "zo/file_kind.h"
#include "zo/record_file.h"
#include "zo/vec3.h"

namespace zo {

inline constexpr std::size_t kNodeHeaderSize = 12;
inline constexpr std::size_t kNodeHeaderRestSize = 10;

struct NodeHeader {
    std::uint16_t nodeCount = 0;
    unsigned char headerRest[kNodeHeaderRestSize] = {};  // not interpreted; written back as loaded
};
static_assert(sizeof(NodeHeader) == kNodeHeaderSize);

template <class Node>
struct NodeFields : NodeHeader {
    FileArray<Node> nodes;  // absent until a load succeeds
};

// A node file's kind: its node type, its file kind and the message for a name
// without that kind's extension (taking the path). The node's `moveBy` moves
// every point of it.
template <class Node, FileKind kKind, const char* kWrongKind>
struct NodeKind {
    using Record = Node;
    using Header = NodeHeader;
    using Fields = NodeFields<Node>;
    static constexpr auto kCount = &NodeHeader::nodeCount;
    static constexpr auto kRecords = &Fields::nodes;
    static constexpr FileKind kFileKind = kKind;
    static constexpr const char* kWrongKindFormat = kWrongKind;
};

struct PosNode {
    Vec3 position;
    unsigned char rest[36];  // not interpreted; carried unchanged

    void moveBy(const Vec3& offset) { position.moveBy(offset); }
};
inline constexpr std::size_t kPosNodeSize = 48;
static_assert(sizeof(PosNode) == kPosNodeSize);

struct AiNode {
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

inline constexpr char kNotPosNodeFile[] = "Error: File '%s' is not Pos Node file (.pan).\n";
inline constexpr char kNotAiNodeFile[] = "Error: File '%s' is not AI Node file (.fan).\n";

using PosNodeKind = NodeKind<PosNode, FileKind::PosNodes, kNotPosNodeFile>;
using AiNodeKind = NodeKind<AiNode, FileKind::AiNodes, kNotAiNodeFile>;
using PosNodeFile = RecordFile<PosNodeKind>;
using AiNodeFile = RecordFile<AiNodeKind>;
extern template class RecordFile<PosNodeKind>;
extern template class RecordFile<AiNodeKind>;

}  // namespace zo
