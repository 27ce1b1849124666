// zoskin: moves polygons' texture coordinates between areas of texture sheets, optionally rotated.
#include <cstdio>
#include <optional>
#include <string>

#include "remap_run.h"
#include "zo/file_edit.h"
#include "zo/instance_mesh.h"
#include "zo/mesh_edit.h"
#include "zo/remap.h"

using namespace zo;

namespace {

const char* const kUsage[] = {
    "Usage: zoskin  filename  [spec]  [spec]  ...\n\n",
    "filename may be a .prm or .i-p file.\n\n",
    "[spec] is a texture-mapping specification.\n",
    "       It's format is described in ReadMe.txt\n\n",
    "Example:\n",
    "  zoskin thing.i-p a:*:*=b:*:* c:0,0:128x128=c:128,128:128x128 d:*:*=e:*:*rot\n\n",
    "- modifies the intermediate file 'thing.i-p'\n",
    "- remaps texture sheet A to B\n",
    "- remaps the 128x128-pixel subtexture at the top-left corner of sheet C\n",
    "  to the lower-right corner of the same sheet.\n",
    "- remaps texture sheet D to E (rotated left)\n",
};

}  // namespace

int main(int argc, char** argv) {
    InstanceMesh mesh;

    if (argc < 3) {
        for (const char* line : kUsage) std::printf("%s", line);
        return 1;
    }

    const std::string name = argv[1];
    const std::optional<MeshForm> form = namedMeshForm(name);
    if (!form) return 1;

    // Every specification is checked before the file is opened.
    const RemapListRelease releaseList;
    for (int i = 2; i < argc; ++i) {
        if (!addSpec(argv[i])) return 1;
    }

    // Held until the save: a second editor of the same file waits for this one.
    const FileEdit edit(name);
    if (!mesh.load(name, *form)) return 1;
    // What remapVisitor does to each polygon, in one pass over the mesh.
    remapList.applyToAll(mesh.polygons.get(), mesh.polygonCount);
    if (!mesh.save(name, *form)) return 1;

    std::printf("Instance file '%s' successfully modified.\n", name.c_str());
    return 0;
}
