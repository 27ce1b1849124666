#include "zo/placement_dump.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "zo/ascii.h"
#include "zo/file_access.h"
#include "zo/placement_file.h"
#include "zo/text.h"

namespace zo {

namespace {

constexpr double kTwoPi = 6.283185307179586;

constexpr std::size_t kNameSize = sizeof(PlacementRecord::name);

// A line of the listing, put together in place and written in one piece: a
// million records are a million lines, and printf's parsing of its format
// for each would cost more than the numbers themselves.
class Line {
public:
    Line& operator<<(std::string_view text) {
        end_ = std::copy(text.begin(), text.end(), end_);
        return *this;
    }
    Line& operator<<(float value) {
        end_ = putGeneral(end_, value);
        return *this;
    }
    // The name right-aligned in 8 characters, as "%8s" writes it.
    Line& name(std::string_view text) {
        if (text.size() < 8) end_ = std::fill_n(end_, 8 - text.size(), ' ');
        return *this << text;
    }
    Line& rotation(float value) {
        end_ = putRotation(end_, value);
        return *this;
    }
    void write() {
        std::fwrite(text_, 1, static_cast<std::size_t>(end_ - text_), stdout);
        end_ = text_;
    }
    std::string_view text() const { return {text_, static_cast<std::size_t>(end_ - text_)}; }

private:
    // The longest line: a name of 24 characters, each escaped as four, and
    // three numbers.
    char text_[4 * kNameSize + 32 + 3 * kNumberRoom];
    char* end_ = text_;
};

void listRecord(const PlacementRecord& record, NameDisplay display, Line& line) {
    // A name that fills its whole field has no terminator there; it is shown
    // as those characters and nothing beyond.
    char name[kNameSize + 1];
    std::memcpy(name, record.name, kNameSize);
    name[kNameSize] = '\0';

    const Vec3& p = record.position;
    if (!isStartInstance(record)) {
        std::string escapedName;
        std::string_view shown = name;
        if (display == NameDisplay::Escaped) shown = escapedName = terminalEscaped(name);
        line.name(shown) << ".prm at X " << p.x << ", Y " << p.y << ", Z " << p.z << "\n";
        return;
    }
    line << "-----------------\nStartpos instance:\n";
    line << "STARTPOS        " << p.x << " " << p.y << " " << p.z << "\n";
    // The third row of the rotation is the pointing direction; its first and
    // third entries are its horizontal part.
    const float rotation = startRotation(record.rotation[6], record.rotation[8]);
    if (rotation < -1.0f) {
        line << "(rotation unknown: Instance points up- or downwards!)\n";
    } else {
        line << "STARTROT        ";
        line.rotation(rotation) << "\n";
    }
    line << "-----------------\n";
}

void printRecord(const PlacementRecord& record, NameDisplay display) {
    Line line;
    listRecord(record, display, line);
    line.write();
}

}  // namespace

std::string placementListing(const PlacementRecord& record) {
    Line line;
    listRecord(record, NameDisplay::AsStored, line);
    return std::string(line.text());
}

// The C++ library defines both conversions as printf's in the C locale, for
// every value: NaN and infinity, subnormals, and the halfway cases rounded
// as printf rounds them.
char* putGeneral(char* out, float value) {
    return std::to_chars(out, out + kNumberRoom, static_cast<double>(value),
                         std::chars_format::general, 6)
        .ptr;
}

char* putRotation(char* out, float value) {
    char digits[kNumberRoom];
    char* end = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value),
                              std::chars_format::fixed, 2)
                    .ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    if (length < 4) out = std::fill_n(out, 4 - length, ' ');
    return std::copy(digits, end, out);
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

bool isStartInstance(const PlacementRecord& record) {
    return equalIgnoringCase(placementModelName(record), kStartModel);
}

bool dumpPlacements(std::FILE* stream, const std::string& path, NameDisplay display) {
    PlacementFile::Header header;
    if (!PlacementFile::readHeader(stream, path, header)) return false;
    const std::size_t count = PlacementFile::countOf(header);
    PlacementRecord record;
    for (std::size_t i = 0; i < count; ++i) {
        if (!readBlock(&record, sizeof record, 1, stream, path)) return false;
        printRecord(record, display);
    }
    return true;
}

}  // namespace zo
