/*
 * Works out from raw bytes alone what the library should make of a track file, and supplies the
 * pipe for the second load. runTrackLoad decodes first, then derives the offset and the expected
 * records from that decoding. The last two steps make sense only for a complete track, because an
 * incomplete one keeps its count but has no records.
 */
#include "track_load.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

using namespace zo;

namespace tracksupport {
namespace {

// Goes from the highest byte down, so the bytes 34 12 give 0x1234 on any host. The caller must
// supply at least `size` bytes.
std::uint64_t littleEndian(std::string_view bytes, std::size_t size) {
    std::uint64_t v = 0;
    for (std::size_t i = size; i-- > 0;) v = v << 8 | static_cast<unsigned char>(bytes[i]);
    return v;
}

float floatAt(const std::string& bytes, std::size_t at) {
    float f;
    std::memcpy(&f, bytes.data() + at, 4);
    return f;
}

// The largest pipe an unprivileged process may ask for by default.
constexpr int kPipeSize = 1 << 20;

}  // namespace

DecodedTrack decodeTrack(std::string_view bytes, const TrackLayout& layout) {
    DecodedTrack track;
    if (bytes.size() < layout.headerSize) return track;
    track.headerRead = true;
    track.header = std::string(bytes.substr(0, layout.headerSize));
    track.count = littleEndian(bytes, layout.headerSize == 4 ? 4 : 2);
    // Dividing drops a partial last record and avoids multiplying by an unchecked count. With 100
    // bytes, a 4-byte header and 40-byte records, 2 are available, so a count of 3 is incomplete.
    const std::uint64_t available = (bytes.size() - layout.headerSize) / layout.recordSize;
    if (track.count > available) return track;
    track.complete = true;
    track.records = std::string(bytes.substr(layout.headerSize, track.count * layout.recordSize));
    return track;
}

Vec3 offsetFor(std::string_view bytes, const DecodedTrack& decoded, const TrackLayout& layout) {
    Vec3 offset{1.5f, -2.25f, 1000.0f};
    const std::size_t behind = layout.headerSize + decoded.records.size();
    if (bytes.size() >= behind + 12) std::memcpy(&offset, bytes.data() + behind, 12);
    for (float* c : {&offset.x, &offset.y, &offset.z}) {
        if (std::isnan(*c)) *c = 0.0f;
    }
    return offset;
}

std::string translatedRecords(const DecodedTrack& decoded, const TrackLayout& layout,
                              const Vec3& offset) {
    std::string out = decoded.records;
    // Runs to the count, not to the length of the records, so the track must be complete.
    for (std::size_t record = 0; record < decoded.count; ++record) {
        for (const std::size_t point : layout.points) {
            const std::size_t at = record * layout.recordSize + point;
            const float moved[3] = {floatAt(out, at) + offset.x, floatAt(out, at + 4) + offset.y,
                                    floatAt(out, at + 8) + offset.z};
            std::memcpy(out.data() + at, moved, 12);
        }
    }
    return out;
}

PipeFile::PipeFile(const std::string& name, std::string_view bytes)
    : path_(fuzzsupport::scratchPath(name)) {
    int ends[2];
    // Nothing reads while the constructor writes, so a blocking write to a full pipe would never
    // return.
    FUZZ_CHECK(::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0);
    ::fcntl(ends[1], F_SETPIPE_SZ, kPipeSize);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(ends[1], bytes.data() + written, bytes.size() - written);
        if (n <= 0) break;  // full: too long for the pipe
        written += static_cast<std::size_t>(n);
    }
    ::close(ends[1]);
    // readEnd_ stays -1, which makes ready() false and leaves the destructor nothing to close.
    if (written < bytes.size()) {
        ::close(ends[0]);
        return;
    }
    // The reader must wait for nothing: every byte is in the pipe already.
    FUZZ_CHECK(::fcntl(ends[0], F_SETFL, 0) == 0);
    readEnd_ = ends[0];
    std::error_code ec;
    // A link left by an earlier run would make create_symlink fail.
    std::filesystem::remove(path_, ec);
    // The link leads to the descriptor itself, so it can be opened only while this object keeps
    // the read end open.
    std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(readEnd_), path_, ec);
    FUZZ_CHECK(!ec);
}

PipeFile::~PipeFile() {
    if (readEnd_ >= 0) ::close(readEnd_);
}

}  // namespace tracksupport
