// The part of the platform layer that is the same on every system: what is
// built from the system's own calls lives in platform_posix.cpp and
// platform_win32.cpp, one of which lib/CMakeLists.txt builds.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform_private.h"
#include "zo/large_heap.h"
#include "zo/platform.h"

namespace zo::platform {

namespace {

// Room for the temporary files open at once: a scene's .gltf, its .bin and a
// picture for each of 26 sheets, each with its old content aside, and more.
// A file beyond them, or of a longer path than any system takes, is removed
// on every way out but a stop.
constexpr std::size_t kTemporarySlots = 64;
constexpr std::size_t kTemporaryPathRoom = 4096;

// A slot is free, being filled (by a thread that claimed it), or holds a
// file a stop removes. Its path is written only while it is being filled,
// so a stop, which reads only held slots, never reads half a path.
enum SlotState : int { kFree, kFilling, kHeld };
struct TemporarySlot {
    std::atomic<int> state{kFree};
    char path[kTemporaryPathRoom];
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots' states");
TemporarySlot gTemporaries[kTemporarySlots];

}  // namespace

void rememberTemporary(const std::string& path) noexcept {
    static const bool watching = (watchStops(), true);
    (void)watching;
    if (path.size() >= kTemporaryPathRoom) return;
    for (TemporarySlot& slot : gTemporaries) {
        int free = kFree;
        if (!slot.state.compare_exchange_strong(free, kFilling)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state.store(kHeld);
        return;
    }
}

void forgetTemporary(const std::string& path) noexcept {
    for (TemporarySlot& slot : gTemporaries) {
        if (slot.state.load() == kHeld && path == slot.path) {
            slot.state.store(kFree);
            return;
        }
    }
}

void removeTemporaries() noexcept {
    for (TemporarySlot& slot : gTemporaries)
        if (slot.state.load() == kHeld) removeNamed(slot.path);
}

FileHandle openForReading(const std::string& path) {
    return FileHandle(std::fopen(path.c_str(), "rb"));
}

bool holdsNoFileToReplace(const std::string& path) {
    // Reading a device or a pipe would wait for a writer that never comes.
    if (isDeviceOrPipe(path) || (!isReplaceable(path) && errno == EISDIR)) return true;
    const FileHandle probe = openForReading(path);
    return !probe && (errno == ENOENT || errno == ENAMETOOLONG || errno == ENOTDIR);
}

// The additive feedback generator: 31 words of state seeded by the minimal
// standard generator (16807 * x mod 2^31 - 1, in Schrage's form so that no
// product overflows), then r[i] = r[i - 31] + r[i - 3] modulo 2^32 with the
// lowest bit dropped from each output, after 310 draws are thrown away.
PortableRandom::PortableRandom(unsigned int seed) {
    std::int32_t word = seed == 0 ? 1 : static_cast<std::int32_t>(seed);
    state_[0] = static_cast<std::uint32_t>(word);
    for (std::size_t i = 1; i < kDegree; ++i) {
        const std::int32_t high = word / 127773;
        const std::int32_t low = word % 127773;
        word = 16807 * low - 2836 * high;
        if (word < 0) word += 2147483647;
        state_[i] = static_cast<std::uint32_t>(word);
    }
    front_ = kSeparation;
    rear_ = 0;
    for (int i = 0; i < 10 * static_cast<int>(kDegree); ++i) next();
}

std::int32_t PortableRandom::next() {
    state_[front_] += state_[rear_];
    const std::uint32_t value = state_[front_];
    front_ = (front_ + 1) % kDegree;
    rear_ = (rear_ + 1) % kDegree;
    return static_cast<std::int32_t>(value >> 1);
}

bool linkAside(const std::string& path, std::string& asidePath) {
    // The name is taken as a temporary file's is, so it has the same short
    // form; the link cannot take the place of an existing file, so the empty
    // file that reserved the name goes first, and a name someone took in
    // between is given up for the next.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name;
        if (!createUniqueFile(folderOf(path), name)) return false;
        removeFile(name);
        if (hardLink(path, name)) {
            asidePath = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

}  // namespace zo::platform

namespace zo {

void takeLargeHeap() { platform::takeHeapOnHugePages(std::size_t{64} << 20); }

}  // namespace zo
