// The shape all three track file kinds (.fin placements, .pan pos nodes, .fan
// AI nodes) share: a header that counts the records, then that many records
// of one fixed size. RecordFile is that shape written once; each kind
// supplies its layout (see placement_file.h and node_file.h).
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "zo/file_access.h"
#include "zo/file_array.h"
#include "zo/file_kind.h"
#include "zo/platform.h"
#include "zo/safe_file.h"
#include "zo/vec3.h"

namespace zo {

// Opens `path` for a load. A name of another kind than `kind` gets `wrongKindFormat`
// (which takes the path) and nothing is opened; a file that cannot be opened
// gets the system's report for "Cant read file '<path>'". Null on failure.
platform::FileHandle openTrackFile(const std::string& path, FileKind kind,
                                   const char* wrongKindFormat);

// "Error: Not enough memory to load '<path>'.", for an array the system
// cannot give.
void reportOutOfMemory(const std::string& path);

// The refusals of the changes in size below, for a file of kind `kind`:
// "Error: A .<ext> file holds at most <most> records; this one would hold
// <wanted>.", "Error: Record <at> is not in the .<ext> file; it holds
// <count>." (records counted from 0), "Error: Not enough memory for <count>
// records.".
void reportTooManyRecords(FileKind kind, std::uint64_t most, std::uint64_t wanted);
void reportNoRecord(FileKind kind, std::uint64_t at, std::uint64_t count);
void reportNoMemoryForRecords(std::uint64_t count);

namespace track_detail {

// Records are read this many at a time, and an array of unknown final length
// grows by at least this much.
inline constexpr std::size_t kRecordsPerRead = 4096;

template <class Record>
FileArray<Record> allocateRecords(std::size_t count, const std::string& path) {
    try {
        return makeFileArray<Record>(count);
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
                 FileArray<Record>& records) {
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

// A kind of record file describes itself to RecordFile by:
//   Record           one record, laid out as in the file; `moveBy` moves
//                    every point of it
//   Header           the file's header, laid out as in the file
//   Fields           the file object's public members: the Header's fields
//                    (it derives from Header) and the record array
//   kCount           the Header member that counts the records
//   kRecords         the Fields member that holds the record array
//   kFileKind        the kind of file, which its name must have
//   kWrongKindFormat the message for a name without it, taking the path
template <class Kind>
concept RecordFileKind = std::is_trivially_copyable_v<typename Kind::Record> &&
    std::is_trivially_copyable_v<typename Kind::Header> &&
    // Written to the file as it lies in memory, so it may hold no padding.
    std::has_unique_object_representations_v<typename Kind::Header> &&
    std::derived_from<typename Kind::Fields, typename Kind::Header> &&
    requires(typename Kind::Record record, const typename Kind::Header header,
             const typename Kind::Fields fields, const Vec3& offset) {
    { Kind::kFileKind } -> std::convertible_to<FileKind>;
    { Kind::kWrongKindFormat } -> std::convertible_to<const char*>;
    { header.*Kind::kCount } -> std::convertible_to<std::size_t>;
    { (fields.*Kind::kRecords).get() } -> std::same_as<typename Kind::Record*>;
    record.moveBy(offset);
};

// A whole track file in memory. Only the points the records' `moveBy` moves
// are interpreted; every other byte is written back as read.
template <RecordFileKind Kind>
class RecordFile : public Kind::Fields {
public:
    using Record = typename Kind::Record;
    using Header = typename Kind::Header;

    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Reads a file whose name has the kind's extension. On failure the
    // message is printed, the records are absent and false returned; the
    // header keeps what was read, or stays as it was when the file is too
    // short for one. The messages (through zo/report.h): the kind's
    // kWrongKindFormat for a name without its extension, the system's report
    // for "Cant read file '<path>'", "File '<path>' is truncated or corrupt."
    // (also for a count the rest of the file cannot hold), the system's report
    // for "Error while read '<path>'", "Error: Not enough memory to load
    // '<path>'.".
    bool load(const std::string& path);

    // Writes the header and the records to `path`, replacing the file only
    // when all of it was written. False, reported, on failure or with nothing
    // loaded.
    bool save(const std::string& path) const;

    // Moves every record by `offset`. False, reported, with nothing loaded.
    bool translate(const Vec3& offset);

    // For a reader that walks the records itself, one at a time: reads the
    // header at the start of `stream` (its name `path` serves for messages).
    // False, reported as truncation or a read error, when it cannot.
    static bool readHeader(std::FILE* stream, const std::string& path, Header& header) {
        return readBlock(&header, sizeof header, 1, stream, path);
    }
    // The number of records a header announces.
    static std::size_t countOf(const Header& header) { return header.*Kind::kCount; }

    // The most records the header's count can hold (4294967295 placements,
    // 65535 nodes).
    static constexpr std::uint64_t kMaxRecords = std::numeric_limits<
        std::remove_cvref_t<decltype(std::declval<Header&>().*Kind::kCount)>>::max();

    // Making and changing the size. Each replaces the record array by a new
    // one and the header's count by its length, and leaves every other
    // header byte as it is; on a refusal (a count beyond kMaxRecords, a
    // place that is not in the file, no memory) the message is printed and
    // the file is left unchanged. An object without records (new, or after a
    // failed load) counts as one of none. Many records are best added at
    // once: every change copies the whole array.
    //
    // make: the file from nothing, `header` (its count is replaced) and
    // `records`; a .pan or .fan file keeps its 10 header bytes that way.
    bool make(std::span<const Record> given, const Header& header = Header{}) {
        return replace(header, 0, given, 0);
    }
    // resize: `count` records, the first ones kept, new ones all zero bytes.
    bool resize(std::size_t wanted) {
        const std::size_t held = heldRecords();
        if (wanted <= held) return replace(header(), wanted, {}, 0);
        return replace(header(), held, {}, wanted - held);
    }
    // append, insert: `records` added behind the last record, or before
    // record `at` (from 0; `at` equal to the count appends).
    bool append(std::span<const Record> given) { return insert(heldRecords(), given); }
    bool insert(std::size_t at, std::span<const Record> given) {
        if (at > heldRecords()) {
            reportNoRecord(Kind::kFileKind, at, heldRecords());
            return false;
        }
        return splice(at, 0, given);
    }
    // remove: `count` records from record `first` on.
    bool remove(std::size_t first, std::size_t removed) {
        const std::size_t held = heldRecords();
        if (first >= held || removed > held - first) {
            reportNoRecord(Kind::kFileKind, first < held ? held : first, held);
            return false;
        }
        return splice(first, removed, {});
    }

    // The header and the records under the same names for every kind.
    const Header& header() const { return *this; }
    std::size_t recordCount() const { return countOf(*this); }
    const Record* recordData() const { return (this->*Kind::kRecords).get(); }

private:
    std::size_t heldRecords() const { return recordData() ? recordCount() : 0; }

    // Removes `removed` records from `at` on and puts `added` there.
    bool splice(std::size_t at, std::size_t removed, std::span<const Record> added) {
        const std::size_t held = heldRecords();
        if (added.size() > kMaxRecords || held - removed > kMaxRecords - added.size()) {
            reportTooManyRecords(Kind::kFileKind, kMaxRecords,
                                 std::uint64_t{held - removed} + added.size());
            return false;
        }
        FileArray<Record> grown;
        if (!allocate(held - removed + added.size(), grown)) return false;
        const Record* old = recordData();
        if (at > 0) std::memcpy(grown.get(), old, at * sizeof(Record));
        if (!added.empty()) std::memcpy(grown.get() + at, added.data(), added.size_bytes());
        if (held > at + removed) {
            std::memcpy(grown.get() + at + added.size(), old + at + removed,
                        (held - at - removed) * sizeof(Record));
        }
        adopt(header(), std::move(grown), held - removed + added.size());
        return true;
    }

    // The first `kept` records of the array, then `records`, then `zeros`
    // records of zero bytes, under `header`.
    bool replace(const Header& header, std::size_t keptEnd, std::span<const Record> given,
                 std::size_t zeros) {
        const std::uint64_t total = std::uint64_t{keptEnd} + given.size() + zeros;
        if (total > kMaxRecords || given.size() > kMaxRecords || zeros > kMaxRecords) {
            reportTooManyRecords(Kind::kFileKind, kMaxRecords, total);
            return false;
        }
        FileArray<Record> made;
        if (!allocate(static_cast<std::size_t>(total), made)) return false;
        if (keptEnd > 0) std::memcpy(made.get(), recordData(), keptEnd * sizeof(Record));
        if (!given.empty()) std::memcpy(made.get() + keptEnd, given.data(), given.size_bytes());
        if (zeros > 0) {
            std::memset(static_cast<void*>(made.get() + keptEnd + given.size()), 0,
                        zeros * sizeof(Record));
        }
        adopt(header, std::move(made), static_cast<std::size_t>(total));
        return true;
    }

    static bool allocate(std::size_t total, FileArray<Record>& out) {
        try {
            out = makeFileArray<Record>(total);
            return true;
        } catch (const std::bad_alloc&) {
            reportNoMemoryForRecords(total);
            return false;
        }
    }

    void adopt(const Header& header, FileArray<Record> made, std::size_t total) {
        Header kept = header;
        kept.*Kind::kCount = static_cast<std::remove_cvref_t<decltype(kept.*Kind::kCount)>>(total);
        static_cast<Header&>(*this) = kept;
        this->*Kind::kRecords = std::move(made);
    }
};

template <RecordFileKind Kind>
bool RecordFile<Kind>::load(const std::string& path) {
    auto& stored = this->*Kind::kRecords;
    stored.reset();
    const platform::FileHandle stream =
        openTrackFile(path, Kind::kFileKind, Kind::kWrongKindFormat);
    if (!stream) return false;
    // Read apart: a file shorter than its header would leave part of the
    // header's bytes in the fields.
    Header read{};
    if (!readHeader(stream.get(), path, read)) return false;
    static_cast<Header&>(*this) = read;
    return readRecords(stream.get(), path, countOf(read), stored);
}

template <RecordFileKind Kind>
bool RecordFile<Kind>::save(const std::string& path) const {
    const Record* stored = recordData();
    if (!stored) {
        reportSystemError("Internal error.\n");
        return false;
    }
    SafeFile file;
    if (!file.open(path)) return false;
    file.write(&header(), sizeof(Header));
    file.write(stored, sizeof(Record) * recordCount());
    return file.commit();
}

template <RecordFileKind Kind>
bool RecordFile<Kind>::translate(const Vec3& offset) {
    Record* stored = (this->*Kind::kRecords).get();
    if (!stored) {
        reportSystemError("Internal error.\n");
        return false;
    }
    for (std::size_t i = 0; i < recordCount(); ++i) stored[i].moveBy(offset);
    return true;
}

}  // namespace zo
