// Any two floats as the horizontal part (x, z) of a start instance's
// direction: the rotation is the unknown marker exactly when the direction is
// shorter than 0.1 (or not a direction at all), else a fraction of a turn in
// [0, 1) that agrees with the two-argument arc tangent.
#include <cmath>
#include <cstring>

#include "fuzz_support.h"
#include "zo/placement_dump.h"

using namespace zo;

namespace {

constexpr long double kTwoPi = 6.283185307179586476925286766559L;

// The length's rounding to single precision moves the limit by at most this
// much, relatively; within it either answer is right.
constexpr long double kLimitBand = 1e-6L;

// The arc cosine near a whole or half turn turns the length's rounding error
// (2^-24) into up to sqrt(2 * 2^-24) radians; in turns, with room to spare.
constexpr long double kTurnTolerance = 1e-4L;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size != 8) return 0;
    float a, b;
    std::memcpy(&a, data, 4);
    std::memcpy(&b, data + 4, 4);
    const float r = startRotation(a, b);

    if (!std::isfinite(a) || !std::isfinite(b)) {
        FUZZ_CHECK(r == kRotationUnknown);
        return 0;
    }
    const long double length = std::hypot(static_cast<long double>(a), static_cast<long double>(b));
    if (r == kRotationUnknown) {
        FUZZ_CHECK(length < 0.1L * (1 + kLimitBand));
        return 0;
    }
    FUZZ_CHECK(length >= 0.1L * (1 - kLimitBand));
    FUZZ_CHECK(r >= 0.0f && r < 1.0f);
    long double turn =
        std::atan2(static_cast<long double>(a), static_cast<long double>(b)) / kTwoPi;
    if (turn < 0) turn += 1;
    // Either end of [0, 1) is the same heading.
    const long double difference = std::fabs(static_cast<long double>(r) - turn);
    FUZZ_CHECK(std::fmin(difference, 1 - difference) < kTurnTolerance);
    return 0;
}
