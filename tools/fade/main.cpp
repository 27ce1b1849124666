// zofade: makes every polygon of a mesh transparent at one level.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "zo/instance_mesh.h"
#include "zo/mesh_edit.h"
#include "zo/numbers.h"

using namespace zo;

namespace {

// A flag bit the suite gives no meaning; making a polygon transparent clears it.
constexpr std::uint16_t kClearedWithTransparency = 0x0100;

// The alpha byte every corner receives, fixed before the visit.
std::uint32_t level;

// Reads the level into `level`; false (reported) unless it is 0 to 255.
bool readLevel(const char* text) {
    const std::optional<std::int32_t> value = readLeadingInt(text);
    if (!value) {
        std::printf("Error: Transparency must be a number.\n");
        return false;
    }
    // One unsigned comparison, so negative levels are refused too.
    if (static_cast<std::uint32_t>(*value) > 255) {
        std::printf("Error: Transparency must be between 0 and 255.\n");
        return false;
    }
    level = static_cast<std::uint32_t>(*value);
    return true;
}

void fadePolygon(MeshPolygon& polygon, std::uint32_t&, std::int32_t&, MeshVertex*) {
    const int corners = polygon.cornerCount();
    polygon.flags = static_cast<std::uint16_t>((polygon.flags & ~kClearedWithTransparency) |
                                               MeshPolygon::kTransparent);
    for (int k = 0; k < corners; ++k) {
        polygon.color[k] = (polygon.color[k] & 0x00FFFFFFu) | (level << 24);
    }
}

}  // namespace

int main(int argc, char** argv) {
    InstanceMesh mesh;

    if (argc != 3) {
        std::printf("Usage: zofade  <filename>  <transparency>\n\n");
        std::printf("Sets the transparency for instance files\n\n");
        std::printf("<transparency> is a number between 0 and 255.\n");
        return 1;
    }

    const std::string name = argv[1];
    const std::optional<MeshForm> form = editedMeshForm(name);
    if (!form) return 1;

    // The file is read before the level, so a missing file is reported first.
    const auto levelRead = [&] { return readLevel(argv[2]); };
    return editPolygons(mesh, name, *form, levelRead, fadePolygon) ? 0 : 1;
}
