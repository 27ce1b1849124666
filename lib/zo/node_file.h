// The layout the two node files of a track share: a 12-byte header whose
// first two bytes count the nodes, then the nodes, all of one fixed size.
// Each kind supplies its node type (see pos_node_file.h and ai_node_file.h).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "zo/file_array.h"
#include "zo/record_file.h"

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

// A node type gives its file kind (`kFileKind`), the message for a
// name without it (`kWrongKindFormat`, taking the path) and `moveBy`, which
// moves every point of the node.
template <class Node>
struct NodeKind {
    using Record = Node;
    using Header = NodeHeader;
    using Fields = NodeFields<Node>;
    static constexpr auto kCount = &NodeHeader::nodeCount;
    static constexpr auto kRecords = &Fields::nodes;
    static constexpr FileKind kFileKind = Node::kFileKind;
    static constexpr const char* kWrongKindFormat = Node::kWrongKindFormat;
};

template <class Node>
using NodeFile = RecordFile<NodeKind<Node>>;

}  // namespace zo
