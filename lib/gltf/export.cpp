#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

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

ExportBuffer buildModel(const InstanceMesh& mesh, GltfForm form,
                        const std::vector<GltfSheetImage>& images, tinygltf::Model& model) {
    SideBlock block;
    block.polygons.resize(mesh.polygonCount);
    const std::vector<Group> groups = groupPolygons(mesh, block.polygons);
    gatherVertexRecords(mesh, block);

    model.asset.version = "2.0";
    model.asset.generator = "zoexport";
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
    ExportBuffer data(total);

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
        data.endAtBoundary();
        model.buffers.emplace_back();
    }
    return data;
}

void writeGltfText(const tinygltf::Model& model, std::ostream& stream) {
    tinygltf::TinyGLTF writer;
    writer.WriteGltfSceneToStream(&model, stream, true, false);
}

namespace {

void putWord(std::ostream& stream, std::uint32_t word) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
        static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
    stream.write(reinterpret_cast<const char*>(bytes), 4);
}

}  // namespace

void writeGlb(const tinygltf::Model& model, const ExportBuffer& data, std::ostream& stream) {
    // The writer's own .glb would copy the buffer whole before writing it.
    // Its JSON is taken instead, from a .glb of the model without the
    // buffer's bytes, with the one number that depends on them put right:
    // the buffer's length. The JSON is compact and its keys sorted, so the
    // buffer is the one text `"buffers":[{"byteLength":0}]`; a quote inside
    // a string is escaped and cannot start it.
    std::ostringstream withoutData;
    tinygltf::TinyGLTF writer;
    writer.WriteGltfSceneToStream(&model, withoutData, false, true);
    const std::string glb = std::move(withoutData).str();
    std::uint32_t jsonLength;
    std::memcpy(&jsonLength, glb.data() + 12, 4);
    std::string json = glb.substr(20, jsonLength);
    while (!json.empty() && json.back() == ' ') json.pop_back();  // the chunk's padding
    if (!data.empty()) {
        static const std::string kEmpty = "\"buffers\":[{\"byteLength\":0}]";
        const std::size_t at = json.find(kEmpty);
        json.replace(at, kEmpty.size(),
                     "\"buffers\":[{\"byteLength\":" + std::to_string(data.size()) + "}]");
    }

    // The container as the glTF 2.0 binary form lays it out: a 12-byte header,
    // the JSON chunk padded with spaces, the binary chunk (its bytes already
    // end on a 4-byte boundary).
    const std::size_t jsonChunk = padded4(json.size());
    const std::size_t total = 12 + 8 + jsonChunk + (data.empty() ? 0 : 8 + data.size());
    stream.write("glTF", 4);
    putWord(stream, 2);
    putWord(stream, static_cast<std::uint32_t>(total));
    putWord(stream, static_cast<std::uint32_t>(jsonChunk));
    putWord(stream, 0x4E4F534A);  // "JSON"
    stream.write(json.data(), static_cast<std::streamsize>(json.size()));
    stream.write("   ", static_cast<std::streamsize>(jsonChunk - json.size()));
    if (!data.empty()) {
        putWord(stream, static_cast<std::uint32_t>(data.size()));
        putWord(stream, 0x004E4942);  // "BIN\0"
        stream.write(reinterpret_cast<const char*>(data.data()),
                     static_cast<std::streamsize>(data.size()));
    }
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
    const ExportBuffer data = buildModel(mesh, form, images, model);
    std::ostringstream stream;
    if (form == GltfForm::Binary) {
        writeGlb(model, data, stream);
    } else {
        // A file on its own: the buffer goes in, as the writer embeds it.
        if (!data.empty()) model.buffers[0].data.assign(data.data(), data.data() + data.size());
        writeGltfText(model, stream);
    }
    out = std::move(stream).str();
    return true;
}

}  // namespace zo
