#include "zo/record_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "zo/file_access.h"
#include "zo/node_file.h"
#include "zo/placement_file.h"
#include "zo/platform.h"
#include "zo/record_save.h"
#include "zo/report.h"
#include "zo/safe_file.h"

namespace zo {

namespace {

// Opens `path` for a load. A name of another kind than `kind` gets `wrongKindFormat`
// (which takes the path) and nothing is opened; a file that cannot be opened
// gets the system's report for "Cant read file '<path>'". Null on failure.
platform::FileHandle openTrackFile(const std::string& path, FileKind kind,
                                   const char* wrongKindFormat) {
    if (fileKindOf(path) != kind) {
        // The path is the format's one argument, so it may hold a single %s.
        reportMessage(wrongKindFormat, path.c_str());
        return nullptr;
    }
    platform::FileHandle stream = platform::openForReading(path);
    if (!stream) reportSystemError("Cant read file", path);
    return stream;
}

// "Error: Not enough memory to load '<path>'.", for an array the system
// cannot give.
void reportOutOfMemory(const std::string& path) {
    reportMessage("Error: Not enough memory to load '%s'.\n", path.c_str());
}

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
    std::size_t capacity = left >= 0 ? total : std::min(total, kRecordsPerRead);
    auto array = allocateRecords<Record>(capacity, path);
    if (!array) return false;
    for (std::size_t done = 0; done < total;) {
        if (done == capacity) {
            capacity = std::min(total, std::max(capacity * 2, capacity + kRecordsPerRead));
            auto grown = allocateRecords<Record>(capacity, path);
            if (!grown) return false;
            std::copy_n(array.get(), done, grown.get());
            array = std::move(grown);
        }
        const std::size_t n = std::min(kRecordsPerRead, capacity - done);
        if (!readBlock(array.get() + done, sizeof(Record), n, stream, path)) return false;
        done += n;
    }
    records = std::move(array);
    return true;
}

}  // namespace

template <RecordFileKind Kind>
bool RecordFile<Kind>::readHeader(std::FILE* stream, const std::string& path, Header& header) {
    return readBlock(&header, sizeof header, 1, stream, path);
}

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

namespace {

// Opens `path` through `open` (which reports its own failure) and writes the
// file's header and records into what it gives.
template <RecordFileKind Kind, class Open>
bool writeRecordFile(const RecordFile<Kind>& file, const std::string& path, Open open) {
    if (!file.recordData()) {
        reportSystemError("Internal error.\n");
        return false;
    }
    SafeFile* out = open(path);
    if (!out) return false;
    out->write(&file.header(), sizeof(typename Kind::Header));
    out->write(file.recordData(), sizeof(typename Kind::Record) * file.recordCount());
    return true;
}

}  // namespace

template <RecordFileKind Kind>
bool RecordFile<Kind>::save(const std::string& path) const {
    SafeFile file;
    return writeRecordFile(
               *this, path,
               [&](const std::string& target) { return file.open(target) ? &file : nullptr; }) &&
           file.commit();
}

template <RecordFileKind Kind>
bool saveInGroup(SafeFileGroup& group, const RecordFile<Kind>& file, const std::string& path) {
    return writeRecordFile(file, path,
                           [&](const std::string& target) { return group.open(target); });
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

namespace {

void reportTooManyRecords(FileKind kind, std::uint64_t most, std::uint64_t wanted) {
    reportMessage("Error: A .%s file holds at most %llu records; this one would hold %llu.\n",
                  extensionOf(kind), static_cast<unsigned long long>(most),
                  static_cast<unsigned long long>(wanted));
}

void reportNoRecord(FileKind kind, std::uint64_t at, std::uint64_t count) {
    reportMessage("Error: Record %llu is not in the .%s file; it holds %llu.\n",
                  static_cast<unsigned long long>(at), extensionOf(kind),
                  static_cast<unsigned long long>(count));
}

}  // namespace

template <RecordFileKind Kind>
bool RecordFile<Kind>::rebuild(const Header& header, std::size_t kept,
                               std::span<const Record> between, std::size_t resumed,
                               std::size_t zeros) {
    const std::size_t held = heldRecords();
    const std::size_t after = held - resumed;
    if (between.size() > kMaxRecords || zeros > kMaxRecords ||
        std::uint64_t{kept} + after + between.size() + zeros > kMaxRecords) {
        reportTooManyRecords(Kind::kFileKind, kMaxRecords,
                             std::uint64_t{kept} + after + between.size() + zeros);
        return false;
    }
    const std::size_t total = kept + between.size() + after + zeros;
    FileArray<Record> made;
    try {
        made = makeFileArray<Record>(total);
    } catch (const std::bad_alloc&) {
        reportMessage("Error: Not enough memory for %llu records.\n",
                      static_cast<unsigned long long>(total));
        return false;
    }
    const Record* old = recordData();
    Record* out = made.get();
    if (kept > 0) std::memcpy(out, old, kept * sizeof(Record));
    if (!between.empty()) std::memcpy(out + kept, between.data(), between.size_bytes());
    if (after > 0) std::memcpy(out + kept + between.size(), old + resumed, after * sizeof(Record));
    if (zeros > 0) std::memset(static_cast<void*>(out + total - zeros), 0, zeros * sizeof(Record));
    Header replaced = header;
    replaced.*Kind::kCount =
        static_cast<std::remove_cvref_t<decltype(replaced.*Kind::kCount)>>(total);
    static_cast<Header&>(*this) = replaced;
    this->*Kind::kRecords = std::move(made);
    return true;
}

template <RecordFileKind Kind>
bool RecordFile<Kind>::make(std::span<const Record> given, const Header& header) {
    // Nothing of the old records is kept: all of them are skipped.
    return rebuild(header, 0, given, heldRecords(), 0);
}

template <RecordFileKind Kind>
bool RecordFile<Kind>::resize(std::size_t wanted) {
    const std::size_t held = heldRecords();
    if (wanted <= held) return rebuild(header(), wanted, {}, held, 0);
    return rebuild(header(), held, {}, held, wanted - held);
}

template <RecordFileKind Kind>
bool RecordFile<Kind>::insert(std::size_t at, std::span<const Record> given) {
    if (at > heldRecords()) {
        reportNoRecord(Kind::kFileKind, at, heldRecords());
        return false;
    }
    return rebuild(header(), at, given, at, 0);
}

template <RecordFileKind Kind>
bool RecordFile<Kind>::remove(std::size_t first, std::size_t removed) {
    const std::size_t held = heldRecords();
    if (first >= held || removed > held - first) {
        reportNoRecord(Kind::kFileKind, first < held ? held : first, held);
        return false;
    }
    return rebuild(header(), first, {}, first + removed, 0);
}

// The three kinds of track file.
template class RecordFile<PlacementKind>;
template class RecordFile<PosNodeKind>;
template class RecordFile<AiNodeKind>;
template bool saveInGroup(SafeFileGroup&, const RecordFile<PlacementKind>&, const std::string&);
template bool saveInGroup(SafeFileGroup&, const RecordFile<PosNodeKind>&, const std::string&);
template bool saveInGroup(SafeFileGroup&, const RecordFile<AiNodeKind>&, const std::string&);

}  // namespace zo
