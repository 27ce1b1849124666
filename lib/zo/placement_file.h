// A track's placement file (.fin): the model instances placed on the track,
// each with its model's name, its position and its rotation. The file is a
// 32-bit record count, then the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "zo/file_array.h"
#include "zo/file_kind.h"
#include "zo/record_file.h"
#include "zo/vec3.h"

namespace zo {

// One placed instance, laid out exactly as in the file.
struct PlacementRecord {
    // The model's name (its .prm file's name without the extension) as
    // zero-terminated text from byte 0; bytes after the terminator are kept.
    char name[24];
    Vec3 position;
    // A 3 x 3 matrix, row after row; the third row is the direction in which
    // the instance points.
    float rotation[9];

    // Only the position moves; the rotation stays.
    void moveBy(const Vec3& offset) { position.moveBy(offset); }
};
inline constexpr std::size_t kPlacementRecordSize = 72;
static_assert(sizeof(PlacementRecord) == kPlacementRecordSize);
static_assert(offsetof(PlacementRecord, position) == 24 &&
              offsetof(PlacementRecord, rotation) == 36);
static_assert(std::is_trivially_copyable_v<PlacementRecord>);

// The model a record names: its name field up to the first zero byte.
inline std::string placementModelName(const PlacementRecord& record) {
    const void* end = std::memchr(record.name, 0, sizeof record.name);
    const std::size_t length =
        end ? static_cast<std::size_t>(static_cast<const char*>(end) - record.name)
            : sizeof record.name;
    return std::string(record.name, length);
}

struct PlacementHeader {
    std::uint32_t count = 0;
};
static_assert(sizeof(PlacementHeader) == 4);

struct PlacementFields : PlacementHeader {
    FileArray<PlacementRecord> records;  // absent until a load succeeds
};

struct PlacementKind {
    using Record = PlacementRecord;
    using Header = PlacementHeader;
    using Fields = PlacementFields;
    static constexpr auto kCount = &PlacementHeader::count;
    static constexpr auto kRecords = &PlacementFields::records;
    static constexpr FileKind kFileKind = FileKind::Placements;
    static constexpr const char* kWrongKindFormat =
        "Error: File '%s' is not instance file (.fin).\n";
};

using PlacementFile = RecordFile<PlacementKind>;
extern template class RecordFile<PlacementKind>;

}  // namespace zo
