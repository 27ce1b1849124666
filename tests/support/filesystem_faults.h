// The file-system machinery of the tests that make a save meet a fault: a
// small filesystem of its own, a disk made full, folders handed to another
// user, a path longer than the system takes, the far end of a named pipe and
// character devices. Linux only: mounting, mknod and chown need root, and a
// test that cannot have them says so and steps aside.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "tool_runner.h"

namespace testsupport {

// The names, one a line, as listFolder gives a folder holding them.
std::string listingOf(const std::set<std::string>& names);

// Hands a folder and everything in it to `user`.
void handOver(const std::filesystem::path& folder, const UserIds& user);

// Takes free blocks of the filesystem holding `file` until less than `room`
// bytes are left (none at all when `room` is less than a block).
void leaveLessRoomThan(const std::filesystem::path& file, std::uintmax_t room);

// A small tmpfs on `mountPoint` for the length of a test, detached however
// the test ends.
class SmallFilesystem {
public:
    explicit SmallFilesystem(const std::filesystem::path& mountPoint);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool mounted() const { return mounted_; }
    bool makeReadOnly() const;

private:
    std::filesystem::path path_;
    bool mounted_ = false;
};

// A relative folder name of at least `length` characters, through nested
// folders of 200 characters each (within what one directory entry may hold).
std::string nestedFolder(std::size_t length);

// The other end of a named pipe, on a thread of its own: first, for a
// program that changes its file in place, the writer that feeds it `input`;
// then the reader of what the program writes. Every open is non-blocking and
// every wait has a time limit, so a program that never opens its end cannot
// hang the test; on giving up, both ends are opened once, which releases a
// program still blocked in its own open.
class PipePeer {
public:
    PipePeer(std::filesystem::path fifo, std::optional<std::string> input);
    ~PipePeer();
    PipePeer(const PipePeer&) = delete;
    PipePeer& operator=(const PipePeer&) = delete;

    // What the program wrote into the pipe, once it has closed it; empty
    // when the time ran out first. Call once the program has ended.
    std::optional<std::string> received();

private:
    using Clock = std::chrono::steady_clock;

    void serve();
    // Writes the input once the program has opened the pipe for reading, and
    // closes it once the program has taken every byte, so that nothing of it
    // is left for the reader that follows.
    bool feed(Clock::time_point deadline);
    void release() const;

    std::filesystem::path fifo_;
    std::optional<std::string> input_;
    std::optional<std::string> received_;
    std::thread thread_;
};

// A character device of the test's own, made with mknod: the system's zero
// device (reads zeros, takes every write) or full device (reads zeros,
// refuses every write for want of space).
struct Device {
    const char* name;
    unsigned int minor;  // of major 1, the memory devices
};
inline constexpr Device kZeroDevice{"zero", 5};
inline constexpr Device kFullDevice{"full", 7};

// Makes `device` at `path`; why it cannot, when it cannot.
std::optional<std::string> makeDevice(const std::filesystem::path& path, const Device& device);

// True when `path` is still the character device `device`.
bool isDevice(const std::filesystem::path& path, const Device& device);

}  // namespace testsupport
