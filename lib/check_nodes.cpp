// zocheck's findings of a node file (.pan, .fan): its size against its
// count, points that are not finite, and nodes far from the placements.
#include <algorithm>
#include <cstdint>
#include <string>

#include "check_private.h"
#include "zo/check.h"
#include "zo/file_kind.h"
#include "zo/node_file.h"
#include "zo/report.h"

namespace zo {

using namespace check_detail;

namespace {

// Loads a node file and reports nodes whose points are not finite or lie far from the placements.
// The size test comes before the load, so a file too short for its header's count ends with that
// finding and no node is looked at. checkNodes then walks the loaded records; a node gives at most
// one finding, as distance is measured only for finite points.
template <class File>
bool loadCheckedRecords(const std::string& path, std::size_t recordSize, const char* whatEnds,
                        File& file, FileReport& report) {
    typename File::Header header{};
    std::int64_t remaining = 0;
    if (!measureFile(path, &header, sizeof header, remaining, report)) return false;
    // Widened before the multiplication, so that the product is taken in 64 bits.
    const std::uint64_t needed = std::uint64_t{File::countOf(header)} * recordSize;
    if (!checkSize(sizeof header, remaining, needed, whatEnds, report)) return false;
    return loadReported(
        report, [&] { return file.load(path); }, [](const ReportLine&) {});
}

}  // namespace

namespace check_detail {

void checkNodes(const std::string& path, FileKind kind, const Extent* extent, FileReport& report) {
    // The largest overshoot on one axis, not the straight-line distance; 0 when it is within the
    // margin or there is no box. With x from -10 to 10, a margin of 100 and the other axes inside,
    // x = 150 gives 140, and x = 60 (50 over) gives 0.
    auto far = [&](const Vec3& p) {
        if (!extent || !extent->any) return 0.0;
        const double dx =
            std::max({double{extent->low.x} - p.x, p.x - double{extent->high.x}, 0.0});
        const double dy =
            std::max({double{extent->low.y} - p.y, p.y - double{extent->high.y}, 0.0});
        const double dz =
            std::max({double{extent->low.z} - p.z, p.z - double{extent->high.z}, 0.0});
        const double d = std::max({dx, dy, dz});
        return d > extent->margin() ? d : 0.0;
    };
    // Uses extent without a null test: call it only with a d above 0, which far returns only when
    // there is an extent.
    auto farFinding = [&](const char* what, std::size_t i, double d) {
        report.add("node-far", [&](std::string& place, std::string& message) {
            place = numbered(what, i);
            message = "the node lies " + shortNumber(d) +
                      " units outside the placements' extent (" + extent->text() + ")";
        });
    };
    if (kind == FileKind::PosNodes) {
        PosNodeFile file;
        if (!loadCheckedRecords(path, kPosNodeSize, "the last node", file, report)) return;
        for (std::size_t i = 0; i < file.nodeCount; ++i) {
            const Vec3& p = file.nodes[i].position;
            if (!finite(p)) {
                report.add("not-finite", numbered("pos node", i), "the position is not finite");
            } else if (const double d = far(p); d > 0) {
                farFinding("pos node", i, d);
            }
        }
        return;
    }
    // Any kind other than PosNodes is read as AI nodes.
    AiNodeFile file;
    if (!loadCheckedRecords(path, kAiNodeSize, "the last node", file, report)) return;
    for (std::size_t i = 0; i < file.nodeCount; ++i) {
        const AiNode& node = file.nodes[i];
        const bool first = finite(node.firstPoint), second = finite(node.secondPoint);
        if (!first || !second) {
            report.add("not-finite", numbered("AI node", i),
                       std::string(!first ? "the first point" : "the second point") +
                           (!first && !second ? " and the second point are" : " is") +
                           " not finite");
            continue;
        }
        // The farther of the two points stands for the node.
        const double d = std::max(far(node.firstPoint), far(node.secondPoint));
        if (d > 0) farFinding("AI node", i, d);
    }
}

}  // namespace check_detail

}  // namespace zo
