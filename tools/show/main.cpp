// zoshow: paints fixed marker colours on the corners of every polygon of a mesh.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "zo/instance_mesh.h"
#include "zo/mesh_edit.h"

using namespace zo;

namespace {

// Red, green and blue of the first three corners: reddish, greenish, bluish.
// A four-cornered polygon's last corner becomes white.
constexpr std::uint32_t kCornerMarker[3] = {0xFF4040, 0x40FF40, 0x4040FF};
constexpr std::uint32_t kFourthCornerMarker = 0xFFFFFF;
constexpr std::uint32_t kAlphaMask = 0xFF000000u;

void markPolygon(MeshPolygon& polygon, std::uint32_t&, std::int32_t&, MeshVertex*) {
    for (int k = 0; k < 3; ++k) {
        polygon.color[k] = (polygon.color[k] & kAlphaMask) | kCornerMarker[k];
    }
    if (polygon.flags & MeshPolygon::kQuad) polygon.color[3] |= kFourthCornerMarker;
}

}  // namespace

int main(int argc, char** argv) {
    InstanceMesh mesh;

    if (argc != 2) {
        std::printf("Usage: zoshow  <filename>\n\n");
        std::printf("Makes the Polygons in an instance files visible\n");
        return 1;
    }

    const std::string name = argv[1];
    const std::optional<MeshForm> form = editedMeshForm(name);
    if (!form) return 1;

    return editPolygons(mesh, name, *form, markPolygon) ? 0 : 1;
}
