// recolour: gives every solid polygon of a mesh one colour, keeping each
// corner's alpha; a small program of another project on the installed library.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zo/instance_mesh.h"

using namespace zo;

int main(int argc, char** argv) {
    if (argc != 5) {
        std::printf("Usage: recolour <mesh> <red> <green> <blue>\n");
        return 1;
    }
    const std::string path = argv[1];
    const auto channel = [](const char* text) {
        return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10) & 0xFF);
    };
    const std::uint32_t rgb = channel(argv[2]) << 16 | channel(argv[3]) << 8 | channel(argv[4]);

    InstanceMesh mesh;
    if (!mesh.load(path, MeshForm::Unspecified)) return 1;  // the library has said why
    for (std::size_t i = 0; i < mesh.polygonCount; ++i) {
        MeshPolygon& polygon = mesh.polygons[i];
        if (polygon.texture != MeshPolygon::kTextureSolid) continue;
        for (int k = 0; k < polygon.cornerCount(); ++k) {
            polygon.color[k] = (polygon.color[k] & 0xFF000000u) | rgb;
        }
    }
    if (!mesh.save(path, meshFormOf(path))) return 1;
    std::printf("recoloured '%s'\n", path.c_str());
    return 0;
}
