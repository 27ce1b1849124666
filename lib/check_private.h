// What the parts of zocheck's checks share: the loads that turn a file's
// size and reading into findings, and the checks of one kind of content.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zo/check.h"
#include "zo/file_kind.h"
#include "zo/instance_mesh.h"
#include "zo/placement_file.h"
#include "zo/vec3.h"

namespace zo::check_detail {

std::string numbered(const char* what, std::size_t n);
// A number as %g prints it.
std::string shortNumber(double value);
std::string withoutLineEnd(std::string text);
bool finite(const Vec3& p);

// Opens `path` and reads its header, then the bytes left behind it (-1 when
// that cannot be told). False after the finding (file-read, size-truncated).
bool measureFile(const std::string& path, void* header, std::size_t headerSize,
                 std::int64_t& remaining, FileReport& report);
// The bytes left behind the header against those the counts ask for; false
// after size-truncated, size-trailing when there are more.
bool checkSize(std::size_t headerSize, std::int64_t remaining, std::uint64_t needed,
               const char* whatEnds, FileReport& report);

// Loads a model after its size is checked; false after the finding.
bool loadCheckedMesh(const std::string& path, InstanceMesh& mesh, FileReport& report);
void checkMeshContent(const InstanceMesh& mesh, FileReport& report);

// What is known of one sheet picture, decoded once for every model.
struct SheetVerdict {
    bool exists;
    bool decoded;
    std::string reason;
};
using SheetVerdicts = std::map<std::string, SheetVerdict>;
void checkSheetPictures(const InstanceMesh& mesh, const std::string& pattern,
                        SheetVerdicts& verdicts, FileReport& report);

// The box the placements' positions span. A node farther outside it than
// its margin lies far from the track: the box's longest side, and at least
// 100 units.
struct Extent {
    Vec3 low{}, high{};
    bool any = false;
    double margin() const;
    std::string text() const;  // "x -10 to 10, y ..., z ..."
};

// The distinct models a track's placements name, in the order they are
// first named.
struct NamedModel {
    std::string name;
    std::size_t firstPlacement;
    std::size_t placements;
};

bool loadCheckedPlacements(const std::string& path, PlacementFile& file, FileReport& report);
// The checks of the placements themselves; `models` (when given) gets the
// models they name (the start position's marker left out).
Extent checkPlacementRecords(const PlacementFile& file, FileReport& report,
                             std::vector<NamedModel>* models);
// A node file's size and points, and (with an extent) how far its nodes lie
// from the placements.
void checkNodes(const std::string& path, FileKind kind, const Extent* extent, FileReport& report);

}  // namespace zo::check_detail
