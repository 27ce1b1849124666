// The repeated-hash finder of zocheck's checks: the hashes of a file's
// records put into buckets as they come, then each bucket looked through for
// the values it holds more than once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "check_private.h"

namespace zo::check_detail {

namespace {

// Adds to `repeated` (key: `high` and a value) the values `values` holds
// more than once, ascending: each value put into a table of four times
// their count's slots, by its low bits (mostly one look each). A run of many values on one slot
// (which only values made to collide give) has them sorted instead, so that no input takes more
// than n log n steps. A slot holds its value, the number of the bucket that
// filled it (`round`, from 1) and a mark once the value is found twice: a
// slot of another round is empty, so that the table is never cleared.
void repeatedIn(std::uint32_t* values, std::size_t n, std::uint64_t high, std::uint64_t round,
                std::vector<std::uint64_t>& table, std::vector<std::uint64_t>& repeated) {
    if (n < 2) return;
    constexpr std::size_t kLongestRun = 64;
    constexpr std::uint64_t kTold = std::uint64_t{1} << 63;
    std::size_t slots = 16;
    while (slots < 4 * n) slots *= 2;
    if (table.size() < slots) table.assign(slots, 0);
    const std::size_t mask = slots - 1;
    const std::size_t found = repeated.size();
    const std::uint64_t mine = round << 32;
    bool sorted = false;
    for (std::size_t i = 0; i < n && !sorted; ++i) {
        const std::uint64_t v = mine | values[i];
        std::size_t slot = values[i] & mask;
        for (std::size_t run = 0;; ++run, slot = (slot + 1) & mask) {
            const std::uint64_t held = table[slot] & ~kTold;
            if ((held >> 32) != round) {
                table[slot] = v;
                break;
            }
            if (held == v) {
                if (!(table[slot] & kTold)) repeated.push_back(high | values[i]);
                table[slot] |= kTold;
                break;
            }
            if (run == kLongestRun) {
                sorted = true;
                break;
            }
        }
    }
    if (sorted) {
        repeated.resize(found);
        std::sort(values, values + n);
        for (std::size_t i = 1; i < n; ++i) {
            if (values[i] == values[i - 1] &&
                (repeated.size() == found || repeated.back() != (high | values[i])))
                repeated.push_back(high | values[i]);
        }
    }
    std::sort(repeated.begin() + static_cast<std::ptrdiff_t>(found), repeated.end());
}

}  // namespace

RepeatedHashes::RepeatedHashes(std::size_t expected) : bits_(bitsFor(expected)) {
    const std::size_t buckets = std::size_t{1} << bits_;
    current_.assign(buckets, 0);
    fill_.assign(buckets, kChunk);
    owner_.reserve(expected / kChunk + buckets);
    // A count known is room taken once, its values not set before they are
    // written (a file array's memory: a large track's on huge pages).
    if (expected > 0) {
        ownRoom_ = makeFileArray<std::uint32_t>(roomFor(expected));
        chunks_ = ownRoom_.get();
        room_ = roomFor(expected);
    }
}

RepeatedHashes::RepeatedHashes(std::size_t expected, std::uint32_t* room)
    : bits_(bitsFor(expected)), chunks_(room), room_(roomFor(expected)) {
    const std::size_t buckets = std::size_t{1} << bits_;
    current_.assign(buckets, 0);
    fill_.assign(buckets, kChunk);
    owner_.reserve(expected / kChunk + buckets);
}

void RepeatedHashes::newChunk(std::size_t bucket) {
    const std::size_t begun = owner_.size();
    if (room_ != 0 && (begun + 1) * kChunk > room_) {
        // More hashes than the room was made for: on to memory of its own.
        own_.assign(chunks_, chunks_ + begun * kChunk);
        room_ = 0;
    }
    if (room_ == 0) {
        own_.resize((begun + 1) * kChunk);
        chunks_ = own_.data();
    }
    current_[bucket] = static_cast<std::uint32_t>(begun);
    owner_.push_back(static_cast<std::uint32_t>(bucket));
    fill_[bucket] = 0;
}

bool RepeatedHashes::find() {
    // Each bucket's chunks, in the order they were filled (all full but its
    // last), by a count of them per bucket.
    const std::size_t buckets = current_.size();
    std::vector<std::uint32_t> start(buckets + 1, 0);
    for (const std::uint32_t b : owner_) ++start[b + 1];
    for (std::size_t b = 1; b <= buckets; ++b) start[b] += start[b - 1];
    std::vector<std::uint32_t> order(owner_.size());
    {
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (std::size_t c = 0; c < owner_.size(); ++c)
            order[next[owner_[c]]++] = static_cast<std::uint32_t>(c);
    }
    std::vector<std::uint32_t> values;
    std::vector<std::uint64_t> table;
    for (std::size_t b = 0; b < buckets; ++b) {
        values.clear();
        for (std::uint32_t k = start[b]; k < start[b + 1]; ++k) {
            const std::uint32_t chunk = order[k];
            const std::size_t count = chunk == current_[b] ? fill_[b] : kChunk;
            values.insert(values.end(), chunks_ + chunk * kChunk, chunks_ + chunk * kChunk + count);
        }
        repeatedIn(values.data(), values.size(), std::uint64_t{b} << 32, b + 1, table, repeated_);
    }
    chunks_ = nullptr;
    room_ = 0;
    ownRoom_ = {};
    own_ = {};
    owner_ = {};
    return !repeated_.empty();
}

}  // namespace zo::check_detail
