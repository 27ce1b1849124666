// zotint: gives every solid-coloured polygon of a mesh a new base colour, exact or shaded.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "zo/ascii.h"
#include "zo/instance_mesh.h"
#include "zo/mesh_edit.h"
#include "zo/numbers.h"

using namespace zo;

namespace {

// The colour of the run, fixed before the visit: each channel as a fraction
// of full intensity, and whether each corner's current brightness scales it.
bool shaded;
float requestedRed;
float requestedGreen;
float requestedBlue;

const char* const kUsage[] = {
    "Usage: zotint  <filename> <shade> <red> <green> <blue>\n\n",
    "Sets the base color for instances\n\n",
    "<shade> is either 'y' or 'n'. When set to 'y', the color will be\n",
    "        shaded according to the current color (use bright colors then!)\n",
    "        If 'n', the exact color values will be used.\n\n",
    "<red>, <green> and <blue> are numbers between 0 and 255. You may also\n",
    "        use higher values when encountering problems with shading.\n",
};

// Sets `shaded` from the first letter of the shade argument, either case.
bool readShade(const char* text) {
    const char letter = asciiLower(text[0]);
    if (letter != 'y' && letter != 'n') {
        std::printf("Error: second argument must be 'y' or 'n'.\n");
        return false;
    }
    shaded = letter == 'y';
    return true;
}

// Reads colour argument number `position` (3 to 5 on the command line) as a
// fraction of 255, rounded to single precision.
bool readChannel(const char* text, int position, const char* channelName, float& channel) {
    const std::optional<std::int32_t> value = readLeadingInt(text);
    if (!value) {
        std::printf("Error: argument #%d (%s must be a number.\n", position, channelName);
        return false;
    }
    if (*value < 0) {
        std::printf("Error: Color values must be positive!\n");
        return false;
    }
    channel = static_cast<float>(*value / 255.0);
    return true;
}

// One channel of a corner colour as a byte: negative values go to 0, the
// scaled value is truncated, and anything past full intensity is full. The
// test is made before the conversion so that large arguments stay defined.
std::uint32_t channelByte(double x) {
    if (x < 0) x = 0;
    const double scaled = x * 255;
    if (scaled >= 256) return 255;
    return static_cast<std::uint32_t>(scaled);
}

// Only the red byte of the current colour sets a corner's brightness: the
// square root of 3 t t, so a corner of full red brightens the colour about
// 1.73 times and a corner without red turns black.
float cornerBrightness(std::uint32_t color) {
    const double t = static_cast<float>(((color >> 16) & 0xFF) / 255.0);
    return static_cast<float>(std::sqrt(t * t + 2 * t * t));
}

void tintPolygon(MeshPolygon& polygon, std::uint32_t&, std::int32_t&, MeshVertex*) {
    if (polygon.texture != MeshPolygon::kTextureSolid) return;
    for (int k = 0; k < polygon.cornerCount(); ++k) {
        const std::uint32_t current = polygon.color[k];
        const double s = shaded ? cornerBrightness(current) : 1.0;
        const double red = shaded ? requestedRed * s : requestedRed;
        const double green = shaded ? requestedGreen * s : requestedGreen;
        const double blue = shaded ? requestedBlue * s : requestedBlue;
        polygon.color[k] = (current & 0xFF000000u) | (channelByte(red) << 16) |
                           (channelByte(green) << 8) | channelByte(blue);
    }
}

}  // namespace

int main(int argc, char** argv) {
    InstanceMesh mesh;

    if (argc != 6) {
        for (const char* line : kUsage) std::printf("%s", line);
        return 1;
    }

    const std::string name = argv[1];
    const std::optional<MeshForm> form = editedMeshForm(name);
    if (!form) return 1;
    if (!readShade(argv[2])) return 1;
    if (!readChannel(argv[3], 3, "red", requestedRed)) return 1;
    if (!readChannel(argv[4], 4, "green", requestedGreen)) return 1;
    if (!readChannel(argv[5], 5, "blue", requestedBlue)) return 1;

    return editPolygons(mesh, name, *form, tintPolygon) ? 0 : 1;
}
