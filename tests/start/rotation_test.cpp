// Unit tests of the start rotation that zostart derives from a direction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "scratch.h"
#include "zo/placement_dump.h"

using namespace zo;

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The heading computed another way: the two-argument arc tangent of x over z
// as a fraction of a turn, taken modulo 1.
double heading(float a, float b) {
    const double turn = std::atan2(static_cast<double>(a), static_cast<double>(b)) / kTwoPi;
    return turn < 0 ? turn + 1 : turn;
}

TEST(StartRotation, AgreesWithTheArcTangentAllRoundTheCircle) {
    for (int step = 0; step < 3600; ++step) {
        const double angle = step * kTwoPi / 3600;
        for (float length : {0.1f, 1.0f, 250.0f}) {
            const float a = static_cast<float>(std::sin(angle)) * length;
            const float b = static_cast<float>(std::cos(angle)) * length;
            if (std::sqrt(double{a} * a + double{b} * b) < 0.1)
                continue;  // rounded below the limit
            const float r = startRotation(a, b);
            ASSERT_GE(r, 0.0f) << a << ", " << b;
            ASSERT_LT(r, 1.0f) << a << ", " << b;
            // Near a whole turn either end of [0, 1) is the same heading.
            const double difference = std::fabs(r - heading(a, b));
            EXPECT_LT(std::fmin(difference, 1 - difference), 1e-5) << a << ", " << b;
        }
    }
}

TEST(StartRotation, ShortDirectionsAreUnknown) {
    for (const auto& [a, b] : {std::pair{0.05f, 0.05f}, std::pair{0.0f, 0.09f},
                               std::pair{0.0f, 0.0f}, std::pair{-0.07f, 0.07f}}) {
        EXPECT_EQ(startRotation(a, b), kRotationUnknown) << a << ", " << b;
    }
    EXPECT_NE(startRotation(0.0f, 0.1f), kRotationUnknown);  // the float nearest 0.1 lies above 0.1
}

// The two floats (x, z) of a direction kept as a fixture.
std::pair<float, float> fixtureDirection(const std::string& name) {
    const std::string bytes =
        testsupport::readBytes(std::string(ZO_FIXTURES) + "/start_rotation/" + name);
    EXPECT_EQ(bytes.size(), 8u) << name;
    float a = 0, b = 0;
    if (bytes.size() == 8) {
        std::memcpy(&a, bytes.data(), 4);
        std::memcpy(&b, bytes.data() + 4, 4);
    }
    return {a, b};
}

TEST(StartRotation, DirectionWithoutAHeadingIsUnknown) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const auto [nanX, z] = fixtureDirection("nan-x.bin");
    ASSERT_TRUE(std::isnan(nanX));
    for (const auto& [a, b] : {std::pair{nanX, z}, std::pair{z, nanX}, std::pair{kInfinity, 1.0f},
                               std::pair{1.0f, -kInfinity}, std::pair{-kInfinity, kInfinity}}) {
        EXPECT_EQ(startRotation(a, b), kRotationUnknown) << a << ", " << b;
    }
}

// Its length rounds to an infinite float; the heading must not suffer.
TEST(StartRotation, DirectionLongerThanTheLargestFloat) {
    const auto [a, b] = fixtureDirection("beyond-float-range.bin");
    ASSERT_GT(std::sqrt(double{a} * a + double{b} * b), double{std::numeric_limits<float>::max()});
    EXPECT_NEAR(startRotation(a, b), heading(a, b), 1e-5);
    const float largest = std::numeric_limits<float>::max();
    EXPECT_NEAR(startRotation(largest, largest), 0.125, 1e-5);
    EXPECT_NEAR(startRotation(-largest, largest), 0.875, 1e-5);
}

TEST(StartRotation, ZeroOfEitherSignCountsAsNotNegative) {
    EXPECT_FLOAT_EQ(startRotation(1.0f, 0.0f), 0.25f);
    EXPECT_FLOAT_EQ(startRotation(1.0f, -0.0f), 0.25f);
    EXPECT_FLOAT_EQ(startRotation(-1.0f, -0.0f), 0.75f);
}

}  // namespace
