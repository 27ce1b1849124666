// A track as one glTF scene: the model export's groups, materials and
// attributes for every distinct model once, and one node per placement.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "gltf/document.h"
#include "gltf/export.h"
#include "gltf/files.h"
#include "gltf/glb.h"
#include "track_nodes.h"
#include "zo/ascii.h"
#include "zo/gltf_scene.h"
#include "zo/placement_dump.h"
#include "zo/safe_file.h"
#include "zo/text.h"

namespace zo {

using namespace gltfparts;

namespace {

constexpr const char* kGenerator = "zoscene";

// The marker of a model without a file: a dart of 3 units with its point
// along the model's +z, the direction a placement points, in the game's axes
// (y down); as triangles, each seen from outside in this order.
constexpr float kMarkerPoints[6][3] = {
    {0, -0.5f, 2},      // the point
    {-1, -0.5f, -1},    // left
    {1, -0.5f, -1},     // right
    {0, -1.5f, -1},     // top
    {0, 0.5f, -1},      // bottom
    {0, -0.5f, -0.5f},  // inside
};
constexpr int kMarkerTriangles[6][3] = {{0, 1, 3}, {0, 3, 2}, {0, 2, 4},
                                        {0, 4, 1}, {1, 4, 2}, {1, 2, 3}};

struct SceneMaterials {
    std::vector<std::pair<MaterialKey, int>> byKey;  // the models' materials, shared

    int of(tinygltf::Model& model, const MaterialKey& key,
           const std::map<int, int>& textureOfSheet) {
        for (const auto& [known, index] : byKey)
            if (known == key) return index;
        const int index = addMaterial(model, key, textureOfSheet);
        byKey.emplace_back(key, index);
        return index;
    }
};

int addSolidMaterial(tinygltf::Model& model, const char* name, const std::vector<double>& rgba) {
    tinygltf::Material material;
    material.name = name;
    material.doubleSided = true;
    material.pbrMetallicRoughness.baseColorFactor = rgba;
    material.pbrMetallicRoughness.metallicFactor = 0;
    material.pbrMetallicRoughness.roughnessFactor = 1;
    model.materials.push_back(material);
    return static_cast<int>(model.materials.size() - 1);
}

// The buffer's bytes as they are planned, each piece at a 4-byte boundary:
// its small pieces (points) held, a picture by its bytes, a model's
// primitive by its group, whose attributes are written only when the file
// is, so that the buffer is never held whole.
class ScenePlan {
public:
    // Places `size` bytes at the next 4-byte boundary (kept as they are:
    // they outlive the plan) and returns their offset.
    std::size_t add(const void* bytes, std::size_t size) {
        Piece piece;
        piece.bytes = static_cast<const unsigned char*>(bytes);
        piece.size = size;
        return place(std::move(piece));
    }
    // The same for bytes that go with the plan.
    std::size_t addCopy(const void* bytes, std::size_t size) {
        Piece piece;
        const auto* from = static_cast<const unsigned char*>(bytes);
        piece.held.assign(from, from + size);
        piece.size = size;
        return place(std::move(piece));
    }
    // The primitive of `groups[model][group]`, laid out in `layout` (which
    // started at size()); its regions end where the layout does.
    void addPrimitive(std::size_t model, std::size_t group, const BufferLayout& layout) {
        Piece piece;
        piece.model = model;
        piece.group = group;
        pieces_.push_back(std::move(piece));
        size_ = layout.size();
    }
    // The buffer's length so far, at a 4-byte boundary.
    std::size_t size() const { return padded4(size_); }

