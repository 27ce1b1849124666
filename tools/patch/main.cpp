// zopatch: gives a range of a mesh's polygons the texture sheets 0 to 9 in turn.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "zo/file_edit.h"
#include "zo/instance_mesh.h"
#include "zo/mesh_edit.h"
#include "zo/numbers.h"
#include "zo/sheet.h"

using namespace zo;

namespace {

// Reads one polygon number of the range; `name` is how the usage line calls it.
std::optional<std::int32_t> readPolygonNumber(const char* text, const char* name) {
    const std::optional<std::int32_t> number = readLeadingInt(text);
    if (!number) {
        std::printf("Error: %s must be a number.\n", name);
        return std::nullopt;
    }
    if (*number < 1) {
        std::printf("Error: %s must be at least 1\n", name);
        return std::nullopt;
    }
    return number;
}

// Polygons `first` to `last` (counted from 1) get the sheets by their distance
// from `first`, through the game's sheets A to J and again from A. Untextured polygons keep their
// value but still use up a sheet number, so a polygon's sheet depends only on its position.
void numberSheets(InstanceMesh& mesh, std::int32_t first, std::int32_t last) {
    for (std::int32_t i = first - 1; i < last; ++i) {
        MeshPolygon& polygon = mesh.polygons[i];
        if (polygon.texture >= 0) {
            polygon.texture = static_cast<std::int16_t>((i - (first - 1)) % kSheetLetters);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    InstanceMesh mesh;

    if (argc != 4) {
        std::printf("Usage: zopatch  <filename>  <first>  <last>\n\n");
        std::printf("Maps parts of instances to new texture sheets.\n\n");
        std::printf("(see readme.txt for details)\n");
        return 1;
    }

    const std::string name = argv[1];
    const std::optional<MeshForm> form = editedMeshForm(name);
    if (!form) return 1;

    const std::optional<std::int32_t> first = readPolygonNumber(argv[2], "<first>");
    if (!first) return 1;
    const std::optional<std::int32_t> requestedLast = readPolygonNumber(argv[3], "<last>");
    if (!requestedLast) return 1;
    if (*first > *requestedLast) {
        std::printf("Error: %d is larger than %d. Go get some sleep.\n", *first, *requestedLast);
        return 1;
    }

    // Held until the save: a second editor of the same file waits for this one.
    const FileEdit edit(name);
    if (!mesh.load(name, *form)) return 1;

    if (*first > mesh.polygonCount) {
        std::printf("Error: '%s' has only %d polygons. How should I start with #%d?\n",
                    name.c_str(), mesh.polygonCount, *first);
        return 1;
    }
    const std::int32_t last =
        *requestedLast > mesh.polygonCount ? mesh.polygonCount : *requestedLast;

    numberSheets(mesh, *first, last);

    return saveModified(mesh, name, *form) ? 0 : 1;
}
