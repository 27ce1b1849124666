#include "zo/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "zo/file_array.h"

using namespace zo;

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

// Every size gives a block of its own that holds all its bytes; on Linux one
// of a megabyte or more starts on a huge page, so that huge pages can back it
// to its end.
TEST(AllocateFilledWhole, BlocksHoldTheirSizeAndLargeOnesStartOnAHugePage) {
    constexpr std::size_t kMegabyte = std::size_t{1} << 20;
    const std::size_t sizes[] = {
        0, 1, 4096, kMegabyte - 1, kMegabyte, 2 * kMegabyte, 2 * kMegabyte + 1, 60 * 65535};
    std::vector<void*> blocks;
    for (const std::size_t size : sizes) {
        void* block = platform::allocateFilledWhole(size);
        ASSERT_NE(block, nullptr) << size;
        std::memset(block, static_cast<int>(size & 0xFF), size);
        for (void* other : blocks) EXPECT_NE(block, other) << size;
        blocks.push_back(block);
#ifdef __linux__
        if (size >= kMegabyte) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2 * kMegabyte), 0u) << size;
        }
#endif
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
        if (sizes[i] > 0) {
            EXPECT_EQ(bytes[sizes[i] - 1], sizes[i] & 0xFF) << sizes[i];
        }
        platform::releaseFilledWhole(blocks[i]);
    }
}

// A count whose bytes no size can hold is refused as memory that is not
// there, not wrapped round into a small block.
TEST(FileArray, CountBeyondEverySizeIsRefused) {
    struct Record {
        char bytes[24];
    };
    EXPECT_THROW(makeFileArray<Record>(SIZE_MAX / sizeof(Record) + 1), std::bad_alloc);
    EXPECT_THROW(makeFileArray<Record>(SIZE_MAX), std::bad_alloc);
    const FileArray<Record> none = makeFileArray<Record>(0);
    EXPECT_NE(none, nullptr);  // present, also with no records
}

}  // namespace
