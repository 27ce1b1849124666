// A track as one glTF scene: the model export's groups, materials and
// attributes for every distinct model once, and one node per placement.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>

#include "gltf/export.h"
#include "gltf/files.h"
#include "zo/gltf_scene.h"
#include "zo/safe_file.h"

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

// Appends `size` bytes at a 4-byte boundary and returns their offset.
std::size_t append(std::vector<unsigned char>& buffer, const void* data, std::size_t size) {
    buffer.resize(padded4(buffer.size()));
    const std::size_t at = buffer.size();
    buffer.resize(at + size);
    if (size != 0) std::memcpy(buffer.data() + at, data, size);
    return at;
}

// A writer of the export's regions onto the end of `buffer`.
BufferWriter writerOnto(std::vector<unsigned char>& buffer) {
    return BufferWriter(
        [&buffer](const unsigned char* bytes, std::size_t size) {
            buffer.insert(buffer.end(), bytes, bytes + size);
        },
        buffer.size());
}

// An accessor of `count` float vectors of `type` in a view of its own.
int addFloats(tinygltf::Model& model, std::vector<unsigned char>& data, const float* values,
              std::size_t count, int type, std::size_t width, bool bounds) {
    const std::size_t at = append(data, values, count * width * sizeof(float));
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
tinygltf::Primitive markerPrimitive(tinygltf::Model& model, std::vector<unsigned char>& data,
                                    int material) {
    std::vector<float> positions, normals;
    for (const auto& triangle : kMarkerTriangles) {
        Point p[3];
        for (int k = 0; k < 3; ++k) {
            const auto& q = kMarkerPoints[triangle[k]];
            p[k] = turned({q[0], q[1], q[2]});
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
int addPointsMesh(tinygltf::Model& model, std::vector<unsigned char>& data, const char* name,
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
    const Point t = turned({p.x, p.y, p.z});
    out.insert(out.end(), {t.x, t.y, t.z});
}

// JSON text: a string with the characters JSON reserves escaped (scene text
// is printable ASCII already), and a number as the shortest text that reads
// back as it.
void putString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

void putNumber(std::string& out, double value) {
    if (value == 0) value = 0;  // no "-0"
    // The JSON library's own shortest form, as the rest of the file has it
    // (the browser edition's C++ library has no shortest std::to_chars).
    char buffer[64];
    out.append(buffer, nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value));
}

template <std::size_t N>
void putNumbers(std::string& out, const char* key, const std::array<double, N>& values) {
    out += ",\"";
    out += key;
    out += "\":[";
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) out += ',';
        putNumber(out, values[i]);
    }
    out += ']';
}

// The node of record `index` (from 0), its mesh `mesh` (-1: none), as JSON:
// glTF's defaults left out.
void putPlacementNode(std::string& out, const PlacementRecord& record, std::size_t index,
                      int mesh) {
    out += "{\"name\":";
    putString(out, placementNodeName(record, index + 1));
    if (mesh >= 0) {
        out += ",\"mesh\":";
        out += std::to_string(mesh);
    }
    const SceneTransform t = sceneTransformOf(record);
    putNumbers(out, "translation", t.translation);
    if (t.rotation != std::array<double, 4>{0, 0, 0, 1}) putNumbers(out, "rotation", t.rotation);
    if (t.scale != std::array<double, 3>{1, 1, 1}) putNumbers(out, "scale", t.scale);
    out += ",\"extras\":{\"record\":";
    out += std::to_string(index + 1);
    out += ",\"placement\":\"";
    out += placementHex(record);
    out += "\"}}";
}

// The scene's nodes and its one scene, after the rest of the JSON: the
// placements' nodes are written one at a time, so that no tree of thousands
// of them is ever built. Each piece goes to `sink`.
class NodesText {
public:
    NodesText(const TrackSceneParts& parts, const std::vector<int>& meshOfModel,
              const std::vector<std::pair<std::string, int>>& viewNodes)
        : parts_(parts), meshOfModel_(meshOfModel), viewNodes_(viewNodes) {}

    template <class Sink>
    void write(Sink&& sink) const {
        std::string piece = ",\"nodes\":[";
        for (std::size_t i = 0; i < parts_.recordCount; ++i) {
            if (i > 0) piece += ',';
            putPlacementNode(piece, parts_.records[i], i,
                             meshOfModel_[parts_.models->modelOfRecord[i]]);
            flush(sink, piece);
        }
        for (std::size_t v = 0; v < viewNodes_.size(); ++v) {
            if (parts_.recordCount + v > 0) piece += ',';
            piece += "{\"name\":";
            putString(piece, viewNodes_[v].first);
            if (viewNodes_[v].second >= 0)
                piece += ",\"mesh\":" + std::to_string(viewNodes_[v].second);
            piece += '}';
        }
        piece += "],\"scene\":0,\"scenes\":[{\"nodes\":[";
        const std::size_t total = parts_.recordCount + viewNodes_.size();
        for (std::size_t i = 0; i < total; ++i) {
            if (i > 0) piece += ',';
            piece += std::to_string(i);
            flush(sink, piece);
        }
        piece += "]}]}";
        sink(piece);
    }

    std::size_t size() const {
        std::size_t total = 0;
        write([&total](const std::string& piece) { total += piece.size(); });
        return total;
    }

private:
    template <class Sink>
    static void flush(Sink& sink, std::string& piece) {
        if (piece.size() < 4096) return;
        sink(piece);
        piece.clear();
    }

    const TrackSceneParts& parts_;
    const std::vector<int>& meshOfModel_;
    const std::vector<std::pair<std::string, int>>& viewNodes_;
};

bool finite(const Vec3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool refuseNode(std::size_t index, const std::string& path) {
    reportMessage("Error: Node %zu of '%s' has a point that is not finite.\n", index + 1,
                  path.c_str());
    return false;
}

void putU32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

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

bool saveTrackScene(const TrackSceneParts& parts, const std::string& path) {
    const GltfForm form = gltfFormOf(path);
    const TrackModels& models = *parts.models;
    for (const TrackModels::Model& model : models.models)
        if (model.mesh && !checkPolygons(*model.mesh, model.path)) return false;
    for (std::size_t i = 0; parts.posNodes && i < parts.posNodeCount; ++i)
        if (!finite(parts.posNodes[i].position)) return refuseNode(i, parts.posNodesPath);
    for (std::size_t i = 0; parts.aiNodes && i < parts.aiNodeCount; ++i)
        if (!finite(parts.aiNodes[i].firstPoint) || !finite(parts.aiNodes[i].secondPoint))
            return refuseNode(i, parts.aiNodesPath);

    // Every model's groups first, so that the buffer is allocated once: the
    // attributes are written straight into it.
    std::vector<std::vector<Group>> groups(models.models.size());
    std::size_t total = 4096 + parts.posNodeCount * 12 + parts.aiNodeCount * 24;
    if (form == GltfForm::Binary)
        for (const GltfSheetImage& image : parts.images) total += padded4(image.png.size());
    for (std::size_t m = 0; m < models.models.size(); ++m) {
        const InstanceMesh* mesh = models.models[m].mesh.get();
        if (!mesh) continue;
        BigVector<PolygonRecord> records(mesh->polygonCount);
        groups[m] = groupPolygons(*mesh, records);
        for (const Group& group : groups[m]) total += attributeBytes(group) + 16;
    }

    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = kGenerator;
    tinygltf::Buffer buffer;
    std::vector<unsigned char>& data = buffer.data;
    data.reserve(total);
    std::vector<const GltfSheetImage*> embedded;
    BufferLayout imageLayout;
    const std::map<int, int> textureOfSheet =
        addSheetImages(model, form, parts.images, imageLayout, embedded);
    for (const GltfSheetImage* image : embedded) append(data, image->png.data(), image->png.size());

    // One mesh per model, and per name without a file a marker mesh of that
    // name, all markers on the same accessors.
    SceneMaterials materials;
    std::vector<int> meshOfModel(models.models.size(), -1);
    std::optional<tinygltf::Primitive> marker;
    BigVector<std::uint16_t> gameVertexOf;
    for (std::size_t m = 0; m < models.models.size(); ++m) {
        const TrackModels::Model& source = models.models[m];
        tinygltf::Mesh mesh;
        mesh.name = sceneTextOf(source.name);
        if (source.mesh) {
            const WrittenVertices written = writtenVertices(*source.mesh);
            for (const Group& group : groups[m]) {
                if (group.key.kind == Kind::Invisible) continue;
                const int material = materials.of(model, group.key, textureOfSheet);
                gameVertexOf.clear();
                BufferLayout layout(data.size());
                mesh.primitives.push_back(
                    addPrimitive(model, written, group, material, layout, gameVertexOf));
                BufferWriter out = writerOnto(data);
                writePrimitive(written, group, out);
                out.flush();
            }
        } else {
            if (!marker) {
                const int material = addSolidMaterial(model, "marker", {1.0, 0.0, 1.0, 1.0});
                marker = markerPrimitive(model, data, material);
            }
            mesh.primitives.push_back(*marker);
        }
        if (mesh.primitives.empty()) continue;  // nothing of the model is visible
        model.meshes.push_back(std::move(mesh));
        meshOfModel[m] = static_cast<int>(model.meshes.size() - 1);
    }

    // The view nodes' meshes; the nodes themselves are written with the
    // placements'.
    std::vector<std::pair<std::string, int>> viewNodes;
    if (parts.posNodes) {
        std::vector<float> points;
        points.reserve(parts.posNodeCount * 3);
        for (std::size_t i = 0; i < parts.posNodeCount; ++i)
            putTurned(points, parts.posNodes[i].position);
        const int material = addSolidMaterial(model, kPosNodesName, {1.0, 0.85, 0.0, 1.0});
        viewNodes.emplace_back(kPosNodesName, addPointsMesh(model, data, kPosNodesName, points,
                                                            TINYGLTF_MODE_POINTS, material));
    }
    if (parts.aiNodes) {
        std::vector<float> points;
        points.reserve(parts.aiNodeCount * 6);
        for (std::size_t i = 0; i < parts.aiNodeCount; ++i) {
            putTurned(points, parts.aiNodes[i].firstPoint);
            putTurned(points, parts.aiNodes[i].secondPoint);
        }
        const int material = addSolidMaterial(model, kAiNodesName, {0.0, 0.8, 1.0, 1.0});
        viewNodes.emplace_back(kAiNodesName, addPointsMesh(model, data, kAiNodesName, points,
                                                           TINYGLTF_MODE_LINE, material));
    }
    data.resize(padded4(data.size()));

    // The rest of the JSON as the writer makes it, without the buffer's
    // bytes, which go into the .glb's binary chunk or the .bin beside a
    // .gltf; then the nodes.
    const std::string binName = stemOf(path) + ".bin";
    std::string head;
    {
        std::ostringstream text;
        writeGltfText(model, text);
        nlohmann::json document = nlohmann::json::parse(std::move(text).str());
        document.erase("buffers");
        if (!data.empty()) {
            nlohmann::json described = {{"byteLength", data.size()}};
            if (form == GltfForm::Text) described["uri"] = uriOf(binName);
            document["buffers"] = nlohmann::json::array({described});
        }
        head = document.dump();
    }
    head.pop_back();  // its closing brace: the nodes follow
    const NodesText nodes(parts, meshOfModel, viewNodes);

    SafeFileGroup group;
    SafeFile* file = group.open(path);
    if (!file) return false;
    const auto write = [file](const std::string& piece) {
        file->write(piece.data(), piece.size());
    };
    if (form == GltfForm::Binary) {
        const std::size_t json = head.size() + nodes.size();
        const std::size_t jsonPadded = padded4(json);
        const std::size_t length = 12 + 8 + jsonPadded + (data.empty() ? 0 : 8 + data.size());
        if (length > UINT32_MAX) {
            reportMessage("Error: The scene of '%s' is too large for a .glb file.\n", path.c_str());
            return false;
        }
        std::string header = "glTF";
        putU32(header, 2);
        putU32(header, static_cast<std::uint32_t>(length));
        putU32(header, static_cast<std::uint32_t>(jsonPadded));
        putU32(header, 0x4E4F534A);  // JSON
        write(header);
        write(head);
        nodes.write(write);
        write(std::string(jsonPadded - json, ' '));
        if (!data.empty()) {
            std::string chunk;
            putU32(chunk, static_cast<std::uint32_t>(data.size()));
            putU32(chunk, 0x004E4942);  // BIN
            write(chunk);
            file->write(data.data(), data.size());
        }
        return group.commit();
    }
    write(head);
    nodes.write(write);
    write("\n");
    const std::string folder = folderPrefix(path);
    if (!data.empty()) {
        SafeFile* bin = group.open(folder + binName);
        if (!bin) return false;
        bin->write(data.data(), data.size());
    }
    for (const GltfSheetImage& image : parts.images) {
        SafeFile* picture = group.open(folder + image.uri);
        if (!picture) return false;
        picture->write(image.png.data(), image.png.size());
    }
    return group.commit();
}

}  // namespace zo
