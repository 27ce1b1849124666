// What the parts of zocheck's checks share: the loads that turn a file's
// size and reading into findings, and the checks of one kind of content.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zo/check.h"
#include "zo/file_array.h"
#include "zo/file_kind.h"
#include "zo/instance_mesh.h"
#include "zo/placement_file.h"
#include "zo/platform.h"
#include "zo/report.h"
#include "zo/vec3.h"

namespace zo::check_detail {

std::string numbered(const char* what, std::size_t n);
// A number as %g prints it.
std::string shortNumber(double value);
std::string withoutLineEnd(std::string text);
// The finding file-read of a step that failed: the last line it reported
// (captured in `lines`), else `otherwise`.
void addReadFailure(FileReport& report, const std::vector<ReportLine>& lines,
                    const char* otherwise);
inline bool finite(const Vec3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The hashes of a file's records that repeat, found by a pass of their own
// over the records, which a file of distinct records mostly needs none of.
// Each hash added is kept by its top 32 + `bits` bits (4 bytes a record):
// the top `bits` choose one of 2^bits buckets, filled a chunk at a time, so
// that nothing is sorted nor moved while the records are read, and each
// bucket, a few hundred hashes, is then looked through in the cache.
class RepeatedHashes {
public:
    // For about `expected` hashes; 0 when their count is not known.
    explicit RepeatedHashes(std::size_t expected);
    // The same, its chunks in `room` (roomFor(expected) values, kept by the
    // caller until find), which may lie in memory taken already.
    RepeatedHashes(std::size_t expected, std::uint32_t* room);
    // The values a room for `expected` hashes holds: all of them in chunks,
    // with every bucket's last chunk part empty.
    static std::size_t roomFor(std::size_t expected) {
        return expected + (std::size_t{1} << bitsFor(expected)) * kChunk;
    }

    void add(std::uint64_t hash) {
        const std::size_t bucket = bits_ == 0 ? 0 : static_cast<std::size_t>(hash >> (64 - bits_));
        Bucket& to = buckets_[bucket];
        if (to.next == to.end) newChunk(bucket);
        *to.next++ = static_cast<std::uint32_t>(hash >> (32 - bits_));
    }
    // Finds the repeated ones, after the last add; true when there are any.
    bool find();
    // After find: whether `hash` is one of those kept more than once (its
    // bits kept, that is: a record of a repeated hash may still differ in
    // the rest of its bits from the others).
    bool repeats(std::uint64_t hash) const {
        return std::binary_search(repeated_.begin(), repeated_.end(), hash >> (32 - bits_));
    }

private:
    static constexpr std::size_t kChunk = 64;
    // A few hundred hashes to a bucket, at most 2048 buckets (their chunks
    // being filled stay in the cache); 2048 for a count not known.
    static int bitsFor(std::size_t expected) {
        int bits = expected == 0 ? 11 : 0;
        while (bits < 11 && (std::size_t{256} << bits) < expected) ++bits;
        return bits;
    }
    void newChunk(std::size_t bucket);

    // Where a bucket's next value goes, in the chunk it fills (both null
    // before its first): one place to look at for each value added.
    struct Bucket {
        std::uint32_t* next = nullptr;
        std::uint32_t* end = nullptr;
    };

    int bits_ = 0;
    std::size_t expected_ = 0;
    std::vector<Bucket> buckets_;
    std::vector<std::uint32_t*> chunks_;  // per chunk, its values
    std::vector<std::uint32_t> owner_;    // per chunk, its bucket
    // The room not yet given to a chunk: the room given, or blocks_'.
    std::uint32_t* free_ = nullptr;
    std::uint32_t* freeEnd_ = nullptr;
    // Memory of its own (a file array's: a large track's on huge pages),
    // taken once for a count known and again for hashes beyond it.
    std::vector<FileArray<std::uint32_t>> blocks_;
    std::vector<std::uint64_t> repeated_;
};

// Each half of `word`, two numbers of a record, with a -0 (its sign bit
// alone) made 0: records equal but for the sign of a zero are the same.
inline std::uint64_t withoutNegativeZeros(std::uint64_t word) {
    constexpr std::uint64_t kLowSign = 0x80000000u, kHighSign = kLowSign << 32;
    constexpr std::uint64_t kLow = 0xFFFFFFFFu, kHigh = kLow << 32;
    if ((word & kLow) == kLowSign) word &= kHigh;
    if ((word & kHigh) == kHighSign) word &= kLow;
    return word;
}

// The same for every word of a record's numbers. Most records have no -0,
// told first by one test of all their words: in each word xor its signs,
// a half that was a -0 is then zero, which the sum's borrow shows (the low
// half's borrow into the high one only when the low half is such a zero).
template <std::size_t N>
void dropNegativeZeros(std::uint64_t (&words)[N]) {
    constexpr std::uint64_t kSigns = 0x8000000080000000ull, kLowOnes = 0x0000000100000001ull;
    std::uint64_t any = 0;
    for (const std::uint64_t word : words) {
        const std::uint64_t x = word ^ kSigns;
        any |= (x - kLowOnes) & ~x & kSigns;
    }
    if (any == 0) return;
    for (std::uint64_t& word : words) word = withoutNegativeZeros(word);
}

// A 64-bit hash of `words`: the sum of a term of each, the word multiplied
// by a constant of its place (so that the products need not wait for one
// another), then mixed. Records that share some words (a name) may add
// those words' terms once for all.
inline constexpr std::uint64_t kHashOdd[] = {
    0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0xD6E8FEB86659FD93ull,
    0xFF51AFD7ED558CCDull, 0xC4CEB9FE1A85EC53ull, 0x94D049BB133111EBull, 0xBF58476D1CE4E5B9ull,
    0x2545F4914F6CDD1Dull, 0x9FB21C651E98DF25ull};
inline std::uint64_t hashTerm(std::uint64_t word, std::size_t place) {
    return (word ^ (word >> 31)) * kHashOdd[place];
}
inline std::uint64_t hashMix(std::uint64_t sum) {
    sum ^= sum >> 29;
    sum *= 0xBF58476D1CE4E5B9ull;
    return sum ^ (sum >> 32);
}
template <std::size_t N>
std::uint64_t hashWords64(const std::uint64_t (&words)[N]) {
    static_assert(N <= std::size(kHashOdd));
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < N; ++i) sum += hashTerm(words[i], i);
    return hashMix(sum);
}

// Runs `load` with what it reports captured: each line before a failure's
// last (the load's warnings) handed to `warned`, and a failure the finding
// file-read.
template <class Load, class Warned>
bool loadReported(FileReport& report, Load&& load, Warned&& warned) {
    ReportCapture capture;
    const bool loaded = load();
    const std::vector<ReportLine> lines = capture.take();
    for (std::size_t i = 0; i + (loaded ? 0 : 1) < lines.size(); ++i) warned(lines[i]);
    if (!loaded) addReadFailure(report, lines, "cannot be loaded");
    return loaded;
}

// Opens `path` and reads its header, then the bytes left behind it (-1 when
// that cannot be told). False after the finding (file-read, size-truncated).
bool measureFile(const std::string& path, void* header, std::size_t headerSize,
                 std::int64_t& remaining, FileReport& report);
// The same, with the file left open behind its header; null after the
// finding.
platform::FileHandle openMeasured(const std::string& path, void* header, std::size_t headerSize,
                                  std::int64_t& remaining, FileReport& report);
// The bytes left behind the header against those the counts ask for; false
// after size-truncated, size-trailing when there are more.
bool checkSize(std::size_t headerSize, std::int64_t remaining, std::uint64_t needed,
               const char* whatEnds, FileReport& report);

// Checks the model `path`: its size, then (unless that is wrong) its
// content, with `sheets` the texture sheets its polygons use. False when
// the content could not be read whole (its finding made, and none of the
// content's).
bool checkMesh(const std::string& path, FileReport& report, std::vector<int>& sheets);
// The content of a model in memory.
void checkMeshContent(const InstanceMesh& mesh, FileReport& report, std::vector<int>& sheets);

// What is known of one sheet picture, decoded once for every model.
struct SheetVerdict {
    bool exists;
    bool decoded;
    std::string reason;
};
using SheetVerdicts = std::map<std::string, SheetVerdict>;
void checkSheetPictures(const std::vector<int>& sheets, const std::string& pattern,
                        SheetVerdicts& verdicts, FileReport& report);

// The box the placements' positions span. A node farther outside it than
// its margin lies far from the track: the box's longest side, and at least
// 100 units.
struct Extent {
    Vec3 low{}, high{};
    bool any = false;
    double margin() const;
    std::string text() const;  // "x -10 to 10, y ..., z ..."
};

// The distinct models a track's placements name, in the order they are
// first named.
struct NamedModel {
    std::string name;
    std::size_t firstPlacement;
    std::size_t placements;
};

// Checks the placement file `path`, its size and its placements, reading a
// block of records at a time; `models` (when given) gets the models they
// name (the start position's marker left out), `extent` the box of their
// positions. False when the file could not be read whole (its finding
// made).
bool checkPlacements(const std::string& path, FileReport& report, std::vector<NamedModel>* models,
                     Extent& extent);
// A node file's size and points, and (with an extent) how far its nodes lie
// from the placements.
void checkNodes(const std::string& path, FileKind kind, const Extent* extent, FileReport& report);

}  // namespace zo::check_detail
