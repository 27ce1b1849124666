// The shape the two node files of a track share: a 12-byte header whose first
// two bytes count the nodes, then the nodes, all of one fixed size. Each kind
// supplies its node type (see pos_node_file.h and ai_node_file.h).
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "zo/file_access.h"
#include "zo/safe_file.h"
#include "zo/track_file.h"
#include "zo/vec3.h"

inline constexpr std::size_t kNodeHeaderSize = 12;
inline constexpr std::size_t kNodeHeaderRestSize = 10;

// A node type gives its file's extension (`kExtension`), the message for a
// name without it (`kWrongKindFormat`, taking the path) and `moveBy`, which
// moves every point of the node.
template <class Node>
concept TrackNode = std::is_trivially_copyable_v<Node> && requires(Node node, const Vec3& offset) {
    { Node::kExtension } -> std::convertible_to<const char*>;
    { Node::kWrongKindFormat } -> std::convertible_to<const char*>;
    node.moveBy(offset);
};

template <TrackNode Node>
class NodeFile {
public:
    NodeFile() = default;
    NodeFile(const NodeFile&) = delete;
    NodeFile& operator=(const NodeFile&) = delete;

    // Reads a file whose name has the node kind's extension. On failure the
    // message is printed, `nodes` is absent and false returned; the header
    // keeps what was read.
    bool load(const std::string& path);

    // Writes the header and the nodes to `path`, replacing the file only when
    // all of it was written. False, reported, on failure or with nothing
    // loaded.
    bool save(const std::string& path) const;

    // Moves every node by `offset`. False, reported, with nothing loaded.
    bool translate(const Vec3& offset);

    std::uint16_t nodeCount = 0;
    unsigned char headerRest[kNodeHeaderRestSize] = {};  // not interpreted; written back as loaded
    std::unique_ptr<Node[]> nodes;                       // absent until a load succeeds

private:
    struct Header {
        std::uint16_t nodeCount;
        unsigned char rest[kNodeHeaderRestSize];
    };
    static_assert(sizeof(Header) == kNodeHeaderSize);
};

template <TrackNode Node>
bool NodeFile<Node>::load(const std::string& path) {
    nodes.reset();
    const platform::FileHandle stream =
        openTrackFile(path, Node::kExtension, Node::kWrongKindFormat);
    if (!stream) return false;
    Header header{};
    if (!readBlock(&header, sizeof header, 1, stream.get(), path)) return false;
    nodeCount = header.nodeCount;
    std::copy_n(header.rest, kNodeHeaderRestSize, headerRest);
    return readRecords(stream.get(), path, nodeCount, nodes);
}

template <TrackNode Node>
bool NodeFile<Node>::save(const std::string& path) const {
    if (!nodes) {
        reportSystemError("Internal error.\n");
        return false;
    }
    Header header{nodeCount, {}};
    std::copy_n(headerRest, kNodeHeaderRestSize, header.rest);
    SafeFile file;
    if (!file.open(path)) return false;
    file.write(&header, sizeof header);
    file.write(nodes.get(), sizeof(Node) * nodeCount);
    return file.commit();
}

template <TrackNode Node>
bool NodeFile<Node>::translate(const Vec3& offset) {
    if (!nodes) {
        reportSystemError("Internal error.\n");
        return false;
    }
    for (std::size_t i = 0; i < nodeCount; ++i) nodes[i].moveBy(offset);
    return true;
}
