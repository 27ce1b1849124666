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

// Keys of records as equalRecords takes them: a record's 32-bit hash in
// the upper half, its number in the lower. Memory of a file's arrays, which
// large ones get on huge pages.
using RecordKeys = std::vector<std::uint64_t, FileArrayAllocator<std::uint64_t>>;

// The records that equal an earlier one, found by a pass of their own:
// `keys` sorted by the hash (a radix sort, so that its time grows with the
// count alone), and each run of equal hashes compared by `same`. Gives
// (record, the first one it equals), by record.
template <class Same>
std::vector<std::pair<std::uint32_t, std::uint32_t>> equalRecords(RecordKeys keys, Same&& same) {
    RecordKeys sorted(keys.size());
    // Three passes of 11, 11 and 10 bits, few enough buckets for each pass
    // to write its buckets from the cache; each keeps the order of the one
    // before, so equal hashes stay in record order.
    constexpr int kDigits[3][2] = {{32, 11}, {43, 11}, {54, 10}};  // first bit, bits
    for (const auto& pass : kDigits) {
        const int shift = pass[0], bits = pass[1];
        const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
        std::vector<std::uint32_t> start((std::size_t{1} << bits) + 1, 0);
        auto digit = [&](std::uint64_t k) { return static_cast<std::size_t>((k >> shift) & mask); };
        for (const std::uint64_t k : keys) ++start[digit(k) + 1];
        for (std::size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
        for (const std::uint64_t k : keys) sorted[start[digit(k)]++] = k;
        keys.swap(sorted);
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
    for (std::size_t begin = 0; begin < keys.size();) {
        std::size_t end = begin + 1;
        while (end < keys.size() && (keys[end] >> 32) == (keys[begin] >> 32)) ++end;
        for (std::size_t k = begin + 1; k < end; ++k) {
            const auto record = static_cast<std::uint32_t>(keys[k]);
            for (std::size_t j = begin; j < k; ++j) {
                const auto earlier = static_cast<std::uint32_t>(keys[j]);
                if (same(record, earlier)) {
                    found.emplace_back(record, earlier);
                    break;
                }
            }
        }
        begin = end;
    }
    std::sort(found.begin(), found.end());
    return found;
}

inline std::uint64_t recordKey(std::uint32_t hash, std::size_t record) {
    return (std::uint64_t{hash} << 32) | static_cast<std::uint32_t>(record);
}

// A 32-bit hash of `words`, each multiplied by a constant of its own (so
// that the products need not wait for one another), then mixed.
template <std::size_t N>
std::uint64_t hashWords64(const std::uint64_t (&words)[N]) {
    constexpr std::uint64_t kOdd[] = {
        0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
        0xD6E8FEB86659FD93ull, 0xFF51AFD7ED558CCDull, 0xC4CEB9FE1A85EC53ull,
        0x94D049BB133111EBull, 0xBF58476D1CE4E5B9ull, 0x2545F4914F6CDD1Dull};
    static_assert(N <= std::size(kOdd));
    std::uint64_t h = 0;
    for (std::size_t i = 0; i < N; ++i) h += (words[i] ^ (words[i] >> 31)) * kOdd[i];
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}
template <std::size_t N>
std::uint32_t hashWords(const std::uint64_t (&words)[N]) {
    return static_cast<std::uint32_t>(hashWords64(words) >> 32);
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

// Loads a model after its size is checked; false after the finding.
bool loadCheckedMesh(const std::string& path, InstanceMesh& mesh, FileReport& report);
void checkMeshContent(const InstanceMesh& mesh, FileReport& report);

// What is known of one sheet picture, decoded once for every model.
struct SheetVerdict {
    bool exists;
    bool decoded;
    std::string reason;
};
using SheetVerdicts = std::map<std::string, SheetVerdict>;
void checkSheetPictures(const InstanceMesh& mesh, const std::string& pattern,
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
