#include <algorithm>
#include <sstream>

#include "gltf/export.h"
#include "gltf/files.h"

namespace zo {

namespace gltfparts {

bool checkPolygons(const InstanceMesh& mesh, const std::string& meshPath) {
    for (std::size_t i = 0; i < mesh.polygonCount; ++i) {
        const MeshPolygon& p = mesh.polygons[i];
        for (int k = 0; k < p.cornerCount(); ++k) {
            const unsigned index = p.vertexIndex[k];
            if (index >= mesh.vertexCount) {
                reportMessage("Error: Polygon %zu of '%s' uses vertex %u; the model has %u.\n", i,
                              meshPath.c_str(), index, unsigned{mesh.vertexCount});
                return false;
            }
            const MeshVertex& v = mesh.vertices[index];
            if (!finite(positionOf(v)) || !finite(normalOf(v)) || !std::isfinite(p.uv[k].u) ||
                !std::isfinite(p.uv[k].v)) {
                reportMessage(
                    "Error: Polygon %zu of '%s' has a position, normal or texture coordinate "
                    "that is not finite.\n",
                    i, meshPath.c_str());
                return false;
            }
        }
    }
    return true;
}

void buildModel(const InstanceMesh& mesh, GltfForm form, const std::vector<GltfSheetImage>& images,
                tinygltf::Model& model) {
    SideBlock block;
    block.polygons.resize(mesh.polygonCount);
    const std::vector<Group> groups = groupPolygons(mesh, block.polygons);
    gatherVertexRecords(mesh, block);

    model.asset.version = "2.0";
    model.asset.generator = "zoexport";
    tinygltf::Buffer buffer;
    std::vector<unsigned char>& data = buffer.data;
    // The buffer's whole size, so that it is allocated once.
    std::size_t total = 0;
    std::size_t gltfVertices = 0;
    if (form == GltfForm::Binary)
        for (const GltfSheetImage& image : images) total += padded4(image.png.size());
    for (const Group& group : groups) {
        gltfVertices += group.vertices.size();
        total += attributeBytes(group);
    }
    total += sideBlockSize(groups.size(), block.polygons.size(), gltfVertices, block.unused.size(),
                           block.normals.size());
    data.reserve(total);
    platform::adviseFilledWhole(data.data(), total);

    // Materials, one per group, each sheet's picture once.
    const std::map<int, int> textureOfSheet = addSheetImages(model, form, images, data);
    tinygltf::Mesh visibleMesh;
    visibleMesh.name = "model";
    tinygltf::Mesh invisibleMesh;
    invisibleMesh.name = "invisible";
    block.gameVertexOf.reserve(gltfVertices);
    for (const Group& group : groups) {
        const int material = addMaterial(model, group.key, textureOfSheet);
        tinygltf::Primitive primitive =
            addPrimitive(model, mesh, group, material, data, block.gameVertexOf);
        block.primitiveCounts.push_back(static_cast<std::uint32_t>(group.vertices.size()));
        (group.key.kind == Kind::Invisible ? invisibleMesh : visibleMesh)
            .primitives.push_back(std::move(primitive));
    }
    writeSideBlock(block, mesh, data, model);

    tinygltf::Scene scene;
    // The model's node is there even when nothing of it is visible: readers
    // expect a scene with a node.
    for (tinygltf::Mesh* m : {&visibleMesh, &invisibleMesh}) {
        if (m->primitives.empty() && m == &invisibleMesh) continue;
        tinygltf::Node node;
        node.name = m->name;
        if (!m->primitives.empty()) {
            model.meshes.push_back(std::move(*m));
            node.mesh = static_cast<int>(model.meshes.size() - 1);
        }
        model.nodes.push_back(node);
        scene.nodes.push_back(static_cast<int>(model.nodes.size() - 1));
    }
    model.scenes.push_back(scene);
    model.defaultScene = 0;
    if (!data.empty()) {
        data.resize(padded4(data.size()));
        model.buffers.push_back(std::move(buffer));
    }
}

void writeModel(const tinygltf::Model& model, GltfForm form, std::ostream& stream) {
    tinygltf::TinyGLTF writer;
    writer.WriteGltfSceneToStream(&model, stream, form == GltfForm::Text, form == GltfForm::Binary);
}

}  // namespace gltfparts

using namespace gltfparts;

std::vector<int> gltfSheetsUsed(const InstanceMesh& mesh) {
    std::vector<int> sheets;
    for (std::size_t i = 0; i < mesh.polygonCount; ++i)
        if (mesh.polygons[i].texture >= 0) sheets.push_back(mesh.polygons[i].texture);
    std::sort(sheets.begin(), sheets.end());
    sheets.erase(std::unique(sheets.begin(), sheets.end()), sheets.end());
    return sheets;
}

bool encodeGltf(const InstanceMesh& mesh, const std::string& meshPath, GltfForm form,
                const std::vector<GltfSheetImage>& images, std::string& out) {
    if (!checkPolygons(mesh, meshPath)) return false;
    tinygltf::Model model;
    buildModel(mesh, form, images, model);
    std::ostringstream stream;
    writeModel(model, form, stream);
    out = std::move(stream).str();
    return true;
}

}  // namespace zo
