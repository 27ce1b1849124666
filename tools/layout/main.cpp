// zolayout: draws a model's texture layout, and what zoskin would do with the same specifications.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "zo/file_kind.h"
#include "zo/instance_mesh.h"
#include "zo/large_heap.h"
#include "zo/mesh_edit.h"
#include "zo/out_of_memory.h"
#include "zo/remap.h"
#include "zo/sheet_image.h"
#include "zo/texture_layout.h"

using namespace zo;

namespace {

const char* const kUsage[] = {
    "Usage: zolayout  <model>  <out.svg>  [spec]  ...  [--sheet-images <pattern>]\n\n",
    "<model> may be a .prm or .i-p file; <out.svg> is the picture written.\n\n",
    "[spec] is a texture-mapping specification, as zoskin takes it.\n",
    "       The picture shows each sheet's polygons and what the specifications,\n",
    "       applied in order, would move; the model itself is not changed.\n\n",
    "--sheet-images <pattern> draws each sheet's image under its polygons:\n",
    "       %c in <pattern> stands for the sheet's letter (a to j), %C for the\n",
    "       letter in upper case, %% for '%'.\n\n",
    "Example:\n",
    "  zolayout car.prm car.svg c:0,0:128x128=c:128,128:128x128 --sheet-images car%c.bmp\n",
};

constexpr char kSheetImagesOption[] = "--sheet-images";

int usage() {
    // Printed through "%s", so the %c, %C and %% of the help text appear exactly as a user has to
    // type them.
    for (const char* line : kUsage) std::printf("%s", line);
    return 1;
}

}  // namespace

static int run(int argc, char** argv) {
    InstanceMesh mesh;

    // The option may stand anywhere after the two names; everything else is a specification.
    std::vector<std::string> specs;
    // Stays nullptr until the option is met, which both detects a repeat and later tells whether
    // images are wanted.
    const char* pattern = nullptr;
    // Starts behind the two names, so with fewer than three entries in argv it does not run and
    // the count can be checked afterwards.
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) != kSheetImagesOption) {
            specs.emplace_back(argv[i]);
        } else if (i + 1 == argc) {
            return usage();
        } else if (pattern != nullptr) {
            std::printf("Error: %s is given more than once\n", kSheetImagesOption);
            return 1;
        } else {
            // Steps over the value, so it is not collected as a specification: after `m.prm o.svg
            // s1 --sheet-images p s2`, specs holds s1 and s2 and pattern is p.
            pattern = argv[++i];
        }
    }
    if (argc < 3) return usage();

    const std::string name = argv[1];
    const std::string picture = argv[2];
    const std::optional<MeshForm> form = namedMeshForm(name);
    if (!form) return 1;
    if (fileKindOf(picture) != FileKind::SvgPicture) {
        std::printf("Error: Name of an .svg file expected, not '%s'\n", picture.c_str());
        return 1;
    }

    // Every specification is checked before the model is opened, as zoskin does.
    RemapList list;
    for (const std::string& spec : specs) {
        if (!addSpec(list, spec)) return 1;
    }

    if (!mesh.load(name, *form)) return 1;
    TextureLayout layout(mesh, list);

    // Only the sheets the layout names as its panels are looked for. The loop variable is a
    // non-const reference so each image can be moved out rather than copied.
    if (pattern != nullptr) {
        for (FoundSheetImage& found :
             readSheetImages(pattern, layout.panelSheets(), "is drawn without it"))
            layout.setSheetImage(found.sheet, std::move(found.image));
    }

    if (!layout.save(name, specs, picture)) return 1;

    // Reported only once the picture is written. Pair numbers run from 0 and index `specs`
    // directly, so `list` must hold one pair per specification in the same order; pair 0 is shown
    // as spec 1.
    for (int pair = 0; pair < layout.pairCount(); ++pair) {
        const int caught = layout.caught(pair);
        std::printf("spec %d: %s moves %d %s\n", pair + 1,
                    specs[static_cast<std::size_t>(pair)].c_str(), caught,
                    caught == 1 ? "polygon" : "polygons");
    }
    std::printf("Layout of instance file '%s' written to '%s'.\n", name.c_str(), picture.c_str());
    return 0;
}

int main(int argc, char** argv) {
    takeLargeHeap();
    return reportingLackOfMemory(argc, argv, 1, run);
}