    // Writes the buffer's bytes: each model's vertices worked out again for
    // its primitives.
    void write(const TrackModels& models, const std::vector<std::vector<Group>>& groups,
               BufferWriter& out) const {
        std::optional<WrittenVertices> written;
        std::size_t writtenModel = SIZE_MAX;
        for (const Piece& piece : pieces_) {
            if (piece.model == SIZE_MAX) {
                out.align();
                out.put(piece.held.empty() ? piece.bytes : piece.held.data(), piece.size);
                continue;
            }
            if (piece.model != writtenModel) {
                written = writtenVertices(*models.models[piece.model].mesh);
                writtenModel = piece.model;
            }
            writePrimitive(*written, groups[piece.model][piece.group], out);
        }
        out.align();
        out.flush();
    }

private:
    struct Piece {
        const unsigned char* bytes = nullptr;
        std::vector<unsigned char> held;
        std::size_t size = 0;
        std::size_t model = SIZE_MAX;  // a primitive's model; SIZE_MAX for bytes
        std::size_t group = 0;
    };

    std::size_t place(Piece piece) {
        const std::size_t at = padded4(size_);
        size_ = at + piece.size;
        pieces_.push_back(std::move(piece));
        return at;
    }

    std::size_t size_ = 0;
    std::vector<Piece> pieces_;
};

// An accessor of `count` float vectors of `type` in a view of its own.
int addFloats(tinygltf::Model& model, ScenePlan& data, const float* values, std::size_t count,
              int type, std::size_t width, bool bounds) {
    const std::size_t at = data.addCopy(values, count * width * sizeof(float));
    tinygltf::Accessor accessor;
    accessor.bufferView =
        addView(model, at, count * width * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
    accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    accessor.type = type;
    accessor.count = count;
    if (bounds) {
        accessor.minValues.assign(width, INFINITY);
        accessor.maxValues.assign(width, -INFINITY);
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t a = 0; a < width; ++a) {
                const double v = values[i * width + a];
                accessor.minValues[a] = std::min(accessor.minValues[a], v);
                accessor.maxValues[a] = std::max(accessor.maxValues[a], v);
            }
        }
    }
    model.accessors.push_back(accessor);
    return static_cast<int>(model.accessors.size() - 1);
}

// The marker's primitive, its points turned into glTF's axes.
tinygltf::Primitive markerPrimitive(tinygltf::Model& model, ScenePlan& data, int material) {
    std::vector<float> positions, normals;
    for (const auto& triangle : kMarkerTriangles) {
        Point p[3];
        for (int k = 0; k < 3; ++k) {
            const auto& q = kMarkerPoints[triangle[k]];
            p[k] = turned(Point{q[0], q[1], q[2]});
        }
        const double e1[3] = {p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
        const double e2[3] = {p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
        double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                       e1[0] * e2[1] - e1[1] * e2[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (double& x : n) x /= length;
        for (const Point& corner : p) {
            positions.insert(positions.end(), {corner.x, corner.y, corner.z});
            normals.insert(normals.end(), {static_cast<float>(n[0]), static_cast<float>(n[1]),
                                           static_cast<float>(n[2])});
        }
    }
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.material = material;
    const std::size_t count = positions.size() / 3;
    primitive.attributes["POSITION"] =
        addFloats(model, data, positions.data(), count, TINYGLTF_TYPE_VEC3, 3, true);
    primitive.attributes["NORMAL"] =
        addFloats(model, data, normals.data(), count, TINYGLTF_TYPE_VEC3, 3, false);
    return primitive;
}

// A mesh of one primitive of points in glTF's axes; its index, or -1 for
// no points (a mesh needs a primitive, and a primitive points).
int addPointsMesh(tinygltf::Model& model, ScenePlan& data, const char* name,
                  const std::vector<float>& points, int mode, int material) {
    if (points.empty()) return -1;
    tinygltf::Primitive primitive;
    primitive.mode = mode;
    primitive.material = material;
    primitive.attributes["POSITION"] =
        addFloats(model, data, points.data(), points.size() / 3, TINYGLTF_TYPE_VEC3, 3, true);
    tinygltf::Mesh mesh;
    mesh.name = name;
    mesh.primitives.push_back(std::move(primitive));
    model.meshes.push_back(std::move(mesh));
    return static_cast<int>(model.meshes.size() - 1);
}

void putTurned(std::vector<float>& out, const Vec3& p) {
    const Vec3 t = turned(p);
    out.insert(out.end(), {t.x, t.y, t.z});
}

// A placement's node is written as text straight into a staging area, each
// number by the JSON library's own formatting of a double (the function its
// writer calls for one), so that every byte is the library's, without its
// writer's work for every value.

// The most one node takes: its name (at most 24 bytes, each as %XX, each
// character perhaps escaped, and its number), ten numbers, the record's hex
// and the member names, with room to spare.
constexpr std::size_t kNodeRoom = 2048;
// The staging area's text handed on at a time.
constexpr std::size_t kStage = 64 * 1024;

char* putText(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char* putInteger(char* out, std::size_t value) { return std::to_chars(out, out + 24, value).ptr; }

// A zero written as 0 whatever its sign.
char* putNumber(char* out, double value) {
    if (value == 0) value = 0.0;
    if (!std::isfinite(value)) return putText(out, "null");
    return nlohmann::detail::to_chars(out, out + 64, value);
}

template <std::size_t N>
char* putNumbers(char* out, const std::array<double, N>& values) {
    *out++ = '[';
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) *out++ = ',';
        out = putNumber(out, values[i]);
    }
    *out++ = ']';
    return out;
}

// A string as JSON writes it: printable ASCII as it is but for the quote and
// the backslash; a name with any other byte goes through the library.
char* putString(char* out, const std::string& text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
    if (!plain) return putText(out, nlohmann::ordered_json(text).dump());
    *out++ = '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') *out++ = '\\';
        *out++ = c;
    }
    *out++ = '"';
    return out;
}

// The text a model's nodes share, made again when a record of it spells its
// name in other bytes: the node's start up to its name's number (the name
// as placementNodeName gives it, the number at its end), and its mesh.
struct ModelText {
    char name[sizeof(PlacementRecord::name)] = {};
    bool known = false;
    std::string head;  // {"name":"<model> #
    std::string mesh;  // ,"mesh":<index>, or nothing
};

// The shared text of `record`'s model into `text` (`mesh` its mesh, -1:
// none), found from the name of record `index` (from 0); false, and `text`
// unknown, for a name that does not end in its number.
bool learnModelText(ModelText& text, const PlacementRecord& record, std::size_t index, int mesh) {
    std::memcpy(text.name, record.name, sizeof text.name);
    char name[kNodeRoom];
    const std::string_view whole(
        name,
        static_cast<std::size_t>(putString(name, placementNodeName(record, index + 1)) - name));
    char digits[24];
    const std::string_view number(digits,
                                  static_cast<std::size_t>(putInteger(digits, index + 1) - digits));
    text.known = whole.size() > number.size() + 1 && whole.back() == '"' &&
                 whole.substr(whole.size() - number.size() - 1, number.size()) == number;
    if (!text.known) return false;
    text.head = "{\"name\":";
    text.head += whole.substr(0, whole.size() - number.size() - 1);
    text.mesh.clear();
    if (mesh >= 0) {
        text.mesh = ",\"mesh\":";
        text.mesh.append(digits, putInteger(digits, static_cast<std::size_t>(mesh)));
    }
    return true;
}

// The node of record `index` (from 0), its mesh `mesh` (-1: none), its
// transform `t`, written at `out` (kNodeRoom bytes): glTF's defaults left
// out, a zero written as 0 whatever its sign. `text` holds what the nodes of
// the record's model share.
char* putPlacementNode(char* out, const PlacementRecord& record, std::size_t index, int mesh,
                       const SceneTransform& t, ModelText& text) {
    if ((text.known && std::memcmp(text.name, record.name, sizeof text.name) == 0) ||
        learnModelText(text, record, index, mesh)) {
        out = putText(out, text.head);
        out = putInteger(out, index + 1);
        *out++ = '"';
        out = putText(out, text.mesh);
    } else {
        out = putText(out, "{\"name\":");
        out = putString(out, placementNodeName(record, index + 1));
        if (mesh >= 0) {
            out = putText(out, ",\"mesh\":");
            out = putInteger(out, static_cast<std::size_t>(mesh));
        }
    }
    out = putText(out, ",\"translation\":");
    out = putNumbers(out, t.translation);
    if (t.rotation != Quaternion{0, 0, 0, 1}) {
        out = putText(out, ",\"rotation\":");
        out = putNumbers(out, t.rotation);
    }
    if (t.scale != std::array<double, 3>{1, 1, 1}) {
        out = putText(out, ",\"scale\":");
        out = putNumbers(out, t.scale);
    }
    out = putText(out, ",\"extras\":{\"record\":");
    out = putInteger(out, index + 1);
    // Hex digits, which JSON writes as they are.
    out = putText(out, ",\"placement\":\"");
    out = putHexOf(&record, sizeof record, out);
    return putText(out, "\"}}");
}

// The scene's JSON: the document's members as the writer makes them, then
// the nodes and the one scene. Every value is the JSON library's, but the
// placements' nodes are written one at a time, so that no tree of thousands
// of them is ever built. Each piece of text goes to `sink`.
class SceneText {
public:
    SceneText(const nlohmann::json& document, const Track& track,
              const std::vector<int>& meshOfModel,
              const std::vector<std::pair<std::string, int>>& viewNodes)
        : document_(document), track_(track), meshOfModel_(meshOfModel), viewNodes_(viewNodes) {}

