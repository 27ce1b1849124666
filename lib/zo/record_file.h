// The shape all three track file kinds (.fin placements, .pan pos nodes, .fan
// AI nodes) share: a header that counts the records, then that many records
// of one fixed size. RecordFile is that shape written once; each kind
// supplies its layout (see placement_file.h and node_file.h); the library
// holds RecordFile's code for the three kinds.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

#include "zo/file_array.h"
#include "zo/file_kind.h"
#include "zo/vec3.h"

namespace zo {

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
    static bool readHeader(std::FILE* stream, const std::string& path, Header& header);
    // The number of records a header announces.
    static std::size_t countOf(const Header& header) { return header.*Kind::kCount; }

    // The most records the header's count can hold (4294967295 placements,
    // 65535 nodes).
    static constexpr std::uint64_t kMaxRecords = std::numeric_limits<
        std::remove_cvref_t<decltype(std::declval<Header&>().*Kind::kCount)>>::max();

    // Making and changing the size. Each replaces the record array by a new
    // one and the header's count by its length, and leaves every other
    // header byte as it is; on a refusal the message is printed, the file is
    // left unchanged and false returned. The messages (through zo/report.h):
    // "Error: A .<ext> file holds at most <most> records; this one would
    // hold <n>.", "Error: Record <n> is not in the .<ext> file; it holds
    // <count>." (records counted from 0), "Error: Not enough memory for <n>
    // records.". An object without records (new, or after a failed load)
    // counts as one of none. Many records are best added at once: every
    // change copies the whole array.
    //
    // make: the file from nothing, `header` (its count is replaced) and
    // `records`; a .pan or .fan file keeps its 10 header bytes that way.
    bool make(std::span<const Record> given, const Header& header = Header{});
    // resize: `count` records, the first ones kept, new ones all zero bytes.
    bool resize(std::size_t wanted);
    // append, insert: `records` added behind the last record, or before
    // record `at` (from 0; `at` equal to the count appends).
    bool append(std::span<const Record> given) { return insert(heldRecords(), given); }
    bool insert(std::size_t at, std::span<const Record> given);
    // remove: `count` records from record `first` on.
    bool remove(std::size_t first, std::size_t removed);

    // The header and the records under the same names for every kind.
    const Header& header() const { return *this; }
    std::size_t recordCount() const { return countOf(*this); }
    const Record* recordData() const { return (this->*Kind::kRecords).get(); }

private:
    std::size_t heldRecords() const { return recordData() ? recordCount() : 0; }
    // The first `kept` records of the array, then `between`, then the
    // records from `resumed` on, then `zeros` records of zero bytes, under
    // `header`.
    bool rebuild(const Header& header, std::size_t kept, std::span<const Record> between,
                 std::size_t resumed, std::size_t zeros);
};

}  // namespace zo
