// The nodes of a glTF scene as zoplace reads them: names, meshes' names,
// transforms and extras, from the JSON alone; the buffers are never read.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <vector>

#include "gltf/common.h"
#include "gltf/glb.h"
#include "gltf/scene_walk.h"
#include "zo/gltf_scene.h"

namespace zo {

using namespace gltfparts;

namespace {

using Json = nlohmann::json;

// JSON deeper than this is refused as it is read: a scene's is five levels
// deep, extras of other tools a few more.
constexpr std::size_t kMaxDepth = 64;
// The most JSON a scene may hold: what a .glb's 32-bit lengths allow. It is
// read as a stream, a block at a time, so memory grows with the nodes kept,
// never with the text.
constexpr std::uint64_t kLargestJson = UINT32_MAX;
// The most nodes (and node references, and meshes) a scene of a track may
// hold: its placements and the nodes beside them.
constexpr std::size_t kMostNodes = kMostScenePlacements + kMostOtherSceneNodes;
// An index that names nothing the scene can hold.
constexpr std::uint32_t kNoIndex = UINT32_MAX;

bool refuse(const std::string& path, const char* cause) {
    reportMessage("Error: File '%s' %s.\n", path.c_str(), cause);
    return false;
}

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
    void endNode() {
        RawNode& n = node();
        const auto usable = [](const NumberList& l, std::size_t size) {
            if (!l.present) return true;
            if (l.bad || l.count != size) return false;
            for (std::size_t i = 0; i < size; ++i)
                if (!std::isfinite(l.values[i])) return false;
            return true;
        };
        if (!usable(numbers_.matrix, 16) || !usable(numbers_.translation, 3) ||
            !usable(numbers_.rotation, 4) || !usable(numbers_.scale, 3)) {
            n.flags |= RawNode::kTransformBad;
            return;
        }
        n.numbersAt = numbers.size();
        const auto keep = [&](const NumberList& l, std::size_t size, std::uint16_t flag) {
            if (!l.present) return;
            n.flags |= flag;
            numbers.insert(numbers.end(), l.values, l.values + size);
        };
        keep(numbers_.matrix, 16, RawNode::kMatrix);
        keep(numbers_.translation, 3, RawNode::kTranslation);
        keep(numbers_.rotation, 4, RawNode::kRotation);
        keep(numbers_.scale, 3, RawNode::kScale);
    }

