// The nodes of a glTF scene as zoplace reads them: names, meshes' names,
// transforms and extras, from the JSON alone; the buffers are never read.
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

#include "gltf/common.h"
#include "zo/gltf_scene.h"

namespace zo {

namespace {

using Json = nlohmann::json;

// JSON deeper than this is refused before it is built: a scene's is five
// levels deep, extras of other tools a few more.
constexpr std::size_t kMaxDepth = 64;
// A scene's JSON is a few hundred bytes per node; this is far beyond any
// track's.
constexpr std::size_t kLargestJson = std::size_t{1} << 28;

// Gives back false each time, so a caller reports and fails in one return statement. The cause
// completes the sentence that begins with the file's name, so it starts with a verb.
bool refuse(const std::string& path, const char* cause) {
    reportMessage("Error: File '%s' %s.\n", path.c_str(), cause);
    return false;
}

// True when brackets outside strings nest deeper than kMaxDepth. A text
// that is no JSON may pass; the parser refuses it then.
bool nestsTooDeeply(std::string_view text) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The byte after a backslash is stepped over, so an escaped quote does not end the
            // string and a bracket behind it is still not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The count rises before the test: 64 open brackets pass, the 65th is refused.
            if (++depth > kMaxDepth) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closing bracket with nothing open is passed over, since an unsigned depth would
            // wrap from 0 to a huge value. Kinds are not matched here; that is left to the parser.
            --depth;
        }
    }
    return false;
}

