// Any bytes as a .glb file, imported by name as zoimport imports it: a file
// of ours laid out exactly is read only as far as its binary chunk, its JSON
// rewritten in memory and its buffers taken from the file itself. That read
// must come to what the import of the same bytes whole in memory comes to:
// the same outcome, the same message and the same model, byte for byte; a
// model it gives has corners that name its vertices, and the file is left
// as it was.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "zo/gltf_model.h"

using namespace zo;

namespace {

// `n` bytes at each the same; arrays of no element may be null.
bool sameBytes(const void* a, const void* b, std::size_t n) {
    return n == 0 || std::memcmp(a, b, n) == 0;
}

bool sameMesh(const InstanceMesh& a, const InstanceMesh& b) {
    return a.polygonCount == b.polygonCount && a.vertexCount == b.vertexCount &&
           sameBytes(a.polygons.get(), b.polygons.get(), kPolygonSize * a.polygonCount) &&
           sameBytes(a.extraValue.get(), b.extraValue.get(), 4 * a.polygonCount) &&
           sameBytes(a.surfaceType.get(), b.surfaceType.get(), 4 * a.polygonCount) &&
           sameBytes(a.vertices.get(), b.vertices.get(), kVertexSize * a.vertexCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One file for the process, written over for every input.
    const std::string path = fuzzsupport::writeScratch("input.glb", data, size);
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    InstanceMesh fromFile;
    fuzzsupport::beginCapture();
    const bool loaded = loadGltf(path, fromFile);
    const std::string fileSaid = fuzzsupport::endCapture();

    InstanceMesh fromMemory;
    fuzzsupport::beginCapture();
    const bool decoded = decodeGltf(bytes, path, GltfForm::Binary, fromMemory);
    const std::string memorySaid = fuzzsupport::endCapture();

    FUZZ_CHECK(loaded == decoded);
    FUZZ_CHECK(fileSaid == memorySaid);
    FUZZ_CHECK(fuzzsupport::readWhole(path) == bytes);
    if (!loaded) {
        FUZZ_CHECK(!fromFile.isValid());
        return 0;
    }
    FUZZ_CHECK(fromFile.isValid());
    FUZZ_CHECK(sameMesh(fromFile, fromMemory));
    for (std::size_t i = 0; i < fromFile.polygonCount; ++i) {
        const MeshPolygon& p = fromFile.polygons[i];
        for (int k = 0; k < p.cornerCount(); ++k)
            FUZZ_CHECK(p.vertexIndex[k] < fromFile.vertexCount);
    }
    return 0;
}