    // A scalar value, in the open container under the key just read.
    bool scalar(Value kind) {
        if (frames_.empty()) return true;  // a document that is no object
        Frame& f = frames_.back();
        switch (f.place) {
            case Place::Root:
                if (key_ == "nodes") hasNodes = nodesBad = true;
                if (key_ == "scene" && kind == Value::Unsigned) defaultScene = unsigned_;
                break;
            case Place::NodeList:
                return newNode(false);  // no object: refused if the scene reaches it
            case Place::Node:
                if (key_ == "name" && kind == Value::String) {
                    node().nameAt = names.size();
                    node().nameLength = static_cast<std::uint32_t>(string_->size());
                    names += *string_;
                }
                if (key_ == "mesh") {
                    node().flags |= RawNode::kMesh;
                    if (kind != Value::Unsigned)
                        node().flags |= RawNode::kMeshBad;
                    else
                        node().flags &= static_cast<std::uint16_t>(~RawNode::kMeshBad);
                    node().mesh = index32(unsigned_);
                }
                if (key_ == "children") node().flags |= RawNode::kChildren | RawNode::kChildrenBad;
                if (NumberList* l = listNamed(key_)) l->present = l->bad = true;
                break;
            case Place::NodeNumbers:
                if (kind != Value::Number && kind != Value::Unsigned) f.list->bad = true;
                if (f.list->count < f.list->capacity) f.list->values[f.list->count] = number_;
                ++f.list->count;
                break;
            case Place::Children:
                if (kind == Value::Unsigned) {
                    if (!counted(children.size(), "has more nodes than a track's scene holds"))
                        return false;
                    if (node().childCount == 0) node().childrenAt = children.size();
                    children.push_back(index32(unsigned_));
                    ++node().childCount;
                } else {
                    node().flags |= RawNode::kChildBad;
                }
                break;
            case Place::Extras:
                if (key_ == "record" && kind == Value::Unsigned) {
                    node().flags |= RawNode::kRecord;
                    node().record = unsigned_;
                }
                if (key_ == "model" && kind == Value::String) {
                    node().flags |= RawNode::kModel;
                    node().modelAt = names.size();
                    node().modelLength = static_cast<std::uint32_t>(string_->size());
                    names += *string_;
                }
                if (key_ == "placement" && kind == Value::String) {
                    // Its 72 bytes, when it is their hex; the last such key counts.
                    PlacementRecord record;
                    if (!placementFromHex(*string_, record)) {
                        node().placement = kNoIndex;
                    } else if (node().placement != kNoIndex) {
                        placements[node().placement] = record;
                    } else {
                        node().placement = static_cast<std::uint32_t>(placements.size());
                        placements.push_back(record);
                    }
                }
                break;
            case Place::MeshList:
                if (!counted(meshNames.size(), "has more meshes than a track's scene holds"))
                    return false;
                meshNames.emplace_back();
                break;
            case Place::Mesh:
                if (key_ == "name" && kind == Value::String) meshNames.back() = *string_;
                break;
            case Place::SceneList:
                if (!counted(scenes.size(), "has more scenes than a track's scene holds"))
                    return false;
                scenes.emplace_back();
                break;
            case Place::Scene:
                if (key_ == "nodes") scenes.back().hasNodes = scenes.back().nodesBad = true;
                break;
            case Place::SceneNodes:
                if (kind == Value::Unsigned) {
                    if (!counted(roots.size(), "has more nodes than a track's scene holds"))
                        return false;
                    if (scenes.back().rootCount == 0) scenes.back().rootsAt = roots.size();
                    roots.push_back(index32(unsigned_));
                    ++scenes.back().rootCount;
                } else {
                    scenes.back().nodeBad = true;
                }
                break;
            case Place::Skip:
                break;
        }
        return true;
    }

