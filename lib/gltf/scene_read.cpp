// The nodes of a glTF scene as zoplace reads them: names, meshes' names,
// transforms and extras, from the JSON alone; the buffers are never read.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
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
// A scene's JSON is a few hundred bytes per node; this is far beyond any
// track's.
constexpr std::size_t kLargestJson = std::size_t{1} << 28;

bool refuse(const std::string& path, const char* cause) {
    reportMessage("Error: File '%s' %s.\n", path.c_str(), cause);
    return false;
}

// One node as the JSON gives it: what zoplace reads of it, and whether each
// part was of the kind glTF says.
struct RawNode {
    // A transform's list: room for the numbers it may hold, and how many
    // it had.
    struct List {
        bool present = false;
        bool bad = false;  // no list, or a non-number in it
        std::size_t count = 0;
        std::size_t capacity = 0;
        double* values = nullptr;
    };
    template <std::size_t N>
    struct Numbers : List {
        double room[N] = {};
        Numbers() {
            capacity = N;
            values = room;
        }
        Numbers(const Numbers& other) : List(other) {
            std::copy(other.room, other.room + N, room);
            values = room;
        }
        Numbers& operator=(const Numbers&) = delete;
    };
    bool object = false;
    std::string name;
    bool hasMesh = false, meshBad = false;
    std::uint64_t mesh = 0;
    bool hasChildren = false, childrenBad = false, childBad = false;
    std::vector<std::uint64_t> children;
    Numbers<16> matrix;
    Numbers<4> translation, rotation, scale;
    std::optional<std::uint64_t> record;
    std::optional<std::string> placement;
    std::optional<std::string> model;
};

struct RawScene {
    bool object = false;
    bool hasNodes = false, nodesBad = false, nodeBad = false;
    std::vector<std::uint64_t> nodes;
};

// What the scene reader keeps of the document, taken from the parser's
// events as they come: no tree of the whole JSON is built, which for a
// track of thousands of nodes would cost more than the parse itself.
class SceneEvents {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool rootObject = false;
    bool hasNodes = false, nodesBad = false;
    std::vector<RawNode> nodes;
    std::vector<std::string> meshNames;
    bool hasScenes = false;
    std::vector<RawScene> scenes;
    std::optional<std::uint64_t> defaultScene;
    bool tooDeep = false;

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
        key_ = k;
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
        RawNode::List* list = nullptr;  // for NodeNumbers
    };

    RawNode& node() { return nodes.back(); }

    // A node or a scene begins in its list: what its events are, when it is
    // an object as it should be.
    template <class Entries>
    static Place entered(Entries& list, bool object, Place inside) {
        list.emplace_back().object = object;
        return object ? inside : Place::Skip;
    }

    RawNode::List* listNamed(const std::string& k) {
        if (k == "matrix") return &node().matrix;
        if (k == "translation") return &node().translation;
        if (k == "rotation") return &node().rotation;
        if (k == "scale") return &node().scale;
        return nullptr;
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
                nodes.emplace_back();  // no object: refused if the scene reaches it
                break;
            case Place::Node:
                if (key_ == "name" && kind == Value::String) node().name = *string_;
                if (key_ == "mesh") {
                    node().hasMesh = true;
                    node().meshBad = kind != Value::Unsigned;
                    node().mesh = unsigned_;
                }
                if (key_ == "children") node().hasChildren = node().childrenBad = true;
                if (RawNode::List* l = listNamed(key_)) l->present = l->bad = true;
                break;
            case Place::NodeNumbers:
                if (kind != Value::Number && kind != Value::Unsigned) f.list->bad = true;
                if (f.list->count < f.list->capacity) f.list->values[f.list->count] = number_;
                ++f.list->count;
                break;
            case Place::Children:
                if (kind == Value::Unsigned)
                    node().children.push_back(unsigned_);
                else
                    node().childBad = true;
                break;
            case Place::Extras:
                if (key_ == "record" && kind == Value::Unsigned) node().record = unsigned_;
                if (key_ == "placement" && kind == Value::String) node().placement = *string_;
                if (key_ == "model" && kind == Value::String) node().model = *string_;
                break;
            case Place::MeshList:
                meshNames.emplace_back();
                break;
            case Place::Mesh:
                if (key_ == "name" && kind == Value::String) meshNames.back() = *string_;
                break;
            case Place::SceneList:
                scenes.emplace_back();
                break;
            case Place::Scene:
                if (key_ == "nodes") scenes.back().hasNodes = scenes.back().nodesBad = true;
                break;
            case Place::SceneNodes:
                if (kind == Value::Unsigned)
                    scenes.back().nodes.push_back(unsigned_);
                else
                    scenes.back().nodeBad = true;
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
        RawNode::List* list = nullptr;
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
                    place = entered(nodes, object, Place::Node);
                    break;
                case Place::Node:
                    if (RawNode::List* l = listNamed(key_)) {
                        l->present = true;
                        l->bad = object;
                        if (!object) {
                            place = Place::NodeNumbers;
                            list = l;
                        }
                    } else if (key_ == "children") {
                        node().hasChildren = true;
                        node().childrenBad = object;
                        if (!object) place = Place::Children;
                    } else if (key_ == "extras" && object) {
                        place = Place::Extras;
                    }
                    break;
                case Place::NodeNumbers:
                    f.list->bad = true;
                    break;
                case Place::Children:
                    node().childBad = true;
                    break;
                case Place::MeshList:
                    meshNames.emplace_back();
                    if (object) place = Place::Mesh;
                    break;
                case Place::SceneList:
                    place = entered(scenes, object, Place::Scene);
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
        frames_.pop_back();
        return true;
    }

    std::vector<Frame> frames_;
    std::string key_;
    double number_ = 0;
    std::uint64_t unsigned_ = 0;
    string_t* string_ = nullptr;
};

