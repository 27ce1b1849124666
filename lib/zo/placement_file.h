// A track's placement file (.fin): the model instances placed on the track,
// each with its model's name, its position and its rotation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "zo/vec3.h"

// One placed instance, laid out exactly as in the file.
struct PlacementRecord {
    // The model's name (its .prm file's name without the extension) as
    // zero-terminated text from byte 0; bytes after the terminator are kept.
    char name[24];
    Vec3 position;
    // A 3 x 3 matrix, row after row; the third row is the direction in which
    // the instance points.
    float rotation[9];
};
inline constexpr std::size_t kPlacementRecordSize = 72;
static_assert(sizeof(PlacementRecord) == kPlacementRecordSize);
static_assert(offsetof(PlacementRecord, position) == 24 &&
              offsetof(PlacementRecord, rotation) == 36);
static_assert(std::is_trivially_copyable_v<PlacementRecord>);

// The whole file in memory: a 32-bit record count, then the records. Only the
// positions are interpreted; every other byte is written back as read.
class PlacementFile {
public:
    PlacementFile() = default;
    PlacementFile(const PlacementFile&) = delete;
    PlacementFile& operator=(const PlacementFile&) = delete;

    // Reads a file whose name has the extension "fin". On failure the message
    // is printed, `records` is absent and false returned; `count` holds the
    // count read, or stays as it was when the file is too short for one.
    bool load(const std::string& path);

    // Writes the count and the records to `path`, replacing the file only when
    // all of it was written. False, reported, on failure or with nothing
    // loaded.
    bool save(const std::string& path) const;

    // Adds `offset` to every record's position. False, reported, with nothing
    // loaded.
    bool translate(const Vec3& offset);

    std::uint32_t count = 0;
    std::unique_ptr<PlacementRecord[]> records;  // absent until a load succeeds
};
