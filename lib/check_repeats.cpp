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
// each put into a table of eight times their count's slots (a few hundred
// values' table in the cache), by its low bits (mostly one look each, and
// a slot found taken seldom enough for the processor to guess it free),
// straight from the chunks. A slot holds its value,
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
        while (slots < 8 * n) slots *= 2;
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

RepeatedHashes::RepeatedHashes(std::size_t expected)
    : bits_(bitsFor(expected)), expected_(expected) {
    buckets_.resize(std::size_t{1} << bits_);
    chunks_.reserve(expected / kChunk + buckets_.size());
    owner_.reserve(expected / kChunk + buckets_.size());
}

RepeatedHashes::RepeatedHashes(std::size_t expected, std::uint32_t* room)
    : RepeatedHashes(expected) {
    free_ = room;
    freeEnd_ = room + roomFor(expected);
}

void RepeatedHashes::newChunk(std::size_t bucket) {
    if (static_cast<std::size_t>(freeEnd_ - free_) < kChunk) {
        // The room for a count known, taken only now (its values not set
        // before they are written), or more hashes than it holds.
        const std::size_t size =
            std::max(roomFor(expected_), blocks_.empty() ? std::size_t{0} : std::size_t{1} << 16);
        blocks_.push_back(makeFileArray<std::uint32_t>(size));
        free_ = blocks_.back().get();
        freeEnd_ = free_ + size;
    }
    chunks_.push_back(free_);
    owner_.push_back(static_cast<std::uint32_t>(bucket));
    buckets_[bucket] = {free_, free_ + kChunk};
    free_ += kChunk;
}

bool RepeatedHashes::find() {
    // Each bucket's chunks, in the order they were filled (all full but its
    // last), by a count of them per bucket.
    const std::size_t buckets = buckets_.size();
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
        auto countOf = [&](std::uint32_t chunk) {
            return chunks_[chunk] + kChunk == buckets_[b].end
                       ? static_cast<std::size_t>(buckets_[b].next - chunks_[chunk])
                       : kChunk;
        };
        const std::size_t n =
            (start[b + 1] - start[b] - 1) * kChunk + countOf(order[start[b + 1] - 1]);
        if (n < 2) continue;
        const std::uint64_t high = std::uint64_t{b} << 32;
        const std::size_t found = repeated_.size();
        table.begin(n, b + 1, high);
        bool collided = false;
        for (std::uint32_t k = start[b]; k < start[b + 1] && !collided; ++k) {
            const std::uint32_t* chunkValues = chunks_[order[k]];
            const std::size_t count = countOf(order[k]);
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
            for (std::uint32_t k = start[b]; k < start[b + 1]; ++k)
                values.insert(values.end(), chunks_[order[k]],
                              chunks_[order[k]] + countOf(order[k]));
            std::sort(values.begin(), values.end());
            for (std::size_t i = 1; i < values.size(); ++i) {
                if (values[i] == values[i - 1] &&
                    (repeated_.size() == found || repeated_.back() != (high | values[i])))
                    repeated_.push_back(high | values[i]);
            }
        }
        std::sort(repeated_.begin() + static_cast<std::ptrdiff_t>(found), repeated_.end());
    }
    buckets_ = {};
    chunks_ = {};
    owner_ = {};
    blocks_.clear();
    blocks_.shrink_to_fit();
    free_ = freeEnd_ = nullptr;
    return !repeated_.empty();
}

}  // namespace zo::check_detail
