// zostart's numbers against printf's, bit for bit: the listing writes them
// without printf, and must write the same bytes as the C library does.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "zo/placement_dump.h"

using namespace zo;

namespace {

using Limits = std::numeric_limits<float>;

std::string printed(const char* format, float value) {
    char text[kNumberRoom];
    const int length = std::snprintf(text, sizeof text, format, static_cast<double>(value));
    return std::string(text, static_cast<std::size_t>(length));
}

std::string listed(char* (*put)(char*, float), float value) {
    char text[kNumberRoom];
    return std::string(text, put(text, value));
}

// The values where a conversion goes wrong first: both zeros, the ends of
// the subnormals and of the normal range, infinities, NaNs of both signs and
// with a payload, the points where "%g" changes to and from its exponent
// form, and where either form carries into a new digit.
std::vector<float> edges() {
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 Limits::denorm_min(),
                                 -Limits::denorm_min(),
                                 std::bit_cast<float>(0x007FFFFFu),  // the largest subnormal
                                 Limits::min(),
                                 -Limits::min(),
                                 Limits::max(),
                                 -Limits::max(),
                                 Limits::infinity(),
                                 -Limits::infinity(),
                                 Limits::quiet_NaN(),
                                 -Limits::quiet_NaN(),
                                 std::bit_cast<float>(0x7F800001u),  // a signalling NaN
                                 std::bit_cast<float>(0xFFC12345u),
                                 1e-5f,
                                 1e-4f,
                                 9.99999e-5f,
                                 0.0001f,
                                 999999.0f,
                                 999999.5f,
                                 1e6f,
                                 999.995f,
                                 0.995f,
                                 0.999f,
                                 0.9999999f,
                                 9.995f,
                                 -9.995f,
                                 1.0f,
                                 -1.0f,
                                 0.1f,
                                 16777216.0f,
                                 3.4e38f};
    for (int exponent = -45; exponent <= 38; ++exponent) {
        const float power = std::pow(10.0f, static_cast<float>(exponent));
        values.push_back(power);
        values.push_back(std::nextafter(power, 0.0f));
        values.push_back(std::nextafter(power, Limits::infinity()));
    }
    return values;
}

// Numbers that lie exactly halfway between two texts of the precision: seven
// significant digits ending in 5 for "%g" (1234565, 123456.5, 12345.25,
// 1234.125), and a third decimal of 5 for "%.2f" (k + 0.125, 0.375, ...).
// printf rounds these to even; a conversion that rounds half up differs.
std::vector<float> halfwayGeneral() {
    std::vector<float> values;
    for (std::uint32_t m = 1000005; m <= 9999995; m += 10) {
        values.push_back(static_cast<float>(m));
        if (m % 5 == 0) values.push_back(static_cast<float>(m / 10.0));
        if (m % 25 == 0) values.push_back(static_cast<float>(m / 100.0));
        if (m % 125 == 0) values.push_back(static_cast<float>(m / 1000.0));
    }
    return values;
}

std::vector<float> halfwayFixed() {
    std::vector<float> values;
    for (int whole = -2000; whole <= 2000; ++whole) {
        for (const float eighth : {0.125f, 0.375f, 0.625f, 0.875f}) {
            values.push_back(static_cast<float>(whole) + eighth);
        }
    }
    return values;
}

struct Form {
    const char* name;
    const char* format;
    char* (*put)(char*, float);
    std::vector<float> (*halfway)();
};
const Form kForms[] = {
    {"position", "%g", putGeneral, halfwayGeneral},
    {"rotation", "%4.2f", putRotation, halfwayFixed},
};

TEST(ListingNumbers, EveryEdgeAndHalfwayCaseAsPrintfWritesIt) {
    for (const Form& form : kForms) {
        std::vector<float> values = edges();
        const std::vector<float> halfway = form.halfway();
        values.insert(values.end(), halfway.begin(), halfway.end());
        for (const float value : values) {
            ASSERT_EQ(listed(form.put, value), printed(form.format, value))
                << form.name << ", bits 0x" << std::hex << std::bit_cast<std::uint32_t>(value);
        }
    }
}

// The positions of a track, from 1e-5 to a million (the range the listing
// converts by integers): every 61st float of it, both signs, so that each
// binade's digits, its carries into a seventh digit and its switch between
// the plain and the exponent form are met.
TEST(ListingNumbers, TheFloatsOfATracksRangeAsPrintfWritesThem) {
    const std::uint32_t from = std::bit_cast<std::uint32_t>(9e-6f);
    const std::uint32_t to = std::bit_cast<std::uint32_t>(1.1e6f);
    for (std::uint32_t u = from; u < to; u += 61) {
        for (const float value : {std::bit_cast<float>(u), -std::bit_cast<float>(u)}) {
            ASSERT_EQ(listed(putGeneral, value), printed("%g", value))
                << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(value);
        }
    }
}

// Random bit patterns cover every exponent evenly; random rotations cover
// the values the start rotation actually takes.
TEST(ListingNumbers, RandomFloatsAsPrintfWritesThem) {
    std::mt19937 bits(20261225);
    std::uniform_real_distribution<float> turn(0.0f, 1.0f);
    for (int i = 0; i < 1000000; ++i) {
        const float any = std::bit_cast<float>(static_cast<std::uint32_t>(bits()));
        const float rotation = turn(bits);
        for (const Form& form : kForms) {
            for (const float value : {any, rotation}) {
                ASSERT_EQ(listed(form.put, value), printed(form.format, value))
                    << form.name << ", bits 0x" << std::hex << std::bit_cast<std::uint32_t>(value);
            }
        }
    }
}

}  // namespace
