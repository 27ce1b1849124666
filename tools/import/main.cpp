// zoimport: reads a glTF 2.0 model, of zoexport or of any other tool, into a
// game mesh (.prm or .i-p).
#include <cstdio>
#include <string>

#include "zo/gltf_model.h"
#include "zo/instance_mesh.h"
#include "zo/large_heap.h"
#include "zo/out_of_memory.h"

using namespace zo;

namespace {

const char* const kUsage[] = {
    "Usage: zoimport   in.gltf|in.glb   model.prm|model.i-p\n\n",
    "  Imports the glTF 2.0 model 'in' as the instance file 'model.prm'\n",
    "    or the intermediate file 'model.i-p'.\n",
};

}  // namespace

static int run(int argc, char** argv) {
    InstanceMesh mesh;

    if (argc != 3) {
        for (const char* line : kUsage) std::printf("%s", line);
        return 1;
    }
    const std::string inputName = argv[1];
    const std::string outputName = argv[2];
    if (gltfFormOf(inputName) == GltfForm::None) {
        std::printf("Error: Input file must be a .gltf or .glb file\n");
        return 1;
    }
    // Kept for the save and the closing message, both of which depend on it.
    const MeshForm form = meshFormOf(outputName);
    if (form == MeshForm::Unspecified) {
        std::printf("Error: Output file must be a .prm or .i-p file\n");
        return 1;
    }

    // The save comes only after a successful load, so an unreadable model leaves an existing
    // output file as it was.
    if (!loadGltf(inputName, mesh)) return 1;
    if (!mesh.save(outputName, form)) return 1;

    // Each format takes the output name as its one argument; Unspecified was turned away above, so
    // the second text stands for the .i-p form.
    std::printf(form == MeshForm::Prm ? "Instance file '%s' successfully created.\n"
                                      : "Intermediate file '%s' successfully created.\n",
                outputName.c_str());
    return 0;
}

int main(int argc, char** argv) {
    // Precedes run, because the mesh is built in there.
    takeLargeHeap();
    return reportingLackOfMemory(argc, argv, 1, run);
}
