#include "zo/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Where drawRandom cannot use the system's random(), it draws from
// PortableRandom; the two must agree for every seed, so that a program makes
// the same choice from the same seed on every system.
TEST(PortableRandom, DrawsTheSequenceOfTheSystemGenerator) {
    for (const unsigned int seed :
         {0u, 1u, 2u, 37u, 1766372400u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        ::srandom(seed);
        platform::PortableRandom portable(seed);
        for (int i = 0; i < 2000; ++i) {
            const long expected = ::random();
            ASSERT_EQ(portable.next(), expected) << "seed " << seed << ", draw " << i;
        }
    }
}

TEST(PortableRandom, DrawsStayBelowTwoToThe31) {
    platform::PortableRandom portable(12345);
    std::int32_t largest = 0;
    for (int i = 0; i < 100000; ++i) {
        const std::int32_t value = portable.next();
        ASSERT_GE(value, 0);
        largest = std::max(largest, value);
    }
    EXPECT_GT(largest, 0x7FF00000);  // the whole range is used, not 15 bits of it
}

}  // namespace
