// zoexport: writes a game mesh (.prm or .i-p) as a glTF 2.0 model, for every
// 3-D viewer, modeller and engine.
#include <cstdio>
#include <string>
#include <vector>

#include "zo/gltf_model.h"
#include "zo/instance_mesh.h"
#include "zo/large_heap.h"
#include "zo/out_of_memory.h"

using namespace zo;

namespace {

const char* const kUsage[] = {
    "Usage: zoexport   model.prm|model.i-p   out.gltf|out.glb   [sheet-images]\n\n",
    "  Exports the instance file 'model' as the glTF 2.0 model 'out'\n",
    "    (.glb: one binary file; .gltf: text, data and pictures beside it).\n\n",
    "sheet-images names the texture sheets' pictures, %c standing for\n",
    "the sheet's letter (car%c.bmp: cara.bmp, carb.bmp, ...; %C: carA.bmp).\n",
};

}  // namespace

static int run(int argc, char** argv) {
    InstanceMesh mesh;

    // argc counts the program's own name, so this admits two or three arguments.
    if (argc != 3 && argc != 4) {
        for (const char* line : kUsage) std::printf("%s", line);
        return 1;
    }
    const std::string inputName = argv[1];
    const std::string outputName = argv[2];
    // Both names are judged by kind before the mesh is loaded, so a wrong output name costs no
    // reading.
    const MeshForm inputForm = meshFormOf(inputName);
    if (inputForm == MeshForm::Unspecified) {
        std::printf("Error: Input file must be a .prm or .i-p file\n");
        return 1;
    }
    if (gltfFormOf(outputName) == GltfForm::None) {
        std::printf("Error: Output file must be a .gltf or .glb file\n");
        return 1;
    }

    if (!mesh.load(inputName, inputForm)) return 1;
    std::vector<GltfSheetImage> images;
    // Runs after the load because the sheets to look for come from the mesh; without a third
    // argument `images` stays empty and saveGltf gets an empty list.
    if (argc == 4) images = gltfSheetImages(argv[3], gltfSheetsUsed(mesh), outputName);
    if (!saveGltf(mesh, inputName, outputName, images)) return 1;

    std::printf("glTF file '%s' successfully created.\n", outputName.c_str());
    return 0;
}

int main(int argc, char** argv) {
    // Called ahead of run, which makes the mesh and so the first large allocations.
    takeLargeHeap();
    // The mesh lives inside run, so its memory is taken within this wrapper and not before it.
    return reportingLackOfMemory(argc, argv, 1, run);
}
