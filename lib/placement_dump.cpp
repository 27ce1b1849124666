#include "zo/placement_dump.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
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

namespace {

// "%g" of a float whose six significant digits printf writes in fixed
// notation, by integers alone: a float is m * 2^e with m below 2^24, so
// m * 10^k for k up to 11 is exact in 64 bits, and the rounding to six
// digits (halfway cases to even, as printf rounds the exact value) is
// decided on the exact remainder. Null for a value this does not take (zero,
// not finite, below 1e-5 or from 1e6, or six digits that printf writes with
// an exponent): the general conversion takes those.
char* putFixedGeneral(char* out, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 31) != 0;
    const std::uint32_t biased = (bits >> 23) & 0xFF;
    const double magnitude = std::fabs(static_cast<double>(value));
    if (biased == 0 || biased == 0xFF || !(magnitude >= 1e-5) || !(magnitude < 1e6)) return nullptr;
    const std::uint64_t m = (bits & 0x7FFFFF) | 0x800000;
    const int e = static_cast<int>(biased) - 150;  // value = m * 2^e
    static constexpr std::uint64_t kPowers[12] = {1,         10,         100,         1000,
                                                  10000,     100000,     1000000,     10000000,
                                                  100000000, 1000000000, 10000000000, 100000000000};
    static constexpr double kBounds[11] = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1,
                                           1e1,  1e2,  1e3,  1e4,  1e5};
    // The decimal exponent, estimated; the six digits correct it.
    int exponent = -5;
    while (exponent < 5 && magnitude >= kBounds[exponent + 6]) ++exponent;
    std::uint64_t digits = 0;
    for (int tries = 0; tries < 3; ++tries) {
        const int k = 5 - exponent;
        if (k < 0 || k > 11) return nullptr;
        const std::uint64_t scaled = m * kPowers[k];
        if (e >= 0) {
            digits = scaled << e;
        } else {
            const int shift = -e;
            digits = scaled >> shift;
            const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
            const std::uint64_t half = std::uint64_t{1} << (shift - 1);
            if (rest > half || (rest == half && (digits & 1) != 0)) ++digits;
        }
        if (digits >= 1000000)
            ++exponent;
        else if (digits < 100000)
            --exponent;
        else
            break;
    }
    if (digits < 100000 || digits >= 1000000 || exponent < -4 || exponent > 5) return nullptr;
    char six[6];
    for (int i = 5; i >= 0; --i) {
        six[i] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    int last = 5;  // the last digit written: trailing zeros after the point go
    while (last > exponent && last > 0 && six[last] == '0') --last;
    if (negative) *out++ = '-';
    if (exponent >= 0) {
        out = std::copy(six, six + exponent + 1, out);
        if (last > exponent) {
            *out++ = '.';
            out = std::copy(six + exponent + 1, six + last + 1, out);
        }
    } else {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -exponent - 1, '0');
        out = std::copy(six, six + last + 1, out);
    }
    return out;
}

}  // namespace

// The C++ library defines both conversions as printf's in the C locale, for
// every value: NaN and infinity, subnormals, and the halfway cases rounded
// as printf rounds them. Its general conversion with a precision parses no
// format but still takes most of a listing's time; the positions of a track
// (a metre to a few kilometres, with fractions) take the integer way.
char* putGeneral(char* out, float value) {
    if (char* end = putFixedGeneral(out, value)) return end;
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