    bool open(bool object) {
        if (frames_.size() + 1 > kMaxDepth) {
            tooDeep = true;
            return false;
        }
        Place place = Place::Skip;
        NumberList* list = nullptr;
        if (frames_.empty()) {
            rootObject = object;
            place = object ? Place::Root : Place::Skip;
        } else {
            const Frame& f = frames_.back();
            switch (f.place) {
                case Place::Root:
                    if (key_ == "nodes") {
                        hasNodes = true;
                        nodesBad = object;
                        if (!object) place = Place::NodeList;
                    } else if (key_ == "meshes" && !object) {
                        place = Place::MeshList;
                    } else if (key_ == "scenes" && !object) {
                        hasScenes = true;
                        place = Place::SceneList;
                    }
                    break;
                case Place::NodeList:
                    if (!newNode(object)) return false;
                    place = object ? Place::Node : Place::Skip;
                    break;
                case Place::Node:
                    if (NumberList* l = listNamed(key_)) {
                        l->present = true;
                        l->bad = object;
                        if (!object) {
                            place = Place::NodeNumbers;
                            list = l;
                        }
                    } else if (key_ == "children") {
                        node().flags |= RawNode::kChildren;
                        if (object)
                            node().flags |= RawNode::kChildrenBad;
                        else
                            node().flags &= static_cast<std::uint16_t>(~RawNode::kChildrenBad);
                        if (!object) place = Place::Children;
                    } else if (key_ == "extras" && object) {
                        place = Place::Extras;
                    }
                    break;
                case Place::NodeNumbers:
                    f.list->bad = true;
                    break;
                case Place::Children:
                    node().flags |= RawNode::kChildBad;
                    break;
                case Place::MeshList:
                    if (!counted(meshNames.size(), "has more meshes than a track's scene holds"))
                        return false;
                    meshNames.emplace_back();
                    if (object) place = Place::Mesh;
                    break;
                case Place::SceneList:
                    if (!counted(scenes.size(), "has more scenes than a track's scene holds"))
                        return false;
                    scenes.emplace_back().object = object;
                    if (object) place = Place::Scene;
                    break;
                case Place::Scene:
                    if (key_ == "nodes") {
                        scenes.back().hasNodes = true;
                        scenes.back().nodesBad = object;
                        if (!object) place = Place::SceneNodes;
                    }
                    break;
                case Place::SceneNodes:
                    scenes.back().nodeBad = true;
                    break;
                case Place::Extras:
                case Place::Mesh:
                case Place::Skip:
                    break;
            }
        }
        frames_.push_back({place, object, list});
        return true;
    }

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

// A node's own transform: its matrix, else its translation, rotation and
// scale. False for one that is no list of finite numbers of its length.
bool localTransform(const SceneEvents& document, const RawNode& node, Mat4& out) {
    if (node.has(RawNode::kTransformBad)) return false;
    double room[26];
    std::size_t at = 0;
    const double* lists[4] = {nullptr, nullptr, nullptr, nullptr};
    const std::uint16_t kinds[4] = {RawNode::kMatrix, RawNode::kTranslation, RawNode::kRotation,
                                    RawNode::kScale};
    const std::size_t sizes[4] = {16, 3, 4, 3};
    std::size_t from = static_cast<std::size_t>(node.numbersAt);
    for (std::size_t k = 0; k < 4; ++k) {
        if (!node.has(kinds[k])) continue;
        lists[k] = room + at;
        for (std::size_t i = 0; i < sizes[k]; ++i) room[at++] = document.numbers[from++];
    }
    // A rotation is taken as the unit quaternion in its direction.
    double unit[4];
    if (const double* q = lists[2]) {
        const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        if (!(length > 0) || !std::isfinite(length)) return false;
        for (std::size_t i = 0; i < 4; ++i) unit[i] = q[i] / length;
    }
    out = nodeTransform(lists[0], lists[1], lists[2] ? unit : nullptr, lists[3]);
    return isFinite(out);
}

// A node the merge passes over whatever it holds: no name, no mesh, no
// extras.
bool mergeTakesNone(const RawNode& node) {
    return node.nameLength == 0 && !node.has(RawNode::kMesh) && !node.has(RawNode::kRecord) &&
           !node.has(RawNode::kModel) && node.placement == kNoIndex;
}

// The nodes of a parsed document, walked from its scene's roots.
bool sceneNodesOf(const SceneEvents& document, const std::string& path,
                  std::vector<SceneNode>& nodes) {
    if (!document.hasNodes) return true;
    if (document.nodesBad) return refuse(path, "has a node list that is no list");
    const std::size_t count = document.nodes.size();
    const auto childrenOf = [&document](std::size_t i) {
        const RawNode& node = document.nodes[i];
        return std::span<const std::uint32_t>(
            document.children.data() + (node.childCount ? node.childrenAt : 0), node.childCount);
    };

    // The roots: the chosen scene's, else every node that is no other's
    // child.
    std::span<const std::uint32_t> sceneRoots;
    std::vector<std::size_t> unnamed;
    const std::optional<std::size_t> chosen =
        chosenScene(document.hasScenes ? document.scenes.size() : 0, document.defaultScene);
    if (chosen) {
        const RawScene& scene = document.scenes[*chosen];
        if (scene.object && scene.hasNodes) {
            if (scene.nodesBad) return refuse(path, "has a scene whose node list is no list");
            if (scene.nodeBad) return refuse(path, "names a node it does not have");
            sceneRoots = std::span<const std::uint32_t>(
                document.roots.data() + (scene.rootCount ? scene.rootsAt : 0), scene.rootCount);
        }
    } else {
        unnamed = unnamedRoots(count, childrenOf);
    }

    std::size_t taken = 0;
    for (const RawNode& node : document.nodes)
        if (!mergeTakesNone(node)) ++taken;
    nodes.reserve(taken);
    const auto localOf = [&](std::size_t i, Mat4& local) {
        const RawNode& node = document.nodes[i];
        if (!node.has(RawNode::kObject)) return refuse(path, "has a node that is no object");
        if (!localTransform(document, node, local))
            return refuse(path, "has a node whose transform is no list of finite numbers");
        return true;
    };
    const auto visit = [&](std::size_t i, std::size_t, const Mat4& world) {
        const RawNode& node = document.nodes[i];
        const std::string_view name(document.names.data() + node.nameAt, node.nameLength);
        // Finite transforms whose product is not: a scale of 1e200 under
        // another, say.
        if (!isFinite(world)) {
            reportMessage("Error: node '%s' lies beyond what a placement holds.\n",
                          std::string(name).c_str());
            return false;
        }
        if (node.has(RawNode::kMesh) &&
            (node.has(RawNode::kMeshBad) || node.mesh >= document.meshNames.size()))
            return refuse(path, "names a mesh it does not have");
        if (node.has(RawNode::kChildren)) {
            if (node.has(RawNode::kChildrenBad))
                return refuse(path, "has a node whose children are no list");
            if (node.has(RawNode::kChildBad)) return refuse(path, "names a node it does not have");
        }
        if (mergeTakesNone(node)) return true;
        SceneNode& out = nodes.emplace_back();
        out.name = name;
        out.world = world;
        if (node.has(RawNode::kMesh)) out.mesh = document.meshNames[node.mesh];
        if (node.has(RawNode::kRecord) && node.record > 0 && node.record <= SIZE_MAX)
            out.extrasRecord = static_cast<std::size_t>(node.record);
        if (node.placement != kNoIndex) out.extrasPlacement = document.placements[node.placement];
        if (node.has(RawNode::kModel))
            out.extrasModel =
                document.names.substr(static_cast<std::size_t>(node.modelAt), node.modelLength);
        return true;
    };
    const WalkEnd end = chosen ? walkNodes(count, sceneRoots, childrenOf, localOf, visit)
                               : walkNodes(count, unnamed, childrenOf, localOf, visit);
    if (end == WalkEnd::NoSuchNode) return refuse(path, "names a node it does not have");
    return end == WalkEnd::Whole;
}

// Parses the JSON between `first` and `last` and walks its nodes.
template <class Iterator>
bool parseSceneNodes(Iterator first, Iterator last, const std::string& path,
                     std::vector<SceneNode>& nodes, const bool* cutShort = nullptr) {
    SceneEvents document;
    const bool parsed = Json::sax_parse(first, last, &document);
    if (cutShort && *cutShort) return refuse(path, "is truncated or corrupt");
    if (document.tooDeep) return refuse(path, "nests its JSON too deeply");
    if (document.tooMany) return refuse(path, document.tooMany);
    if (!parsed || !document.rootObject) return refuse(path, "is no glTF JSON");
    return sceneNodesOf(document, path, nodes);
}

// Up to `length` bytes of a stream, a block at a time, as the parser takes
// them: memory stays one block whatever the length.
class BlockStream {
public:
    BlockStream(std::FILE* stream, std::uint64_t length) : stream_(stream), left_(length) {
        fill();
    }
    bool atEnd() const { return at_ == size_; }
    char current() const { return block_[at_]; }
    void advance() {
        if (++at_ == size_) fill();
    }
    bool failed() const { return failed_; }
    // The stream ended before the length was read.
    const bool& cutShort() const { return cutShort_; }