    template <class Sink>
    void write(Sink&& sink) const {
        std::string piece = "{";
        for (const auto& [key, value] : document_.items()) {
            if (piece.size() > 1) piece += ',';
            member(piece, key);
            piece += value.dump();
        }
        piece += ',';
        member(piece, "nodes");
        piece += '[';
        sink(std::string_view(piece));
        piece.clear();
        std::vector<char> stage(kStage + kNodeRoom);
        char* const begin = stage.data();
        char* out = begin;
        const auto handOn = [&] {
            if (out - begin < static_cast<std::ptrdiff_t>(kStage)) return;
            sink(std::string_view(begin, static_cast<std::size_t>(out - begin)));
            out = begin;
        };
        // The transforms a block of records at a time, which takes less
        // time a record than one by one.
        constexpr std::size_t kBlock = 256;
        std::vector<SceneTransform> transforms(kBlock);
        std::vector<ModelText> modelTexts(track_.models->models.size());
        for (std::size_t first = 0; first < track_.recordCount; first += kBlock) {
            const std::size_t count = std::min(kBlock, track_.recordCount - first);
            sceneTransformsOf(track_.records + first, count, transforms.data());
            for (std::size_t j = 0; j < count; ++j) {
                const std::size_t i = first + j;
                if (i > 0) *out++ = ',';
                const std::uint32_t model = track_.models->modelOfRecord[i];
                out = putPlacementNode(out, track_.records[i], i, meshOfModel_[model],
                                       transforms[j], modelTexts[model]);
                handOn();
            }
        }
        sink(std::string_view(begin, static_cast<std::size_t>(out - begin)));
        out = begin;
        for (std::size_t v = 0; v < viewNodes_.size(); ++v) {
            if (track_.recordCount + v > 0) piece += ',';
            nlohmann::ordered_json node;
            node["name"] = viewNodes_[v].first;
            if (viewNodes_[v].second >= 0) node["mesh"] = viewNodes_[v].second;
            piece += node.dump();
        }
        piece += "],";
        member(piece, "scene");
        piece += nlohmann::json(0).dump() + ',';
        member(piece, "scenes");
        piece += "[{";
        member(piece, "nodes");
        piece += '[';
        sink(std::string_view(piece));
        const std::size_t total = track_.recordCount + viewNodes_.size();
        for (std::size_t i = 0; i < total; ++i) {
            if (i > 0) *out++ = ',';
            out = putInteger(out, i);
            handOn();
        }
        out = putText(out, "]}]}");
        sink(std::string_view(begin, static_cast<std::size_t>(out - begin)));
    }

