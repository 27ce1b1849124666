// What zoplace's scene reader keeps of a glTF document as its JSON events
// come: the nodes' names, meshes, transforms and extras, the meshes' names
// and the scenes' roots, in shared stores. Private to the glTF library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gltf/common.h"
#include "zo/gltf_scene.h"
#include "zo/placement_merge.h"
#include "zo/transform.h"

namespace zo {

namespace gltfparts {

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

// A node's own transform from its lists (each null when absent; a
// rotation is taken as the unit quaternion in its direction): false for one
// that is not finite.
bool transformOfLists(const double* matrix, const double* translation, const double* rotation,
                      const double* scale, Mat4& out);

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
        kModel = 4096,   // its extras name the model it places
        kHeld = 8192,    // held by its record: no name, numbers or bytes kept
        kMoved = 16384,  // held by its record but moved: its numbers in `moved`
    };
    // Offsets and counts of 32 bits: the JSON itself is shorter than 4 GiB,
    // and the lists are bounded far below.
    std::uint64_t record = 0;  // its extras' record number
    std::uint32_t mesh = 0;
    std::uint32_t placement = kNoIndex;  // its extras' record, in the document's store
    std::uint32_t nameAt = 0;
    std::uint32_t nameLength = 0;
    std::uint32_t childCount = 0;
    std::uint32_t childrenAt = 0;
    std::uint32_t numbersAt = 0;
    std::uint32_t modelAt = 0;  // its extras' model, in the names
    std::uint32_t modelLength = 0;
    std::uint16_t flags = 0;
    bool has(std::uint16_t f) const { return (flags & f) != 0; }
};
static_assert(sizeof(RawNode) == 48, "a node of the list costs what it holds");

struct RawScene {
    bool object = false;
    bool hasNodes = false, nodesBad = false, nodeBad = false;
    std::uint64_t rootsAt = 0;
    std::uint32_t rootCount = 0;
};

// What the scene reader keeps of the document, taken from the parser's
// events as they come: no tree of the whole JSON is built, and of each node
// only what the walk and the merge take. The parser hands every number over
// as its text, which is read here as the JSON library of the rest of the
// suite reads it: an integer as a signed or an unsigned one where it fits,
// everything else as the double strtod gives, and a number that overflows a
// double ends the parse.
class SceneEvents {
public:
    bool rootObject = false;
    bool hasNodes = false, nodesBad = false;
    // Deques: they grow without moving what they hold.
    std::deque<RawNode> nodes;
    std::string names;  // the nodes' names, one after another
    std::vector<std::uint32_t> children;
    std::deque<double> numbers;
    std::deque<PlacementRecord> placements;
    // The numbers of the nodes held by their records but moved (kMoved).
    std::vector<SceneNodeList::Moved> moved;
    std::vector<std::string> meshNames;
    bool hasScenes = false;
    std::vector<RawScene> scenes;
    std::vector<std::uint32_t> roots;
    std::optional<std::uint64_t> defaultScene;
    bool tooDeep = false;
    const char* tooMany = nullptr;  // what passed its bound
    // The base the merge will take, when the reader has it: a node that
    // stands exactly where the scene writer put one of its records is kept
    // as that record alone (RawNode::kHeld).
    const PlacementRecord* base = nullptr;
    std::size_t baseCount = 0;

    bool Null() { return scalar(Value::Other); }
    bool Bool(bool) { return scalar(Value::Other); }
    // Only numbers as text come (the parser is told so); these are there
    // because the parser's interface names them.
    bool Int(int v) { return integer(v); }
    bool Uint(unsigned v) { return whole(v); }
    bool Int64(std::int64_t v) { return integer(v); }
    bool Uint64(std::uint64_t v) { return whole(v); }
    bool Double(double v) {
        number_ = v;
        return scalar(Value::Number);
    }
    bool RawNumber(const char* text, unsigned length, bool);
    bool String(const char* text, unsigned length, bool) {
        string_ = std::string_view(text, length);
        return validText(string_) && scalar(Value::String);
    }
    bool StartObject() { return open(true); }
    bool EndObject(unsigned) { return close(); }
    bool StartArray() { return open(false); }
    bool EndArray(unsigned) { return close(); }
    bool Key(const char* text, unsigned length, bool);

private:
    enum class Value { Number, Unsigned, String, Other };
    // The keys the reader looks for; every other one is Other.
    enum class KeyName {
        Other,
        Nodes,
        Meshes,
        Scenes,
        Scene,
        Name,
        Mesh,
        Children,
        Matrix,
        Translation,
        Rotation,
        Scale,
        Extras,
        Record,
        Model,
        Placement
    };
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

    NumberList* listNamed(KeyName k) {
        switch (k) {
            case KeyName::Matrix:
                return &numbers_.matrix;
            case KeyName::Translation:
                return &numbers_.translation;
            case KeyName::Rotation:
                return &numbers_.rotation;
            case KeyName::Scale:
                return &numbers_.scale;
            default:
                return nullptr;
        }
    }

    // True when `text` is UTF-8 as the JSON library of the rest of the suite
    // takes it: no overlong form, no surrogate, nothing past U+10FFFF. The
    // parser copies a string's bytes as they come and writes an escape's
    // character as UTF-8, an escaped UTF-16 low surrogate with no high one
    // before it as the UTF-8 of the surrogate itself, so the one check of
    // what it gives refuses both.
    static bool validText(std::string_view text);

    bool integer(std::int64_t v) {
        number_ = static_cast<double>(v);
        return scalar(Value::Number);
    }
    bool whole(std::uint64_t v) {
        number_ = static_cast<double>(v);
        unsigned_ = v;
        return scalar(Value::Unsigned);
    }

    bool newNode(bool object) {
        if (!counted(nodes.size(), "has more nodes than a track's scene holds")) return false;
        nodes.emplace_back().flags = object ? RawNode::kObject : 0;
        numbers_.clear();
        namesBefore_ = names.size();
        placementsBefore_ = placements.size();
        return true;
    }

    // How the node just read stands to the base record its extras name
    // (see SceneNodeList): not its record's node at all, where the scene
    // writer put that record, or elsewhere with a transform that a moved
    // node's numbers hold.
    enum class ByRecord { No, Held, Moved };
    ByRecord byRecord(const RawNode& node, SceneNodeList::Moved& numbers) const;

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
    // The stores' sizes as the node being read began.
    std::size_t namesBefore_ = 0, placementsBefore_ = 0;
    KeyName key_ = KeyName::Other;
    double number_ = 0;
    std::uint64_t unsigned_ = 0;
    std::string_view string_;
};

}  // namespace gltfparts

}  // namespace zo
