// zoshift: moves everything in a track's placement, AI-node or pos-node file
// by one offset and writes the file back in place.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "zo/file_edit.h"
#include "zo/file_kind.h"
#include "zo/node_file.h"
#include "zo/numbers.h"
#include "zo/placement_file.h"

using namespace zo;

namespace {

// Load, move, save back to the same path. The file object lives only here, so
// it is released on every way out.
template <class TrackFile>
bool moveFile(const std::string& path, const Vec3& offset) {
    TrackFile file;
    // Held until the save: a second editor of the same file waits for this one.
    const FileEdit edit(path);
    if (!file.load(path)) return false;
    file.translate(offset);
    return file.save(path);
}

// One offset coordinate. "%f" also reads "nan", "inf" and numbers beyond the
// float range (as infinite); moving by those would leave positions that no
// later move brings back, so they count as unreadable.
std::optional<float> readOffset(const char* text) {
    const std::optional<float> value = readLeadingFloat(text);
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::printf("Usage: zoshift <filename> <dx> <dy> <dz>\n\n");
        std::printf("Translates (moves) the contents of Instance/AI Node/Pos Node files.\n");
        std::printf("<dx>,<dy>,<dz> are translation coordinates (floating point numbers).\n");
        return 1;
    }

    const std::string name = argv[1];
    const FileKind kind = fileKindOf(name);
    if (kind != FileKind::Placements && kind != FileKind::AiNodes && kind != FileKind::PosNodes) {
        std::printf("Error: File must be a FIN / FAN / PAN file\n");
        return 1;
    }

    const std::optional<float> dx = readOffset(argv[2]);
    const std::optional<float> dy = dx ? readOffset(argv[3]) : std::nullopt;
    const std::optional<float> dz = dy ? readOffset(argv[4]) : std::nullopt;
    if (!dz) {
        std::printf("Error: invalid translation vector.\n");
        return 1;
    }

    // Users give the height last, counted upwards; in the track's space the
    // height is Y, counted the other way, and the user's second number is Z.
    const Vec3 offset{*dx, -*dz, *dy};

    bool moved = false;
    if (kind == FileKind::Placements) {
        moved = moveFile<PlacementFile>(name, offset);
    } else if (kind == FileKind::AiNodes) {
        moved = moveFile<AiNodeFile>(name, offset);
    } else {
        moved = moveFile<PosNodeFile>(name, offset);
    }
    if (!moved) return 1;

    std::printf("File '%s' modified.\n", name.c_str());
    return 0;
}
