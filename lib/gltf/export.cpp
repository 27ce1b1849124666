/*
 * Turns a mesh into the bytes of a glTF file, as JSON text or as a .glb container. encodeGltf runs
 * the steps: checkPolygons vets the corners, buildModel makes the model and a BufferPlan, and
 * writeBuffer makes the buffer's bytes from that plan. The views get their offsets before the
 * bytes exist, so buildModel must claim regions in the order writeBuffer fills them: pictures,
 * groups, side block. Quad runs travel beside the model and enter the document as marks, swapped
 * for numbers once it is text. The plan points into the caller's images and its own groups, so
 * both must stay in place until the output is written.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "gltf/document.h"
#include "gltf/export.h"
#include "gltf/files.h"
#include "gltf/glb.h"
#include "zo/sheet_image.h"

namespace zo {

namespace gltfparts {

bool checkPolygons(const InstanceMesh& mesh, const std::string& meshPath) {
    // Each vertex told finite once, not at every corner that uses it.
    std::vector<char> finiteVertex(mesh.vertexCount);
    // A vertex that is not finite but that no corner uses does not refuse the mesh: the flags are
    // looked up from the corners.
    for (std::size_t v = 0; v < mesh.vertexCount; ++v)
        finiteVertex[v] =
            finite(positionOf(mesh.vertices[v])) && finite(normalOf(mesh.vertices[v]));
    for (std::size_t i = 0; i < mesh.polygonCount; ++i) {
        const MeshPolygon& p = mesh.polygons[i];
        for (int k = 0; k < p.cornerCount(); ++k) {
            const unsigned index = p.vertexIndex[k];
            // The range test comes first, since the next test reads finiteVertex at this index. A
            // mesh of 8 vertices takes indices 0 to 7.
            if (index >= mesh.vertexCount) {
                reportMessage("Error: Polygon %zu of '%s' uses vertex %u; the model has %u.\n", i,
                              meshPath.c_str(), index, unsigned{mesh.vertexCount});
                return false;
            }
            if (!finiteVertex[index] || !std::isfinite(p.uv[k].u) || !std::isfinite(p.uv[k].v)) {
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

BufferPlan buildModel(const InstanceMesh& mesh, GltfForm form,
                      const std::vector<GltfSheetImage>& images, tinygltf::Model& model) {
    BufferPlan plan;
    SideBlock& block = plan.block;
    block.polygons.resize(mesh.polygonCount);
    plan.groups = groupPolygons(mesh, block.polygons);
    gatherVertexRecords(mesh, block);
    plan.written = writtenVertices(mesh);

    model.asset.version = "2.0";
    model.asset.generator = "zoexport";
    BufferLayout layout;

    // Materials, one per group, each sheet's picture once.
    const std::map<int, int> textureOfSheet =
        addSheetImages(model, form, images, layout, plan.embedded);
    tinygltf::Mesh visibleMesh;
    visibleMesh.name = "model";
    tinygltf::Mesh invisibleMesh;
    invisibleMesh.name = kInvisibleNodeName;
    std::size_t gltfVertices = 0;
    for (const Group& group : plan.groups) gltfVertices += group.vertices.size();
    block.gameVertexOf.reserve(gltfVertices);
    for (const Group& group : plan.groups) {
        const int material = addMaterial(model, group.key, textureOfSheet);
        tinygltf::Primitive primitive =
            addPrimitive(model, plan.written, group, material, layout, block.gameVertexOf);
        // The counts cut gameVertexOf, which runs on through all groups, into primitives: with
        // counts 4 and 6, entries 0 to 3 are the first primitive's and 4 to 9 the second's.
        block.primitiveCounts.push_back(static_cast<std::uint32_t>(group.vertices.size()));
        tinygltf::Mesh& into = group.key.kind == Kind::Invisible ? invisibleMesh : visibleMesh;
        // The mesh's index for now: 0 the visible, 1 the invisible one.
        noteQuadRuns(plan.quads, &into == &invisibleMesh, into.primitives.size(), group);
        // Pushed only after its quad runs are noted: until then the size of the list is the index
        // this primitive will get.
        into.primitives.push_back(std::move(primitive));
    }
    // The invisible mesh comes first when no polygon is visible.
    if (visibleMesh.primitives.empty())
        for (PrimitiveQuads& q : plan.quads) q.mesh = 0;
    // Claims its regions after the groups, because writeBuffer writes the block last; by now
    // gameVertexOf and the counts are complete.
    addSideBlock(block, mesh, layout, model);

    tinygltf::Scene scene;
    // The model's node is there even when nothing of it is visible: readers
    // expect a scene with a node.
    for (tinygltf::Mesh* m : {&visibleMesh, &invisibleMesh}) {
        // With only invisible polygons, the first node goes out without a mesh and the invisible
        // one gets mesh 0, as the loop over plan.quads has assumed. With both kinds, the visible
        // mesh is 0 and the invisible one 1.
        if (m->primitives.empty() && m == &invisibleMesh) continue;
        tinygltf::Node node;
        // Copied before the mesh is moved from, after which its name can no longer be relied on.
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
    // Read once the last region is claimed. The views already name buffer 0; it is added only when
    // it has bytes, as glTF allows no buffer of length 0.
    plan.size = layout.size();
    if (plan.size != 0) model.buffers.emplace_back();
    // Moving the plan keeps the pointers in plan.quads good, as the groups stay where they are in
    // memory. A copy would still point into the groups of the plan it was made from.
    return plan;
}

void writeBuffer(const BufferPlan& plan, BufferWriter& out) {
    for (const GltfSheetImage* image : plan.embedded) {
        out.align();
        out.put(image->png.data(), image->png.size());
    }
    for (const Group& group : plan.groups) writePrimitive(plan.written, group, out);
    writeSideBlock(plan.block, out);
    out.align();
    out.flush();
}

std::string gltfText(const nlohmann::json& document) { return document.dump(2) + "\n"; }

void writeGlb(const tinygltf::Model& model, const QuadRuns& quads, const BufferBytes& bytes,
              std::ostream& stream) {
    // The writer's own .glb would need the buffer whole, and copy it: the
    // container is laid out here around the document, whose buffer is given
    // the length of the bytes written behind it.
    nlohmann::json document = gltfDocumentOf(model, true);
    // The marks go in before the dump and are replaced before the frame is made, because the frame
    // is laid out from the length of the final text.
    markQuadRuns(document, quads);
    // The model's own buffer is empty, so the planned length has to be put in by hand.
    if (bytes.size != 0) document["buffers"][0]["byteLength"] = bytes.size;
    const std::string json = withQuadRuns(document.dump(), quads, false);
    const GlbFrame frame = glbFrame(json.size(), bytes.size).value();
    stream.write(frame.head.data(), static_cast<std::streamsize>(frame.head.size()));
    stream.write(json.data(), static_cast<std::streamsize>(json.size()));
    stream.write(frame.between.data(), static_cast<std::streamsize>(frame.between.size()));
    if (bytes.size != 0) {
        BufferWriter out([&stream](const unsigned char* data, std::size_t size) {
            stream.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        });
        bytes.write(out);
    }
}

}  // namespace gltfparts

using namespace gltfparts;

std::vector<int> gltfSheetsUsed(const InstanceMesh& mesh) {
    std::vector<int> sheets;
    for (std::size_t i = 0; i < mesh.polygonCount; ++i)
        if (mesh.polygons[i].texture >= 0) sheets.push_back(mesh.polygons[i].texture);
    // unique drops only equal neighbours, hence the sort. Textures 3, 0, -1, 3 give sheets 0 and
    // 3, the negative one having been left out above.
    std::sort(sheets.begin(), sheets.end());
    sheets.erase(std::unique(sheets.begin(), sheets.end()), sheets.end());
    return sheets;
}

std::vector<GltfSheetImage> gltfSheetImages(std::string_view pattern,
                                            const std::vector<int>& sheets,
                                            const std::string& path) {
    std::vector<GltfSheetImage> images;
    for (FoundSheetImage& found : readSheetImages(pattern, sheets, "goes out without it"))
        images.push_back(
            {found.sheet, std::move(found.image.png), gltfImageName(path, found.sheet)});
    return images;
}

bool encodeGltf(const InstanceMesh& mesh, const std::string& meshPath, GltfForm form,
                const std::vector<GltfSheetImage>& images, std::string& out) {
    // A refusal leaves `out` as it was. The later steps look vertices up by index without a test
    // of their own, so this has to come first.
    if (!checkPolygons(mesh, meshPath)) return false;
    tinygltf::Model model;
    const BufferPlan plan = buildModel(mesh, form, images, model);
    std::ostringstream stream;
    if (form == GltfForm::Binary) {
        writeGlb(model, plan.quads, bytesOf(plan), stream);
    } else {
        // A file on its own: the buffer goes in, as the writer embeds it.
        if (plan.size != 0) {
            // The bytes must be in the model before gltfDocumentOf is called, which turns them
            // into a data URI.
            std::vector<unsigned char>& data = model.buffers[0].data;
            data.reserve(plan.size);
            BufferWriter writer([&data](const unsigned char* bytes, std::size_t size) {
                data.insert(data.end(), bytes, bytes + size);
            });
            writeBuffer(plan, writer);
        }
        nlohmann::json document = gltfDocumentOf(model, false);
        markQuadRuns(document, plan.quads);
        stream << withQuadRuns(gltfText(document), plan.quads, true);
    }
    out = std::move(stream).str();
    return true;
}

}  // namespace zo
