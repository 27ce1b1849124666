// What the load targets of the three track file kinds (.fin placements, .pan
// pos nodes, .fan AI nodes) share: the file layouts decoded apart from the
// library, and one run that loads any bytes as a file of a kind, from a
// regular file and from a pipe, then translates, saves and loads the result
// again, checking each step against the independent decoding.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "zo/node_file.h"
#include "zo/placement_file.h"

namespace tracksupport {

// A track file kind as its layout describes it.
struct TrackLayout {
    const char* extension;
    std::size_t headerSize;  // 4: a 32-bit count; 12: a 16-bit count and ten bytes
    std::size_t recordSize;
    std::vector<std::size_t> points;  // where in a record each translated point (x, y, z) lies
};

// A file as its layout reads, byte for byte.
struct DecodedTrack {
    bool headerRead = false;  // the bytes hold a whole header
    bool complete = false;    // and all the records its count asks for
    std::uint64_t count = 0;
    std::string header;   // the header bytes, when read
    std::string records;  // count records, when complete
};

DecodedTrack decodeTrack(std::string_view bytes, const TrackLayout& layout);

// The offset a run translates by: the twelve bytes behind the last record when
// the file has them, else a fixed one. A NaN component becomes 0, since the
// sum of two NaNs may carry either one's bits.
zo::Vec3 offsetFor(std::string_view bytes, const DecodedTrack& decoded, const TrackLayout& layout);

// The records with `offset` added to every point, each sum in single precision.
std::string translatedRecords(const DecodedTrack& decoded, const TrackLayout& layout,
                              const zo::Vec3& offset);

// Writes `bytes` into a new pipe and makes `name` in the scratch folder a
// link to it, so that a load by name reads a stream of unknown length. The
// write end is closed: the reader sees the bytes, then the end. Empty when
// the bytes do not fit in the pipe.
class PipeFile {
public:
    PipeFile(const std::string& name, std::string_view bytes);
    ~PipeFile();
    PipeFile(const PipeFile&) = delete;
    PipeFile& operator=(const PipeFile&) = delete;

    bool ready() const { return readEnd_ >= 0; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int readEnd_ = -1;
};

// The header as the file object holds it, byte for byte.
template <class File>
std::string headerBytes(const File& file) {
    const auto& header = file.header();
    return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

// Checks a load's outcome: success exactly when the bytes are complete, then
// the header and every record as read; after a failure no records, and the
// header as read, or a fresh object's when the bytes are too short for one.
template <class File>
void checkLoad(const File& file, bool loaded, const DecodedTrack& expected,
               const TrackLayout& layout) {
    FUZZ_CHECK(loaded == expected.complete);
    FUZZ_CHECK(headerBytes(file) ==
               (expected.headerRead ? expected.header : std::string(layout.headerSize, '\0')));
    if (!loaded) {
        FUZZ_CHECK(file.recordData() == nullptr);
        return;
    }
    FUZZ_CHECK(file.recordData() != nullptr);
    FUZZ_CHECK(expected.records.empty() || std::memcmp(file.recordData(), expected.records.data(),
                                                       expected.records.size()) == 0);
}

// The whole run of one target for one input.
template <class File>
void runTrackLoad(const std::uint8_t* data, std::size_t size, const TrackLayout& layout) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string extension = std::string(".") + layout.extension;
    const DecodedTrack expected = decodeTrack(bytes, layout);

    File file;
    const bool loaded = file.load(fuzzsupport::writeScratch("input" + extension, data, size));
    checkLoad(file, loaded, expected, layout);

    // A pipe cannot tell its length: the array grows with what arrives, and
    // the outcome must be the same.
    {
        const PipeFile pipe("pipe" + extension, bytes);
        if (pipe.ready()) {
            File piped;
            checkLoad(piped, piped.load(pipe.path()), expected, layout);
        }
    }
    if (!loaded) return;

    const zo::Vec3 offset = offsetFor(bytes, expected, layout);
    FUZZ_CHECK(file.translate(offset));
    DecodedTrack moved = expected;
    moved.records = translatedRecords(expected, layout, offset);

    // Saved, the file holds the header and the moved records, without what
    // stood behind them; loaded again into the same object, it replaces what
    // the object held.
    const std::string saved = fuzzsupport::scratchPath("saved" + extension);
    FUZZ_CHECK(file.save(saved));
    FUZZ_CHECK(fuzzsupport::readWhole(saved) == moved.header + moved.records);
    checkLoad(file, file.load(saved), moved, layout);
}

}  // namespace tracksupport
