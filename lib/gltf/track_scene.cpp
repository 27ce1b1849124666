// A track as one glTF scene: the model export's groups, materials and
// attributes for every distinct model once, and one node per placement.
#include <algorithm>
#include <cmath>

#include "gltf/export.h"
#include "gltf/files.h"
#include "zo/gltf_scene.h"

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

// Where the scene's buffer is planned and written: each region added to the
// layout is written at once.
struct SceneBuffer {
    BufferLayout layout;
    BufferWriter out;
};

// An accessor of `count` float vectors of `type` in a view of its own.
int addFloats(tinygltf::Model& model, SceneBuffer& data, const float* values, std::size_t count,
              int type, std::size_t width, bool bounds) {
    const std::size_t at = data.layout.add(count * width * sizeof(float));
    data.out.align();
    data.out.put(values, count * width * sizeof(float));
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
tinygltf::Primitive markerPrimitive(tinygltf::Model& model, SceneBuffer& data, int material) {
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

// A node holding one primitive of points in glTF's axes.
void addPointsNode(tinygltf::Model& model, SceneBuffer& data, const char* name,
                   const std::vector<float>& points, int mode, int material,
                   tinygltf::Scene& scene) {
    tinygltf::Node node;
    node.name = name;
    if (!points.empty()) {
        tinygltf::Primitive primitive;
        primitive.mode = mode;
        primitive.material = material;
        primitive.attributes["POSITION"] =
            addFloats(model, data, points.data(), points.size() / 3, TINYGLTF_TYPE_VEC3, 3, true);
        tinygltf::Mesh mesh;
        mesh.name = name;
        mesh.primitives.push_back(std::move(primitive));
        model.meshes.push_back(std::move(mesh));
        node.mesh = static_cast<int>(model.meshes.size() - 1);
    }
    model.nodes.push_back(std::move(node));
    scene.nodes.push_back(static_cast<int>(model.nodes.size() - 1));
}

void putTurned(std::vector<float>& out, const Vec3& p) {
    const Point t = turned({p.x, p.y, p.z});
    out.insert(out.end(), {t.x, t.y, t.z});
}

// A node's transform; glTF's defaults left out.
void setTransform(tinygltf::Node& node, const SceneTransform& t) {
    node.translation.assign(t.translation.begin(), t.translation.end());
    if (t.rotation != std::array<double, 4>{0, 0, 0, 1})
        node.rotation.assign(t.rotation.begin(), t.rotation.end());
    if (t.scale != std::array<double, 3>{1, 1, 1})
        node.scale.assign(t.scale.begin(), t.scale.end());
}

bool finite(const Vec3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool refuseNode(std::size_t index, const std::string& path) {
    reportMessage("Error: Node %zu of '%s' has a point that is not finite.\n", index + 1,
                  path.c_str());
    return false;
}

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

    // The buffer, a model's attributes written as soon as they are planned.
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = kGenerator;
    std::vector<unsigned char> bytes;
    SceneBuffer data{{}, BufferWriter([&bytes](const unsigned char* b, std::size_t n) {
                         bytes.insert(bytes.end(), b, b + n);
                     })};
    std::vector<const GltfSheetImage*> embedded;
    const std::map<int, int> textureOfSheet =
        addSheetImages(model, form, parts.images, data.layout, embedded);
    for (const GltfSheetImage* image : embedded) {
        data.out.align();
        data.out.put(image->png.data(), image->png.size());
    }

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
            BigVector<PolygonRecord> records(source.mesh->polygonCount);
            const std::vector<Group> groups = groupPolygons(*source.mesh, records);
            const WrittenVertices written = writtenVertices(*source.mesh);
            for (const Group& group : groups) {
                if (group.key.kind == Kind::Invisible) continue;
                const int material = materials.of(model, group.key, textureOfSheet);
                gameVertexOf.clear();
                mesh.primitives.push_back(
                    addPrimitive(model, written, group, material, data.layout, gameVertexOf));
                writePrimitive(written, group, data.out);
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

    tinygltf::Scene scene;
    model.nodes.reserve(parts.recordCount + 2);
    scene.nodes.reserve(parts.recordCount + 2);
    for (std::size_t i = 0; i < parts.recordCount; ++i) {
        const PlacementRecord& record = parts.records[i];
        tinygltf::Node node;
        node.name = placementNodeName(record, i + 1);
        node.mesh = meshOfModel[models.modelOfRecord[i]];
        setTransform(node, sceneTransformOf(record));
        tinygltf::Value::Object extras;
        extras["record"] =
            tinygltf::Value(static_cast<int>(std::min<std::size_t>(i + 1, INT32_MAX)));
        extras["placement"] = tinygltf::Value(placementHex(record));
        node.extras = tinygltf::Value(std::move(extras));
        model.nodes.push_back(std::move(node));
        scene.nodes.push_back(static_cast<int>(model.nodes.size() - 1));
    }
    if (parts.posNodes) {
        std::vector<float> points;
        points.reserve(parts.posNodeCount * 3);
        for (std::size_t i = 0; i < parts.posNodeCount; ++i)
            putTurned(points, parts.posNodes[i].position);
        const int material = addSolidMaterial(model, kPosNodesName, {1.0, 0.85, 0.0, 1.0});
        addPointsNode(model, data, kPosNodesName, points, TINYGLTF_MODE_POINTS, material, scene);
    }
    if (parts.aiNodes) {
        std::vector<float> points;
        points.reserve(parts.aiNodeCount * 6);
        for (std::size_t i = 0; i < parts.aiNodeCount; ++i) {
            putTurned(points, parts.aiNodes[i].firstPoint);
            putTurned(points, parts.aiNodes[i].secondPoint);
        }
        const int material = addSolidMaterial(model, kAiNodesName, {0.0, 0.8, 1.0, 1.0});
        addPointsNode(model, data, kAiNodesName, points, TINYGLTF_MODE_LINE, material, scene);
    }
    model.scenes.push_back(std::move(scene));
    model.defaultScene = 0;
    data.out.align();
    data.out.flush();
    if (!bytes.empty()) model.buffers.emplace_back();
    return saveModelFiles(
        model, form, path, parts.images,
        {bytes.size(), [&bytes](BufferWriter& out) { out.put(bytes.data(), bytes.size()); }});
}

}  // namespace zo
