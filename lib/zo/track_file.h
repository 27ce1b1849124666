// What the three track file kinds (.fin placements, .pan pos nodes, .fan AI
// nodes) share when they are loaded: the opening of the file and the reading
// of a counted array of fixed-size records.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

#include "zo/file_access.h"
#include "zo/platform.h"

// Opens `path` for a load. A name without `extension` gets `wrongKindFormat`
// (which takes the path) and nothing is opened; a file that cannot be opened
// gets the system's report for "Cant read file '<path>'". Null on failure.
platform::FileHandle openTrackFile(const std::string& path, std::string_view extension,
                                   const char* wrongKindFormat);

// "Error: Not enough memory to load '<path>'.", for an array the system
// cannot give.
void reportOutOfMemory(const std::string& path);

namespace track_detail {

// Records are read this many at a time, and an array of unknown final length
// grows by at least this much.
inline constexpr std::size_t kRecordsPerRead = 4096;

template <class Record>
std::unique_ptr<Record[]> allocateRecords(std::size_t count, const std::string& path) {
    try {
        return std::make_unique_for_overwrite<Record[]>(count);
    } catch (const std::bad_alloc&) {
        reportOutOfMemory(path);
        return nullptr;
    }
}

}  // namespace track_detail

// Reads `count` records from `stream` into a new array that replaces
// `records`. A count is only what the file claims: one that the rest of a
// regular file cannot hold is refused as truncation before any memory is
// taken for it, and where the length cannot be told (a pipe) the array grows
// with the records that actually arrive. On failure the message is printed,
// `records` is left absent and false returned.
template <class Record>
bool readRecords(std::FILE* stream, const std::string& path, std::uint64_t count,
                 std::unique_ptr<Record[]>& records) {
    static_assert(std::is_trivially_copyable_v<Record>);
    records.reset();
    const std::int64_t left = platform::remainingBytes(stream);
    if (left >= 0 && count > static_cast<std::uint64_t>(left) / sizeof(Record)) {
        reportTruncated(path);
        return false;
    }
    if (count > SIZE_MAX / sizeof(Record)) {
        reportOutOfMemory(path);
        return false;
    }
    const auto total = static_cast<std::size_t>(count);
    std::size_t capacity = left >= 0 ? total : std::min(total, track_detail::kRecordsPerRead);
    auto array = track_detail::allocateRecords<Record>(capacity, path);
    if (!array) return false;
    platform::adviseFilledWhole(array.get(), capacity * sizeof(Record));
    for (std::size_t done = 0; done < total;) {
        if (done == capacity) {
            capacity =
                std::min(total, std::max(capacity * 2, capacity + track_detail::kRecordsPerRead));
            auto grown = track_detail::allocateRecords<Record>(capacity, path);
            if (!grown) return false;
            std::copy_n(array.get(), done, grown.get());
            array = std::move(grown);
        }
        const std::size_t n = std::min(track_detail::kRecordsPerRead, capacity - done);
        if (!readBlock(array.get() + done, sizeof(Record), n, stream, path)) return false;
        done += n;
    }
    records = std::move(array);
    return true;
}