// A node's own transform: its matrix, else its translation, rotation and
// scale. False for one that is no list of finite numbers of its length.
bool localTransform(const RawNode& node, Mat4& out) {
    const auto usable = [](const RawNode::List& l, std::size_t size) {
        if (!l.present) return true;
        if (l.bad || l.count != size) return false;
        for (std::size_t i = 0; i < size; ++i)
            if (!std::isfinite(l.values[i])) return false;
        return true;
    };
    if (!usable(node.matrix, 16) || !usable(node.translation, 3) || !usable(node.rotation, 4) ||
        !usable(node.scale, 3))
        return false;
    // A rotation is taken as the unit quaternion in its direction.
    double unit[4];
    if (node.rotation.present) {
        const double* q = node.rotation.values;
        const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        if (!(length > 0) || !std::isfinite(length)) return false;
        for (std::size_t i = 0; i < 4; ++i) unit[i] = q[i] / length;
    }
    const auto given = [](const RawNode::List& l) { return l.present ? l.values : nullptr; };
    out = nodeTransform(given(node.matrix), given(node.translation),
                        node.rotation.present ? unit : nullptr, given(node.scale));
    return isFinite(out);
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
    SceneEvents document;
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &document);
    if (document.tooDeep) return refuse(path, "nests its JSON too deeply");
    if (!parsed || !document.rootObject) return refuse(path, "is no glTF JSON");

    if (!document.hasNodes) return true;
    if (document.nodesBad) return refuse(path, "has a node list that is no list");
    const std::size_t count = document.nodes.size();
    const auto childrenOf = [&document](std::size_t i) -> const std::vector<std::uint64_t>& {
        return document.nodes[i].children;
    };

    // The roots: the chosen scene's, else every node that is no other's
    // child.
    std::vector<std::uint64_t> noRoots;
    std::vector<std::size_t> unnamed;
    const std::vector<std::uint64_t>* sceneRoots = &noRoots;
    const std::optional<std::size_t> chosen =
        chosenScene(document.hasScenes ? document.scenes.size() : 0, document.defaultScene);
    if (chosen) {
        const RawScene& scene = document.scenes[*chosen];
        if (scene.object && scene.hasNodes) {
            if (scene.nodesBad) return refuse(path, "has a scene whose node list is no list");
            if (scene.nodeBad) return refuse(path, "names a node it does not have");
            sceneRoots = &scene.nodes;
        }
    } else {
        unnamed = unnamedRoots(count, childrenOf);
    }

    nodes.reserve(count);
    const auto localOf = [&](std::size_t i, Mat4& local) {
        const RawNode& node = document.nodes[i];
        if (!node.object) return refuse(path, "has a node that is no object");
        if (!localTransform(node, local))
            return refuse(path, "has a node whose transform is no list of finite numbers");
        return true;
    };
    const auto visit = [&](std::size_t i, std::size_t, const Mat4& world) {
        const RawNode& node = document.nodes[i];
        SceneNode& out = nodes.emplace_back();
        out.name = node.name;
        // Finite transforms whose product is not: a scale of 1e200 under
        // another, say.
        if (!isFinite(world)) {
            reportMessage("Error: node '%s' lies beyond what a placement holds.\n",
                          node.name.c_str());
            return false;
        }
        out.world = world;
        if (node.hasMesh) {
            if (node.meshBad || node.mesh >= document.meshNames.size())
                return refuse(path, "names a mesh it does not have");
            out.mesh = document.meshNames[static_cast<std::size_t>(node.mesh)];
        }
        if (node.record && *node.record > 0 && *node.record <= SIZE_MAX)
            out.extrasRecord = static_cast<std::size_t>(*node.record);
        PlacementRecord record;
        if (node.placement && placementFromHex(*node.placement, record))
            out.extrasPlacement = record;
        out.extrasModel = node.model;
        if (node.hasChildren) {
            if (node.childrenBad) return refuse(path, "has a node whose children are no list");
            if (node.childBad) return refuse(path, "names a node it does not have");
        }
        return true;
    };
    const WalkEnd end = chosen ? walkNodes(count, *sceneRoots, childrenOf, localOf, visit)
                               : walkNodes(count, unnamed, childrenOf, localOf, visit);
    if (end == WalkEnd::NoSuchNode) return refuse(path, "names a node it does not have");
    return end == WalkEnd::Whole;
}

