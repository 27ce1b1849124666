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

// The values of one bucket looked through for those it holds more than once:
// each put into a table of four times their count's slots, by its low bits
// (mostly one look each), straight from the chunks. A slot holds its value,
// the number of the bucket that filled it (its round, from 1) and a mark once
// the value is found twice: a slot of another round is empty, so that the
// table is never cleared. A run of many values on one slot (which only
// values made to collide give) has the bucket's values sorted instead, so
// that no input takes more than n log n steps.
class BucketTable {
public:
    // For `n` values of bucket `round` - 1, whose repeated values go into
    // `repeated` (key: `high` and the value).
    void begin(std::size_t n, std::uint64_t round, std::uint64_t high) {
        std::size_t slots = 16;
        while (slots < 4 * n) slots *= 2;
        if (table_.size() < slots) table_.assign(slots, 0);
        mask_ = slots - 1;
        round_ = round;
        high_ = high;
    }
    // False when a run grew too long: the bucket is then to be sorted.
    bool add(std::uint32_t value, std::vector<std::uint64_t>& repeated) {
        const std::uint64_t v = (round_ << 32) | value;
        std::size_t slot = value & mask_;
        for (std::size_t run = 0; run <= kLongestRun; ++run, slot = (slot + 1) & mask_) {
            const std::uint64_t held = table_[slot] & ~kTold;
            if ((held >> 32) != round_) {
                table_[slot] = v;
                return true;
            }
            if (held == v) {
                if (!(table_[slot] & kTold)) repeated.push_back(high_ | value);
                table_[slot] |= kTold;
                return true;
            }
        }
        return false;
    }

private:
    static constexpr std::size_t kLongestRun = 64;
    static constexpr std::uint64_t kTold = std::uint64_t{1} << 63;
    std::vector<std::uint64_t> table_;
    std::size_t mask_ = 0;
    std::uint64_t round_ = 0, high_ = 0;
};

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
    BucketTable table;
    std::vector<std::uint32_t> values;  // of a bucket to be sorted
    for (std::size_t b = 0; b < buckets; ++b) {
        if (start[b + 1] == start[b]) continue;
        // All the bucket's chunks are full but its last.
        const std::size_t n = (start[b + 1] - start[b] - 1) * kChunk + fill_[b];
        if (n < 2) continue;
        const std::uint64_t high = std::uint64_t{b} << 32;
        const std::size_t found = repeated_.size();
        table.begin(n, b + 1, high);
        bool collided = false;
        for (std::uint32_t k = start[b]; k < start[b + 1] && !collided; ++k) {
            const std::uint32_t chunk = order[k];
            const std::uint32_t* chunkValues = chunks_ + chunk * kChunk;
            const std::size_t count = chunk == current_[b] ? fill_[b] : kChunk;
            for (std::size_t i = 0; i < count; ++i) {
                if (!table.add(chunkValues[i], repeated_)) {
                    collided = true;
                    break;
                }
            }
        }
        if (collided) {
            repeated_.resize(found);
            values.clear();
            for (std::uint32_t k = start[b]; k < start[b + 1]; ++k) {
                const std::uint32_t chunk = order[k];
                const std::size_t count = chunk == current_[b] ? fill_[b] : kChunk;
                values.insert(values.end(), chunks_ + chunk * kChunk,
                              chunks_ + chunk * kChunk + count);
            }
            std::sort(values.begin(), values.end());
            for (std::size_t i = 1; i < values.size(); ++i) {
                if (values[i] == values[i - 1] &&
                    (repeated_.size() == found || repeated_.back() != (high | values[i])))
                    repeated_.push_back(high | values[i]);
            }
        }
        std::sort(repeated_.begin() + static_cast<std::ptrdiff_t>(found), repeated_.end());
    }
    chunks_ = nullptr;
    room_ = 0;
    ownRoom_ = {};
    own_ = {};
    owner_ = {};
    return !repeated_.empty();
}

}  // namespace zo::check_detail