// Copies the bytes out, as the offset need not be aligned for a 32-bit read. The caller must have
// made sure that at + 4 lies within the bytes.
std::uint32_t u32At(const std::string& bytes, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// The JSON text of a .glb: its first chunk, which must be JSON.
bool glbJson(const std::string& bytes, const std::string& path, std::string_view& json) {
    // The size is tested first: the last field read below ends at 16 + 4 = 20, so with 20 bytes
    // all of them are there.
    if (bytes.size() < 20 || u32At(bytes, 0) != 0x46546C67)
        return refuse(path, "is no binary glTF file");
    if (u32At(bytes, 4) != 2) return refuse(path, "is no glTF 2.0 file");
    const std::uint32_t length = u32At(bytes, 12);
    if (u32At(bytes, 16) != 0x4E4F534A) return refuse(path, "has no JSON chunk first");
    // The subtraction cannot wrap after the size test above, while 20 + length could where size_t
    // has 32 bits. A file of 100 bytes may claim at most 80.
    if (length > bytes.size() - 20) return refuse(path, "is truncated or corrupt");
    // The view points into the caller's bytes, which must outlive it and stay unchanged.
    json = std::string_view(bytes).substr(20, length);
    return true;
}

// A missing key is no failure: it returns true with present false and leaves out untouched. A list
// must have exactly size entries, and out needs room for them; after a failure, out may be partly
// written.
bool numberList(const Json& object, const char* key, std::size_t size, double* out, bool& present,
                bool& bad) {
    const auto it = object.find(key);
    present = it != object.end();
    if (!present) return true;
    if (!it->is_array() || it->size() != size) return !(bad = true);
    for (std::size_t i = 0; i < size; ++i) {
        const Json& v = (*it)[i];
        if (!v.is_number()) return !(bad = true);
        out[i] = v.get<double>();
        if (!std::isfinite(out[i])) return !(bad = true);
    }
    return true;
}

// Entry (row r, column c) stands at c * 4 + r, and b is applied before a, so a parent goes first.
// A parent moved by 10 in x and a child by 1 give m[12] = 1 * 1 + 10 * 1 = 11. The sums need m to
// start at zero.
SceneMatrix multiply(const SceneMatrix& a, const SceneMatrix& b) {
    SceneMatrix m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                m[static_cast<std::size_t>(c * 4 + r)] +=
                    a[static_cast<std::size_t>(k * 4 + r)] * b[static_cast<std::size_t>(c * 4 + k)];
    return m;
}

// A node's own transform: its matrix, else its translation, rotation and
// scale. False for one that is no list of finite numbers.
bool localTransform(const Json& node, SceneMatrix& out) {
    bool present = false, bad = false;
    double matrix[16];
    if (!numberList(node, "matrix", 16, matrix, present, bad)) return false;
    // A matrix settles it: translation, rotation and scale beside it are not even looked at, so a
    // malformed one there does not refuse the node.
    if (present) {
        std::copy(std::begin(matrix), std::end(matrix), out.begin());
        return true;
    }
    SceneTransform t;
    double values[4];
    if (!numberList(node, "translation", 3, values, present, bad)) return false;
    if (present) std::copy(values, values + 3, t.translation.begin());
    if (!numberList(node, "rotation", 4, values, present, bad)) return false;
    if (present) {
        const double length = std::sqrt(values[0] * values[0] + values[1] * values[1] +
                                        values[2] * values[2] + values[3] * values[3]);
        // A rotation of length 0 has no direction to scale to 1, and the squares of finite but
        // huge values can overflow to infinity. Any other is made a unit one: (0, 0, 0, 2) has
        // length 2 and becomes (0, 0, 0, 1).
        if (!(length > 0) || !std::isfinite(length)) return false;
        for (int i = 0; i < 4; ++i) t.rotation[static_cast<std::size_t>(i)] = values[i] / length;
    }
    if (!numberList(node, "scale", 3, values, present, bad)) return false;
    if (present) std::copy(values, values + 3, t.scale.begin());
    out = matrixOf(t);
    // Finite parts can still overflow when they are multiplied together, so the result is checked
    // as well.
    for (const double v : out)
        if (!std::isfinite(v)) return false;
    return true;
}

std::string stringOr(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Refuses nothing: extras may hold whatever a tool likes, so a value of another type or form just
// leaves its field of the node as it was.
void readExtras(const Json& node, SceneNode& out) {
    const auto extras = node.find("extras");
    if (extras == node.end() || !extras->is_object()) return;
    const auto record = extras->find("record");
    if (record != extras->end() && record->is_number_unsigned()) {
        const auto n = record->get<std::uint64_t>();
        // Records count from 1, so 0 names none. The upper bound matters where size_t is narrower
        // than 64 bits, as the cast would cut the number.
        if (n > 0 && n <= SIZE_MAX) out.extrasRecord = static_cast<std::size_t>(n);
    }
    const auto placement = extras->find("placement");
    PlacementRecord bytes;
    if (placement != extras->end() && placement->is_string() &&
        placementFromHex(placement->get_ref<const std::string&>(), bytes))
        out.extrasPlacement = bytes;
}

}  // namespace

// Clears the result first, then appends nodes as the walk reaches them. A refusal in mid-walk
// leaves those already appended, so the list counts only when this returns true.
bool decodeSceneNodes(const std::string& bytes, const std::string& path, GltfForm form,
                      std::vector<SceneNode>& nodes) {
    nodes.clear();
    std::string_view text = bytes;
    if (form == GltfForm::Binary && !glbJson(bytes, path, text)) return false;
    // Depth is bounded before any of it is built.
    if (nestsTooDeeply(text)) return refuse(path, "nests its JSON too deeply");
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // line tests.
    Json document = Json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) return refuse(path, "is no glTF JSON");

    const auto nodeList = document.find("nodes");
    if (nodeList == document.end()) return true;
    if (!nodeList->is_array()) return refuse(path, "has a node list that is no list");
    const std::size_t count = nodeList->size();
    // Each mesh gets an entry, an empty one if it has no name, so that a node's mesh number
    // indexes this list directly.
    std::vector<std::string> meshNames;
    const auto meshList = document.find("meshes");
    if (meshList != document.end() && meshList->is_array())
        for (const Json& mesh : *meshList)
            meshNames.push_back(mesh.is_object() ? stringOr(mesh, "name") : std::string());

    // The roots: the default scene's, else the first scene's, else every node
    // that is no other's child.
    std::vector<std::size_t> roots;
    const auto scenes = document.find("scenes");
    const Json* scene = nullptr;
    if (scenes != document.end() && scenes->is_array() && !scenes->empty()) {
        // A default scene that is missing, of another type or out of range falls back to scene 0
        // instead of refusing the file.
        std::size_t chosen = 0;
        const auto defaultScene = document.find("scene");
        if (defaultScene != document.end() && defaultScene->is_number_unsigned() &&
            defaultScene->get<std::uint64_t>() < scenes->size())
            chosen = static_cast<std::size_t>(defaultScene->get<std::uint64_t>());
        scene = &(*scenes)[chosen];
    }
    // Compares in 64 bits before the cast, so a huge number cannot be cut down to a valid index.
    // On false, out is not set.
    const auto indexOf = [count](const Json& v, std::size_t& out) {
        if (!v.is_number_unsigned() || v.get<std::uint64_t>() >= count) return false;
        out = static_cast<std::size_t>(v.get<std::uint64_t>());
        return true;
    };
    // A chosen scene without a node list leaves the roots empty, and the file then reads as no
    // nodes. The search for parentless nodes is only for a file without a scene.
    if (scene && scene->is_object() && scene->contains("nodes")) {
        const Json& list = (*scene)["nodes"];
        if (!list.is_array()) return refuse(path, "has a scene whose node list is no list");
        for (const Json& v : list) {
            std::size_t index;
            if (!indexOf(v, index)) return refuse(path, "names a node it does not have");
            roots.push_back(index);
        }
    } else if (!scene) {
        // Malformed children are passed over here; the walk refuses them if it gets there. Nodes
        // that form a closed cycle are all children, so none of them becomes a root: 0 and 1
        // naming each other give no nodes.
        std::vector<char> isChild(count, 0);
        for (const Json& node : *nodeList) {
            if (!node.is_object() || !node.contains("children")) continue;
            const Json& children = node["children"];
            if (!children.is_array()) continue;
            for (const Json& v : children) {
                std::size_t index;
                if (indexOf(v, index)) isChild[index] = 1;
            }
        }
        for (std::size_t i = 0; i < count; ++i)
            if (!isChild[i]) roots.push_back(i);
    }

    // Depth first, each node at most once (a file may name a node twice or
    // in a cycle), with its transform in the scene.
    std::vector<char> visited(count, 0);
    struct Pending {
        std::size_t index;
        SceneMatrix parent;
    };
    constexpr SceneMatrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<Pending> stack;
    // Pushed last to first, so that the first root is popped first and the nodes come out in the
    // file's order.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({*it, kIdentity});
    while (!stack.empty()) {
        // A copy, because the pop destroys the entry.
        const Pending at = stack.back();
        stack.pop_back();
        // Marked when popped, not when pushed: a node named twice may wait on the stack twice, and
        // the first to be popped decides its parent.
        if (visited[at.index]) continue;
        visited[at.index] = 1;
        const Json& node = (*nodeList)[at.index];
        if (!node.is_object()) return refuse(path, "has a node that is no object");
        SceneMatrix local;
        if (!localTransform(node, local))
            return refuse(path, "has a node whose transform is no list of finite numbers");
        SceneNode& out = nodes.emplace_back();
        out.name = stringOr(node, "name");
        out.world = multiply(at.parent, local);
        const auto mesh = node.find("mesh");
        if (mesh != node.end()) {
            if (!mesh->is_number_unsigned() || mesh->get<std::uint64_t>() >= meshNames.size())
                return refuse(path, "names a mesh it does not have");
            out.mesh = meshNames[static_cast<std::size_t>(mesh->get<std::uint64_t>())];
        }
        readExtras(node, out);
        const auto children = node.find("children");
        if (children != node.end()) {
            if (!children->is_array()) return refuse(path, "has a node whose children are no list");
            for (auto c = children->rbegin(); c != children->rend(); ++c) {
                std::size_t index;
                if (!indexOf(*c, index)) return refuse(path, "names a node it does not have");
                stack.push_back({index, out.world});
            }
        }
    }
    return true;
}