bool readSceneNodes(const std::string& path, std::vector<SceneNode>& nodes) {
    const GltfForm form = gltfFormOf(path);
    const platform::FileHandle stream = platform::openForReading(path);
    if (!stream) {
        reportSystemError("Cant read file", path);
        return false;
    }
    // Up to `count` more bytes, as many as the file holds: memory grows with
    // what is read, never with what a header claims.
    std::string bytes;
    const auto readUpTo = [&](std::size_t count) {
        char block[65536];
        while (count > 0) {
            const std::size_t want = std::min(count, sizeof block);
            const std::size_t got = std::fread(block, 1, want, stream.get());
            bytes.append(block, got);
            count -= got;
            if (got < want) break;
        }
        if (std::ferror(stream.get())) {
            reportSystemError("Error while read", path);
            return false;
        }
        return true;
    };
    if (form == GltfForm::Binary) {
        // A .glb's JSON is its first chunk: only the header and that chunk
        // are read, never the binary data behind it.
        if (!readUpTo(kGlbJsonAt)) return false;
        if (bytes.size() == kGlbJsonAt) {
            const std::uint32_t length = glbJsonLength(bytes);
            if (length > kLargestJson) return refuse(path, "has a JSON chunk too large to read");
            if (!readUpTo(length)) return false;
        }
    } else {
        const std::int64_t size = platform::remainingBytes(stream.get());
        if (size > static_cast<std::int64_t>(kLargestJson))
            return refuse(path, "is too large a glTF file to read");
        if (!readUpTo(kLargestJson + 1)) return false;
        if (bytes.size() > kLargestJson) return refuse(path, "is too large a glTF file to read");
    }
    return decodeSceneNodes(bytes, path, form, nodes);
}

}  // namespace zo
