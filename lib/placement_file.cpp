/*
 * Reads a count and its placement records into memory, shifts their positions and writes count and
 * records out. Saving and shifting both refuse while records is null.
 */
#include "zo/placement_file.h"

#include "zo/file_access.h"
#include "zo/safe_file.h"
#include "zo/track_file.h"

bool PlacementFile::load(const std::string& path) {
    // Dropped first, so that after a failed open or count read, save refuses instead of writing
    // the previous file's records.
    records.reset();
    const platform::FileHandle stream =
        openTrackFile(path, "fin", "Error: File '%s' is not instance file (.fin).\n");
    if (!stream) return false;
    // Read apart: a file shorter than the count would leave part of its bytes
    // in `count`.
    std::uint32_t readCount = 0;
    if (!readBlock(&readCount, sizeof readCount, 1, stream.get(), path)) return false;
    count = readCount;
    return readRecords(stream.get(), path, count, records);
}

bool PlacementFile::save(const std::string& path) const {
    if (!records) {
        reportSystemError("Internal error.\n");
        return false;
    }
    SafeFile file;
    if (!file.open(path)) return false;
    file.write(&count, sizeof count);
    // Records go out as raw memory, so changing PlacementRecord's layout changes the file format.
    file.write(records.get(), sizeof(PlacementRecord) * count);
    return file.commit();
}

bool PlacementFile::translate(const Vec3& offset) {
    if (!records) {
        reportSystemError("Internal error.\n");
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) records[i].position.moveBy(offset);
    return true;
}
