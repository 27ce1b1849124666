#include "placement_dump.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "zo/ascii.h"
#include "zo/file_access.h"
#include "zo/placement_file.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

constexpr std::size_t kNameSize = sizeof(PlacementRecord::name);

void printRecord(const PlacementRecord& record) {
    const std::string text = placementListing(record);
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// printf into a string: the listing's lines are short.
template <class... Args>
void appendFormatted(std::string& out, const char* format, Args... args) {
    char line[256];
    const int n = std::snprintf(line, sizeof line, format, args...);
    if (n > 0) out.append(line, std::min(static_cast<std::size_t>(n), sizeof line - 1));
}

}  // namespace

std::string placementListing(const PlacementRecord& record) {
    // A name that fills its whole field has no terminator there; it is shown
    // as those characters and nothing beyond.
    char name[kNameSize + 1];
    std::memcpy(name, record.name, kNameSize);
    name[kNameSize] = '\0';

    std::string out;
    const Vec3& p = record.position;
    if (!equalIgnoringCase(name, "startpos")) {
        appendFormatted(out, "%8s.prm at X %g, Y %g, Z %g\n", name, static_cast<double>(p.x),
                        static_cast<double>(p.y), static_cast<double>(p.z));
        return out;
    }
    out += "-----------------\nStartpos instance:\n";
    appendFormatted(out, "STARTPOS        %g %g %g\n", static_cast<double>(p.x),
                    static_cast<double>(p.y), static_cast<double>(p.z));
    // The third row of the rotation is the pointing direction; its first and
    // third entries are its horizontal part.
    const float rotation = startRotation(record.rotation[6], record.rotation[8]);
    if (rotation < -1.0f) {
        out += "(rotation unknown: Instance points up- or downwards!)\n";
    } else {
        appendFormatted(out, "STARTROT        %4.2f\n", static_cast<double>(rotation));
    }
    out += "-----------------\n";
    return out;
}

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
