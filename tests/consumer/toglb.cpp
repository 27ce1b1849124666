// toglb: writes a mesh as a .glb file with the installed glTF conversion, a
// program of another project that has none of the glTF library's headers.
#include <cstdio>
#include <string>

#include "zo/gltf_model.h"
#include "zo/instance_mesh.h"

using namespace zo;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf("Usage: toglb <mesh> <out.glb>\n");
        return 1;
    }
    const std::string path = argv[1];
    InstanceMesh mesh;
    if (!mesh.load(path, meshFormOf(path))) return 1;  // the library has said why
    if (!saveGltf(mesh, path, argv[2], {})) return 1;
    std::printf("wrote '%s'\n", argv[2]);
    return 0;
}
