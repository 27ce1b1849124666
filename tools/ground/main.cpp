// zoground: gives every polygon of an intermediate mesh (.i-p) one surface type.
#include <cstdint>
#include <cstdio>
#include <string>

#include "zo/file_kind.h"
#include "zo/instance_mesh.h"
#include "zo/mesh_edit.h"
#include "zo/numbers.h"

using namespace zo;

namespace {

// The surface type of the run, fixed before the visit. Any number is
// accepted; an argument that does not begin with one leaves it at 0.
std::int32_t surface = 0;

void groundPolygon(MeshPolygon&, std::uint32_t&, std::int32_t& surfaceType, MeshVertex*) {
    surfaceType = surface;
}

}  // namespace

int main(int argc, char** argv) {
    InstanceMesh mesh;

    if (argc != 3) {
        std::printf("Usage: zoground  <filename>  <surface-type>\n\n");
        std::printf("Sets the surface type for intermediate instance files\n\n");
        return 1;
    }

    // Only the intermediate form stores surface types.
    const std::string name = argv[1];
    if (fileKindOf(name) != FileKind::Intermediate) {
        std::printf("Error: File must be a .i-p file\n");
        return 1;
    }

    const auto surfaceRead = [&] {
        surface = readLeadingInt(argv[2]).value_or(0);
        return true;
    };
    return editPolygons(mesh, name, MeshForm::Intermediate, surfaceRead, groundPolygon) ? 0 : 1;
}