bool readSceneNodes(const std::string& path, std::vector<SceneNode>& nodes) {
    const GltfForm form = gltfFormOf(path);
    const platform::FileHandle stream = platform::openForReading(path);
    if (!stream) {
        reportSystemError("Cant read file", path);
        return false;
    }
    // A .glb's JSON is its first chunk: only the header and that chunk are
    // read, never the binary data behind it.
    std::string bytes;
    // Appends up to count bytes and shrinks the text to what came. A short read is no error here;
    // the decoding finds the text too short and says so.
    const auto readSome = [&](std::size_t count) {
        const std::size_t at = bytes.size();
        bytes.resize(at + count);
        const std::size_t got = std::fread(bytes.data() + at, 1, count, stream.get());
        bytes.resize(at + got);
        if (std::ferror(stream.get())) {
            reportSystemError("Error while read", path);
            return false;
        }
        return true;
    };
    if (form == GltfForm::Binary) {
        if (!readSome(20)) return false;
        if (bytes.size() == 20) {
            std::uint32_t length;
            std::memcpy(&length, bytes.data() + 12, 4);
            // Tested before the text is grown, so a damaged length cannot ask for up to 4 GB.
            if (length > kLargestJson) return refuse(path, "has a JSON chunk too large to read");
            if (!readSome(length)) return false;
        }
    } else {
        const std::int64_t size = platform::remainingBytes(stream.get());
        if (size > static_cast<std::int64_t>(kLargestJson))
            return refuse(path, "is too large a glTF file to read");
        char block[65536];
        for (;;) {
            const std::size_t got = std::fread(block, 1, sizeof block, stream.get());
            bytes.append(block, got);
            // The size asked for above may be unknown or outdated, so the limit is held here too;
            // the text passes it by one block at most.
            if (bytes.size() > kLargestJson)
                return refuse(path, "is too large a glTF file to read");
            if (got < sizeof block) break;
        }
        if (std::ferror(stream.get())) {
            reportSystemError("Error while read", path);
            return false;
        }
    }
    return decodeSceneNodes(bytes, path, form, nodes);
}

}  // namespace zo
