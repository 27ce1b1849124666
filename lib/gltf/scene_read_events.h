// What zoplace's scene reader keeps of a glTF document as its JSON events
// come: the nodes' names, meshes, transforms and extras, the meshes' names
// and the scenes' roots, in shared stores. Private to the glTF library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "gltf/common.h"
#include "zo/gltf_scene.h"

namespace zo {

namespace gltfparts {

using Json = nlohmann::json;

// The most nodes (and node references, and meshes) a scene of a track may
// hold: its placements and the nodes beside them.
constexpr std::size_t kMostNodes = kMostScenePlacements + kMostOtherSceneNodes;
// An index that names nothing the scene can hold.
constexpr std::uint32_t kNoIndex = UINT32_MAX;

// A transform's list while its node is read: room for the numbers it may
// hold, and how many it had.
struct NumberList {
    bool present = false;
    bool bad = false;  // no list, or a non-number in it
    std::size_t count = 0;
    std::size_t capacity = 0;
    double* values = nullptr;
};
template <std::size_t N>
struct Numbers : NumberList {
    double room[N] = {};
    Numbers() {
        capacity = N;
        values = room;
    }
    Numbers(const Numbers&) = delete;
    Numbers& operator=(const Numbers&) = delete;
    void clear() { static_cast<NumberList&>(*this) = {false, false, 0, N, room}; }
};

// The node being read: its transform's lists until the node ends.
struct NodeNumbers {
    Numbers<16> matrix;
    Numbers<4> translation, rotation, scale;
    void clear() {
        matrix.clear();
        translation.clear();
        rotation.clear();
        scale.clear();
    }
};

// What the reader keeps of one node of the list until the walk: a few
// indices into the document's shared stores, so that a node costs what it
// holds and a bare `0` or `{}` next to nothing.
struct RawNode {
    enum : std::uint16_t {
        kObject = 1,
        kMesh = 2,
        kMeshBad = 4,
        kChildren = 8,
        kChildrenBad = 16,
        kChildBad = 32,
        kTransformBad = 64,  // a list that is no list of finite numbers of its length
        kMatrix = 128,       // which lists its numbers hold, in this order
        kTranslation = 256,
        kRotation = 512,
        kScale = 1024,
        kRecord = 2048,
        kModel = 4096,  // its extras name the model it places
    };
    std::uint16_t flags = 0;
    std::uint32_t mesh = 0;
    std::uint32_t placement = kNoIndex;  // its extras' record, in the document's store
    std::uint64_t nameAt = 0;
    std::uint32_t nameLength = 0;
    std::uint32_t childCount = 0;
    std::uint64_t childrenAt = 0;
    std::uint64_t numbersAt = 0;
    std::uint64_t record = 0;   // its extras' record number
    std::uint64_t modelAt = 0;  // its extras' model, in the names
    std::uint32_t modelLength = 0;
    bool has(std::uint16_t f) const { return (flags & f) != 0; }
};

struct RawScene {
    bool object = false;
    bool hasNodes = false, nodesBad = false, nodeBad = false;
    std::uint64_t rootsAt = 0;
    std::uint32_t rootCount = 0;
};

// What the scene reader keeps of the document, taken from the parser's
// events as they come: no tree of the whole JSON is built, and of each node
// only what the walk and the merge take.
class SceneEvents {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool rootObject = false;
    bool hasNodes = false, nodesBad = false;
    // Deques: they grow without moving what they hold.
    std::deque<RawNode> nodes;
    std::string names;  // the nodes' names, one after another
    std::vector<std::uint32_t> children;
    std::deque<double> numbers;
    std::deque<PlacementRecord> placements;
    std::vector<std::string> meshNames;
    bool hasScenes = false;
    std::vector<RawScene> scenes;
    std::vector<std::uint32_t> roots;
    std::optional<std::uint64_t> defaultScene;
    bool tooDeep = false;
    const char* tooMany = nullptr;  // what passed its bound

    bool null() { return scalar(Value::Other); }
    bool boolean(bool) { return scalar(Value::Other); }
    bool number_integer(number_integer_t v) {
        number_ = static_cast<double>(v);
        return scalar(Value::Number);
    }
    bool number_unsigned(number_unsigned_t v) {
        number_ = static_cast<double>(v);
        unsigned_ = v;
        return scalar(Value::Unsigned);
    }
    bool number_float(number_float_t v, const string_t&) {
        number_ = v;
        return scalar(Value::Number);
    }
    bool string(string_t& v) {
        string_ = &v;
        return scalar(Value::String);
    }
    bool binary(binary_t&) { return scalar(Value::Other); }
    bool start_object(std::size_t) { return open(true); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return close(); }
    bool key(string_t& k) {
        key_.swap(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

private:
    enum class Value { Number, Unsigned, String, Other };
    // Where an event lands: which part of the document the open container is.
    enum class Place {
        Skip,
        Root,
        NodeList,
        Node,
        NodeNumbers,
        Children,
        Extras,
        MeshList,
        Mesh,
        SceneList,
        Scene,
        SceneNodes
    };
    struct Frame {
        Place place;
        bool object;
        NumberList* list = nullptr;  // for NodeNumbers
    };

    RawNode& node() { return nodes.back(); }

    // One more entry of a list whose entries are bounded; false (the parse
    // ends) past the bound.
    bool counted(std::size_t size, const char* cause) {
        if (size < kMostNodes) return true;
        tooMany = cause;
        return false;
    }

    static std::uint32_t index32(std::uint64_t v) {
        return v < kNoIndex ? static_cast<std::uint32_t>(v) : kNoIndex;
    }

    NumberList* listNamed(const std::string& k) {
        if (k == "matrix") return &numbers_.matrix;
        if (k == "translation") return &numbers_.translation;
        if (k == "rotation") return &numbers_.rotation;
        if (k == "scale") return &numbers_.scale;
        return nullptr;
    }

    bool newNode(bool object) {
        if (!counted(nodes.size(), "has more nodes than a track's scene holds")) return false;
        nodes.emplace_back().flags = object ? RawNode::kObject : 0;
        numbers_.clear();
        return true;
    }

    // The node's transform lists, as it ends: their numbers kept when every
    // one present is a list of finite numbers of its length.
    void endNode();

    // A scalar value, in the open container under the key just read.
    bool scalar(Value kind);

    bool open(bool object);

    bool close() {
        if (frames_.back().place == Place::Node) endNode();
        frames_.pop_back();
        return true;
    }

    std::vector<Frame> frames_;
    NodeNumbers numbers_;
    std::string key_;
    double number_ = 0;
    std::uint64_t unsigned_ = 0;
    string_t* string_ = nullptr;
};

}  // namespace gltfparts

}  // namespace zo
