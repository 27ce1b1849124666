#include "placement_dump.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "zo/ascii.h"
#include "zo/file_access.h"
#include "zo/placement_file.h"

using namespace zo;

namespace {

constexpr double kTwoPi = 6.283185307179586;

constexpr std::size_t kNameSize = sizeof(PlacementRecord::name);

void printRecord(const PlacementRecord& record) {
    // A name that fills its whole field has no terminator there; it is shown
    // as those characters and nothing beyond.
    char name[kNameSize + 1];
    std::memcpy(name, record.name, kNameSize);
    name[kNameSize] = '\0';

    const Vec3& p = record.position;
    if (!equalIgnoringCase(name, "startpos")) {
        std::printf("%8s.prm at X %g, Y %g, Z %g\n", name, static_cast<double>(p.x),
                    static_cast<double>(p.y), static_cast<double>(p.z));
        return;
    }
    std::printf("-----------------\nStartpos instance:\n");
    std::printf("STARTPOS        %g %g %g\n", static_cast<double>(p.x), static_cast<double>(p.y),
                static_cast<double>(p.z));
    // The third row of the rotation is the pointing direction; its first and
    // third entries are its horizontal part.
    const float rotation = startRotation(record.rotation[6], record.rotation[8]);
    if (rotation < -1.0f) {
        std::printf("(rotation unknown: Instance points up- or downwards!)\n");
    } else {
        std::printf("STARTROT        %4.2f\n", static_cast<double>(rotation));
    }
    std::printf("-----------------\n");
}

}  // namespace

float startRotation(float a, float b) {
    // A direction with a NaN or an infinite part has no heading to give.
    if (!std::isfinite(a) || !std::isfinite(b)) return kRotationUnknown;
    const double da = a;
    const double db = b;
    const double wideLength = std::sqrt(da * da + db * db);
    const float length = static_cast<float>(wideLength);
    if (static_cast<double>(length) < 0.1) return kRotationUnknown;
    // A direction longer than the largest float has an infinite rounded
    // length, which would make every quotient 0; it is divided by the length
    // in double instead. |a| never exceeds either length, each rounded from a
    // value not smaller than |a|, so the arc cosine is always defined.
    const double divisor = std::isinf(length) ? wideLength : static_cast<double>(length);
    const double ac = std::acos(da / divisor);
    const float angle = static_cast<float>(b < 0.0f ? ac : kTwoPi - ac);
    double whole;
    return static_cast<float>(std::modf(static_cast<double>(angle) / kTwoPi + 0.25, &whole));
}

bool dumpPlacements(std::FILE* stream, const std::string& path) {
    PlacementFile::Header header;
    if (!PlacementFile::readHeader(stream, path, header)) return false;
    const std::size_t count = PlacementFile::countOf(header);
    PlacementRecord record;
    for (std::size_t i = 0; i < count; ++i) {
        if (!readBlock(&record, sizeof record, 1, stream, path)) return false;
        printRecord(record);
    }
    return true;
}
