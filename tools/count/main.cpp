// zocount: prints statistics of a mesh: counts, texture sheets in use, and how
// many polygons carry each attribute the other programs set.
#include <cstdint>
#include <cstdio>
#include <string>

#include "zo/instance_mesh.h"
#include "zo/sheet.h"

using namespace zo;

namespace {

// Loads one mesh, hands its polygons to classifyPolygon and prints the totals. The counters are
// globals that start at zero and are only ever incremented, so they hold for a single visit, and
// printReport must come after it. main asks load for no particular form, so the report takes the
// form from mesh.loadedForm to decide which lines read N/A.
constexpr int kSurfaceCount = 40;  // surface types #0 to #39
constexpr std::int32_t kNonSolidSurface = -2;

// Filled by the one visit of the run; sheets A to Z are counted.
int sheetCounter[kLabelLetters];
int solidCounter;
int invisibleCounter;
int transparentCounter;
int envMappingOffCounter;
int doubleSidedCounter;
int surfaceCounter[kSurfaceCount];
int nonSolidCounter;

// Sorts a polygon in three independent ways, by texture, by flags and by surface type, so it can
// raise several counters. One with texture 3 and both kTransparent and kDoubleSided set raises
// sheetCounter[3], transparentCounter and doubleSidedCounter.
void classifyPolygon(MeshPolygon& polygon, std::uint32_t&, std::int32_t& surfaceType, MeshVertex*) {
    // The range check keeps the index inside sheetCounter. A texture outside the range that is
    // neither of the two named values is counted nowhere.
    if (polygon.texture >= 0 && polygon.texture < kLabelLetters) {
        ++sheetCounter[polygon.texture];
    } else if (polygon.texture == MeshPolygon::kTextureSolid) {
        ++solidCounter;
    } else if (polygon.texture == MeshPolygon::kTextureInvisible) {
        ++invisibleCounter;
    }

    // Invisible polygons are left out of the three attribute totals, but their surface type is
    // still counted below.
    if (polygon.texture != MeshPolygon::kTextureInvisible) {
        if (polygon.flags & MeshPolygon::kTransparent) ++transparentCounter;
        if (polygon.flags & MeshPolygon::kEnvMappingOff) ++envMappingOffCounter;
        if (polygon.flags & MeshPolygon::kDoubleSided) ++doubleSidedCounter;
    }

    // Types 0 to 39 have a counter each and -2 has its own; other values raise nothing.
    if (surfaceType >= 0 && surfaceType < kSurfaceCount) {
        ++surfaceCounter[surfaceType];
    } else if (surfaceType == kNonSolidSurface) {
        ++nonSolidCounter;
    }
}

void printSheetList() {
    // Empty until the first entry is printed, so no comma leads the list and none trails it.
    const char* separator = "";
    for (int i = 0; i < kLabelLetters; ++i) {
        if (sheetCounter[i] > 0) {
            std::printf("%s%dx%c", separator, sheetCounter[i], sheetLetter(i));
            separator = ", ";
        }
    }
}

// Gives the types in use without their counts: 5 polygons of type 0 and 2 of type 7 print as "#0,
// #7". With no type in use it prints nothing.
void printSurfaceList() {
    const char* separator = "";
    for (int i = 0; i < kSurfaceCount; ++i) {
        if (surfaceCounter[i] > 0) {
            std::printf("%s#%d", separator, i);
            separator = ", ";
        }
    }
}

void printReport(const InstanceMesh& mesh) {
    const bool prm = mesh.loadedForm == MeshForm::Prm;
    std::printf("Number of polygons:         %d\n", mesh.polygonCount);
    std::printf("Number of vertices:         %d\n", mesh.vertexCount);
    std::printf("Texture references:         ");
    printSheetList();
    std::printf("\n");
    std::printf("Solid colored polygons:     %d\n", solidCounter);
    std::printf("Transparent polygons:       %d\n", transparentCounter);
    std::printf("Env-mapping disabled polys: %d\n", envMappingOffCounter);
    std::printf("Double-sided polygons:      %d\n", doubleSidedCounter);
    // The game's own form stores no surface types, so those lines do not apply.
    std::printf("Invisible polygons:         ");
    if (prm) {
        std::printf("N/A\n");
    } else {
        std::printf("%d\n", invisibleCounter);
    }
    std::printf("Surface types:              ");
    if (prm) {
        std::printf("N/A");
    } else {
        printSurfaceList();
    }
    std::printf("\n");
    std::printf("Non-solid polygons:         ");
    if (prm) {
        std::printf("N/A\n");
    } else {
        std::printf("%d\n", nonSolidCounter);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("Usage: zocount <filename>\n\n");
        std::printf("Prints some infos about instances.\n");
        return 1;
    }

    const std::string name = argv[1];
    InstanceMesh mesh;
    if (!mesh.load(name, MeshForm::Unspecified)) return 1;

    mesh.forEachPolygon(classifyPolygon);
    printReport(mesh);
    return 0;
}
