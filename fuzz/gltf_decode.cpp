// Any bytes as a glTF file, the first byte choosing the container (odd:
// .glb, even: .gltf): the import either refuses them, leaving no model, or
// gives a model every corner of which names a vertex it has; such a model,
// exported again, imports back as exactly itself.
#include <cstring>

#include "fuzz_support.h"
#include "zo/gltf_model.h"

using namespace zo;

namespace {

void checkSame(const InstanceMesh& a, const InstanceMesh& b) {
    FUZZ_CHECK(a.polygonCount == b.polygonCount && a.vertexCount == b.vertexCount);
    FUZZ_CHECK(std::memcmp(a.polygons.get(), b.polygons.get(), kPolygonSize * a.polygonCount) == 0);
    FUZZ_CHECK(std::memcmp(a.extraValue.get(), b.extraValue.get(), 4 * a.polygonCount) == 0);
    FUZZ_CHECK(std::memcmp(a.surfaceType.get(), b.surfaceType.get(), 4 * a.polygonCount) == 0);
    FUZZ_CHECK(std::memcmp(a.vertices.get(), b.vertices.get(), kVertexSize * a.vertexCount) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const GltfForm form = (data[0] & 1) != 0 ? GltfForm::Binary : GltfForm::Text;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string path =
        fuzzsupport::scratchPath(form == GltfForm::Binary ? "input.glb" : "input.gltf");

    InstanceMesh mesh;
    if (!decodeGltf(bytes, path, form, mesh)) {
        FUZZ_CHECK(!mesh.isValid());
        return 0;
    }
    FUZZ_CHECK(mesh.isValid());
    for (std::size_t i = 0; i < mesh.polygonCount; ++i) {
        const MeshPolygon& p = mesh.polygons[i];
        for (int k = 0; k < p.cornerCount(); ++k) FUZZ_CHECK(p.vertexIndex[k] < mesh.vertexCount);
    }

    // A vertex the file gave a normal that is not finite cannot go out again.
    std::string again;
    if (!encodeGltf(mesh, path, form, {}, again)) return 0;
    InstanceMesh back;
    FUZZ_CHECK(decodeGltf(again, path, form, back));
    checkSame(mesh, back);
    return 0;
}