    std::size_t size() const {
        std::size_t total = 0;
        write([&total](std::string_view piece) { total += piece.size(); });
        return total;
    }

private:
    static void member(std::string& piece, const std::string& key) {
        piece += nlohmann::json(key).dump();
        piece += ':';
    }

    const nlohmann::json& document_;
    const Track& track_;
    const std::vector<int>& meshOfModel_;
    const std::vector<std::pair<std::string, int>>& viewNodes_;
};

}  // namespace

std::vector<int> sceneSheetsUsed(const TrackModels& models) {
    std::vector<int> sheets;
    for (const TrackModels::Model& model : models.models) {
        if (!model.mesh) continue;
        const std::vector<int> used = gltfSheetsUsed(*model.mesh);
        sheets.insert(sheets.end(), used.begin(), used.end());
    }
    std::sort(sheets.begin(), sheets.end());
    sheets.erase(std::unique(sheets.begin(), sheets.end()), sheets.end());
    return sheets;
}

bool saveTrackScene(const Track& track, const std::vector<GltfSheetImage>& images,
                    const std::string& path) {
    const GltfForm form = gltfFormOf(path);
    const TrackModels& models = *track.models;
    for (const TrackModels::Model& model : models.models)
        if (model.mesh && !checkPolygons(*model.mesh, model.path)) return false;
    if (!trackNodesAreFinite(track)) return false;

    // Every model's groups first.
    std::vector<std::vector<Group>> groups(models.models.size());
    for (std::size_t m = 0; m < models.models.size(); ++m) {
        const InstanceMesh* mesh = models.models[m].mesh.get();
        if (!mesh) continue;
        BigVector<PolygonRecord> records(mesh->polygonCount);
        groups[m] = groupPolygons(*mesh, records);
    }

    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = kGenerator;
    ScenePlan data;
    std::vector<const GltfSheetImage*> embedded;
    BufferLayout imageLayout;
    const std::map<int, int> textureOfSheet =
        addSheetImages(model, form, images, imageLayout, embedded);
    for (const GltfSheetImage* image : embedded) data.add(image->png.data(), image->png.size());

    // One mesh per model, and one marker mesh that every name without a file
    // shares: a million such names cost one mesh, not a million.
    SceneMaterials materials;
    std::vector<int> meshOfModel(models.models.size(), -1);
    int markerMesh = -1;
    BigVector<std::uint16_t> gameVertexOf;
    QuadRuns quads;
    for (std::size_t m = 0; m < models.models.size(); ++m) {
        const TrackModels::Model& source = models.models[m];
        // The start position is no missing model: its own mesh, the marker's
        // dart in green.
        if (!source.mesh && equalIgnoringCase(source.name, kStartModel)) {
            const int material = addSolidMaterial(model, "start", {0.0, 0.8, 0.2, 1.0});
            tinygltf::Mesh start;
            start.name = sceneTextOf(source.name);
            start.primitives.push_back(markerPrimitive(model, data, material));
            model.meshes.push_back(std::move(start));
            meshOfModel[m] = static_cast<int>(model.meshes.size() - 1);
            continue;
        }
        if (!source.mesh) {
            if (markerMesh < 0) {
                const int material = addSolidMaterial(model, "marker", {1.0, 0.0, 1.0, 1.0});
                tinygltf::Mesh marker;
                marker.name = kMarkerMeshName;
                marker.primitives.push_back(markerPrimitive(model, data, material));
                model.meshes.push_back(std::move(marker));
                markerMesh = static_cast<int>(model.meshes.size() - 1);
            }
            meshOfModel[m] = markerMesh;
            continue;
        }
        tinygltf::Mesh mesh;
        mesh.name = sceneTextOf(source.name);
        const WrittenVertices written = writtenVertices(*source.mesh);
        for (std::size_t g = 0; g < groups[m].size(); ++g) {
            const Group& group = groups[m][g];
            if (group.key.kind == Kind::Invisible) continue;
            const int material = materials.of(model, group.key, textureOfSheet);
            gameVertexOf.clear();
            BufferLayout layout(data.size());
            noteQuadRuns(quads, model.meshes.size(), mesh.primitives.size(), group);
            mesh.primitives.push_back(
                addPrimitive(model, written, group, material, layout, gameVertexOf));
            data.addPrimitive(m, g, layout);
        }
        if (mesh.primitives.empty()) continue;  // nothing of the model is visible
        model.meshes.push_back(std::move(mesh));
        meshOfModel[m] = static_cast<int>(model.meshes.size() - 1);
    }

    // The view nodes' meshes; the nodes themselves are written with the
    // placements'.
    std::vector<std::pair<std::string, int>> viewNodes;
    if (track.posNodes) {
        std::vector<float> points;
        points.reserve(track.posNodeCount * 3);
        for (std::size_t i = 0; i < track.posNodeCount; ++i)
            putTurned(points, track.posNodes[i].position);
        const int material = addSolidMaterial(model, kPosNodesName, {1.0, 0.85, 0.0, 1.0});
        viewNodes.emplace_back(kPosNodesName, addPointsMesh(model, data, kPosNodesName, points,
                                                            TINYGLTF_MODE_POINTS, material));
    }
    if (track.aiNodes) {
        std::vector<float> points;
        points.reserve(track.aiNodeCount * 6);
        for (std::size_t i = 0; i < track.aiNodeCount; ++i) {
            putTurned(points, track.aiNodes[i].firstPoint);
            putTurned(points, track.aiNodes[i].secondPoint);
        }
        const int material = addSolidMaterial(model, kAiNodesName, {0.0, 0.8, 1.0, 1.0});
        viewNodes.emplace_back(kAiNodesName, addPointsMesh(model, data, kAiNodesName, points,
                                                           TINYGLTF_MODE_LINE, material));
    }

    // The document as the writer makes it, without the buffer's bytes,
    // which go into the .glb's binary chunk or the .bin beside a .gltf.
    const std::string binName = stemOf(path) + ".bin";
    nlohmann::json document = gltfDocumentOf(model, form == GltfForm::Binary);
    putQuadRuns(document, quads);
    document.erase("buffers");
    if (data.size() != 0) {
        nlohmann::json described = {{"byteLength", data.size()}};
        if (form == GltfForm::Text) described["uri"] = uriOf(binName);
        document["buffers"] = nlohmann::json::array({described});
    }
    const SceneText text(document, track, meshOfModel, viewNodes);

    SafeFileGroup group;
    SafeFile* file = group.open(path);
    if (!file) return false;
    const auto write = [file](std::string_view piece) { file->write(piece.data(), piece.size()); };
    const auto writeBuffer = [&] {
        BufferWriter out(
            [file](const unsigned char* bytes, std::size_t size) { file->write(bytes, size); });
        data.write(models, groups, out);
    };
    if (form == GltfForm::Binary) {
        const auto tooLarge = [&path] {
            reportMessage("Error: The scene of '%s' is too large for a .glb file.\n", path.c_str());
            return false;
        };
        if (!file->canRewrite()) {
            // A device or a pipe takes the bytes in order: the JSON's length
            // is counted first, by writing it twice.
            const std::optional<GlbFrame> frame = glbFrame(text.size(), data.size());
            if (!frame) return tooLarge();
            write(frame->head);
            text.write(write);
            write(frame->between);
            writeBuffer();
            return group.commit();
        }
        // The JSON written once, its length counted on the way; the header
        // before it, of that length, is filled in after.
        std::optional<GlbFrame> frame = glbFrame(0, data.size());
        if (!frame) return tooLarge();
        write(frame->head);
        std::size_t jsonSize = 0;
        text.write([&](std::string_view piece) {
            jsonSize += piece.size();
            write(piece);
        });
        frame = glbFrame(jsonSize, data.size());
        if (!frame) return tooLarge();
        write(frame->between);
        writeBuffer();
        file->rewriteAt(0, frame->head.data(), frame->head.size());
        return group.commit();
    }
    text.write(write);
    write("\n");
    const BufferBytes bytes{data.size(),
                            [&](BufferWriter& out) { data.write(models, groups, out); }};
    return writeBesideGltf(group, path, images, bytes) && group.commit();
}

}  // namespace zo