    // An input iterator over the bytes, for the parser; the default one is
    // the end.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = char;
        Iterator() = default;
        explicit Iterator(BlockStream* stream) : stream_(stream) {}
        char operator*() const { return stream_->current(); }
        Iterator& operator++() {
            stream_->advance();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            stream_->advance();
            return before;
        }
        bool operator==(const Iterator& other) const { return ended() == other.ended(); }
        bool operator!=(const Iterator& other) const { return !(*this == other); }

    private:
        bool ended() const { return stream_ == nullptr || stream_->atEnd(); }
        BlockStream* stream_ = nullptr;
    };

private:
    void fill() {
        at_ = size_ = 0;
        if (left_ == 0 || failed_ || cutShort_) return;
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(left_, sizeof block_));
        size_ = std::fread(block_, 1, want, stream_);
        left_ -= size_;
        if (size_ < want) {
            if (std::ferror(stream_))
                failed_ = true;
            else
                cutShort_ = true;
        }
    }

    std::FILE* stream_;
    std::uint64_t left_;
    char block_[1 << 16];
    std::size_t at_ = 0, size_ = 0;
    bool failed_ = false, cutShort_ = false;
};

// The reader's own work, which may run out of memory.
bool readSceneNodesFrom(std::FILE* stream, const std::string& path, GltfForm form,
                        std::vector<SceneNode>& nodes) {
    std::uint64_t length = kLargestJson + 1;
    if (form == GltfForm::Binary) {
        // A .glb's JSON is its first chunk: only the header and that chunk
        // are read, never the binary data behind it, and never more than the
        // file holds.
        char head[kGlbJsonAt];
        const std::size_t got = std::fread(head, 1, sizeof head, stream);
        if (std::ferror(stream)) {
            reportSystemError("Error while read", path);
            return false;
        }
        GlbParts glb = splitGlb(std::string_view(head, got));
        if (glb.magic && glb.version2 && glb.jsonFirst) {
            const std::int64_t left = platform::remainingBytes(stream);
            glb.complete = left < 0 || glb.jsonLength <= static_cast<std::uint64_t>(left);
        }
        if (const char* cause = glbRefusal(glb)) return refuse(path, cause);
        length = glb.jsonLength;
    } else {
        const std::int64_t size = platform::remainingBytes(stream);
        if (size > static_cast<std::int64_t>(kLargestJson))
            return refuse(path, "is too large a glTF file to read");
    }
    auto block = std::make_unique<BlockStream>(stream, length);
    const bool read =
        parseSceneNodes(BlockStream::Iterator(block.get()), BlockStream::Iterator(), path, nodes,
                        form == GltfForm::Binary ? &block->cutShort() : nullptr);
    if (block->failed()) {
        reportSystemError("Error while read", path);
        return false;
    }
    if (form == GltfForm::Text && read && !block->atEnd())
        return refuse(path, "is too large a glTF file to read");
    return read;
}

}  // namespace

bool decodeSceneNodes(const std::string& bytes, const std::string& path, GltfForm form,
                      std::vector<SceneNode>& nodes) {
    nodes.clear();
    std::string_view text = bytes;
    if (form == GltfForm::Binary) {
        const GlbParts glb = splitGlb(bytes);
        if (const char* cause = glbRefusal(glb)) return refuse(path, cause);
        text = glb.json;
    }
    try {
        return parseSceneNodes(text.begin(), text.end(), path, nodes);
    } catch (const std::bad_alloc&) {
        nodes.clear();
        reportMessage("Error: Not enough memory to load '%s'.\n", path.c_str());
        return false;
    }
}

bool readSceneNodes(const std::string& path, std::vector<SceneNode>& nodes) {
    nodes.clear();
    const GltfForm form = gltfFormOf(path);
    const platform::FileHandle stream = platform::openForReading(path);
    if (!stream) {
        reportSystemError("Cant read file", path);
        return false;
    }
    try {
        return readSceneNodesFrom(stream.get(), path, form, nodes);
    } catch (const std::bad_alloc&) {
        nodes = {};
        reportMessage("Error: Not enough memory to load '%s'.\n", path.c_str());
        return false;
    }
}

}  // namespace zo
