/*
 * Sets up real Linux filesystem states for tests and plays the far end of a named pipe. Mounts and
 * device nodes need privileges, so their failure comes back as a flag or a reason text, while the
 * ownership and filling helpers fail the running test through gtest assertions. The pipe peer
 * works on its own thread: it optionally feeds input, then collects output until end of file, and
 * one deadline covers both phases. Its result is handed over by joining that thread.
 */
#include "filesystem_faults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSmallFilesystemOptions = "size=64k";
constexpr auto kPipeTimeLimit = std::chrono::seconds(20);
constexpr auto kPipePause = std::chrono::milliseconds(1);

}  // namespace

std::string listingOf(const std::set<std::string>& names) {
    std::string out;
    for (const auto& name : names) out += name + "\n";
    return out;
}

void handOver(const fs::path& folder, const UserIds& user) {
    // lchown changes a symbolic link itself, so nothing outside the folder that a link points to
    // changes hands.
    ASSERT_EQ(::lchown(folder.c_str(), user.uid, user.gid), 0);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        ASSERT_EQ(::lchown(entry.path().c_str(), user.uid, user.gid), 0) << entry.path();
    }
}

void leaveLessRoomThan(const fs::path& file, std::uintmax_t room) {
    const auto freeBytes = [&file] {
        struct statvfs info {};
        if (::statvfs(file.parent_path().c_str(), &info) != 0) return std::uintmax_t{0};
        return std::uintmax_t{info.f_bavail} * info.f_frsize;
    };
    std::FILE* stream = std::fopen(file.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    // Without buffering each fwrite reaches the filesystem at once, so its result and the next
    // statvfs count reflect what was really taken.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    const std::string block(4096, 'f');
    while (freeBytes() >= room &&
           std::fwrite(block.data(), 1, block.size(), stream) == block.size()) {
    }
    // Single bytes use up what a whole block no longer fits into.
    while (freeBytes() >= room && std::fwrite("f", 1, 1, stream) == 1) {
    }
    std::fclose(stream);
    ASSERT_LT(freeBytes(), room) << "the filesystem has room for the new file";
}

SmallFilesystem::SmallFilesystem(const fs::path& mountPoint) : path_(mountPoint) {
    fs::create_directory(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, kSmallFilesystemOptions) == 0;
}

SmallFilesystem::~SmallFilesystem() {
    // A lazy detach succeeds even while a file on the mount is still open.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

bool SmallFilesystem::makeReadOnly() const {
    return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                   kSmallFilesystemOptions) == 0;
}

std::string nestedFolder(std::size_t length) {
    std::string name;
    // A length of 450 gives 200, then 401, then 602 characters: whole levels only, so the result
    // may overshoot.
    for (char letter = 'a'; name.size() < length; ++letter) {
        if (!name.empty()) name += '/';
        name += std::string(200, letter);
    }
    return name;
}

PipePeer::PipePeer(fs::path fifo, std::optional<std::string> input)
    : fifo_(std::move(fifo)), input_(std::move(input)), thread_([this] { serve(); }) {}

PipePeer::~PipePeer() {
    if (thread_.joinable()) thread_.join();
}

std::optional<std::string> PipePeer::received() {
    // The join makes received_ safe to read without a lock; it also means this can be called only
    // once, as a second join throws.
    thread_.join();
    return received_;
}

void PipePeer::serve() {
    const auto deadline = Clock::now() + kPipeTimeLimit;
    if (input_ && !feed(deadline)) return release();
    // Opened without a writer, the reader sees the end only after one has
    // come and gone.
    const int fd = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return release();
    std::string bytes;
    char buffer[4096];
    while (Clock::now() < deadline) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 10) <= 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || (waiting.revents & POLLHUP) != 0) {
            ::close(fd);
            received_ = bytes;
            return;
        }
    }
    ::close(fd);
    release();
}

bool PipePeer::feed(Clock::time_point deadline) {
    int fd = -1;
    // A non-blocking open for writing fails with ENXIO until some process has the pipe open for
    // reading.
    while ((fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
           Clock::now() < deadline) {
        std::this_thread::sleep_for(kPipePause);
    }
    if (fd < 0) return false;
    const bool written =
        ::write(fd, input_->data(), input_->size()) == static_cast<ssize_t>(input_->size());
    int pending = 0;
    // FIONREAD counts the bytes still unread in the pipe.
    while (written && ::ioctl(fd, FIONREAD, &pending) == 0 && pending > 0 &&
           Clock::now() < deadline) {
        std::this_thread::sleep_for(kPipePause);
    }
    ::close(fd);
    return written && pending == 0;
}

void PipePeer::release() const {
    // On Linux, opening a FIFO for both reading and writing never waits for a peer, and it wakes
    // an open blocked in either direction.
    const int fd = ::open(fifo_.c_str(), O_RDWR | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
}

std::optional<std::string> makeDevice(const fs::path& path, const Device& device) {
    if (::geteuid() != 0) return "making a device node needs root";
    if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, device.minor)) != 0) {
        return "cannot make a device node here: " + std::string(std::strerror(errno));
    }
    // A filesystem mounted nodev can let mknod succeed yet refuse the open, so the node is tried
    // here.
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) return "cannot open a device node here: " + std::string(std::strerror(errno));
    ::close(fd);
    return std::nullopt;
}

bool isDevice(const fs::path& path, const Device& device) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link to the device counts as a replacement.
    return ::lstat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
           info.st_rdev == ::makedev(1, device.minor);
}

}  // namespace testsupport
