// The repeated-hash finder under zocheck's placements-twice and
// same-vertex-twice findings: every hash added more than once is told, and
// no other, whatever the buckets' fill, its memory or hashes made to
// collide.
#include "check_private.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

using zo::check_detail::RepeatedHashes;

namespace {

struct RepeatCase {
    const char* name;
    std::size_t distinct;  // hashes added
    std::size_t twice;     // of them added again (a few a third time)
    std::size_t expected;  // the count the finder is made for (0: not known)
    bool room;             // chunks in a room made for `expected`
    bool colliding;        // hashes alike in every bit the finder's slots look at
};

const RepeatCase kRepeatCases[] = {
    {"NoneRepeat", 5000, 0, 5000, false, false},
    {"SomeRepeat", 20000, 300, 20300, false, false},
    {"CountNotKnown", 20000, 300, 0, false, false},
    {"InARoom", 20000, 300, 20300, true, false},
    {"MoreThanTheRoomWasMadeFor", 20000, 300, 2000, true, false},
    {"MadeToCollide", 600, 40, 640, false, true},
};

class RepeatTable : public testing::TestWithParam<RepeatCase> {};

TEST_P(RepeatTable, TellsExactlyTheHashesAddedMoreThanOnce) {
    const RepeatCase& c = GetParam();
    std::mt19937_64 random(12345);
    std::vector<std::uint64_t> hashes;
    for (std::size_t i = 0; i < c.distinct; ++i)
        // Colliding: the top bit alike (one bucket), and the kept bits' low
        // ones zero (one slot of the table), so that only their order tells
        // them apart.
        hashes.push_back(c.colliding ? (std::uint64_t{i} + 1) << 44 : random());
    std::vector<std::uint64_t> added = hashes;
    for (std::size_t i = 0; i < c.twice; ++i) {
        added.push_back(hashes[i * 7 % hashes.size()]);
        if (i % 5 == 0) added.push_back(hashes[i * 7 % hashes.size()]);
    }
    std::shuffle(added.begin(), added.end(), random);
    std::map<std::uint64_t, int> times;
    for (const std::uint64_t h : added) ++times[h];

    std::vector<std::uint32_t> room(c.room ? RepeatedHashes::roomFor(c.expected) : 0);
    RepeatedHashes finder =
        c.room ? RepeatedHashes(c.expected, room.data()) : RepeatedHashes(c.expected);
    for (const std::uint64_t h : added) finder.add(h);
    EXPECT_EQ(finder.find(), c.twice > 0);
    std::size_t told = 0;
    for (const auto& [hash, count] : times) {
        EXPECT_EQ(finder.repeats(hash), count > 1) << hash;
        told += finder.repeats(hash);
    }
    EXPECT_EQ(told, c.twice);
    EXPECT_FALSE(finder.repeats(c.colliding ? (std::uint64_t{c.distinct} + 9) << 44 : random()));
}

INSTANTIATE_TEST_SUITE_P(Repeats, RepeatTable, testing::ValuesIn(kRepeatCases),
                         [](const testing::TestParamInfo<RepeatCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
