// The half of the platform layer for Linux and the other POSIX systems (the
// browser edition's too): lib/CMakeLists.txt builds this file instead of
// platform_win32.cpp for them.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform_private.h"
#include "zo/platform.h"

namespace zo::platform {

namespace {

// The requests to stop the program that it answers by removing its
// temporary files first.
void stopSignals(sigset_t& stops) {
    ::sigemptyset(&stops);
    for (const int stop : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaddset(&stops, stop);
}

// The temporary files go, then the stop takes effect as it would have
// without them: SA_RESETHAND has put the default action back, and the signal
// raised again is delivered as the handler returns.
void removeTemporariesAndStop(int stop) {
    removeTemporaries();
    ::raise(stop);
}

}  // namespace

void watchStops() noexcept {
    sigset_t stops;
    stopSignals(stops);
    for (const int stop : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        // A stop the program was started to ignore (nohup), or one a host
        // program answers its own way (the Python module's interpreter),
        // stays as it is.
        struct sigaction current {};
        if (::sigaction(stop, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
            current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = removeTemporariesAndStop;
        action.sa_mask = stops;
        action.sa_flags = static_cast<int>(SA_RESETHAND);  // a flag of the top bit
        ::sigaction(stop, &action, nullptr);
    }
}

void removeNamed(const char* path) noexcept { ::unlink(path); }

std::string resolveLinks(const std::string& path) {
    std::filesystem::path resolved(path);
    std::error_code ec;
    for (int hops = 0;
         hops < 40 && std::filesystem::is_symlink(std::filesystem::symlink_status(resolved, ec));
         ++hops) {
        const std::filesystem::path link = std::filesystem::read_symlink(resolved, ec);
        if (ec) break;
        resolved = link.is_absolute() ? link : resolved.parent_path() / link;
    }
    return resolved.string();
}

std::string folderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

FileHandle createUniqueFile(const std::string& directory, std::string& createdPath) {
    // A short fixed name keeps the temporary file within the length limit of a
    // directory entry, however long the target's own name is.
    std::string stem = ".zo";
#ifdef __EMSCRIPTEN__
    // In the browser the C library draws mkstemp's names from a clock that
    // moves in whole milliseconds, so two saves open at once (a model and its
    // pictures) would try the same names until it gives up. A count of the
    // files made so far keeps their names apart.
    static unsigned made = 0;
    stem += std::to_string(made++);
#endif
    std::string pattern = (directory.empty() ? stem : directory + "/" + stem) + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // A stop between the file's making and its remembering would leave it:
    // until it is remembered, a stop waits.
    sigset_t stops, before;
    stopSignals(stops);
    ::sigprocmask(SIG_BLOCK, &stops, &before);
    const int fd = ::mkstemp(name.data());
    FileHandle stream(fd < 0 ? nullptr : ::fdopen(fd, "wb"));
    if (fd >= 0 && !stream) {
        const int saved = errno;
        ::close(fd);
        ::unlink(name.data());
        errno = saved;
    }
    if (stream) {
        createdPath.assign(name.data());
        rememberTemporary(createdPath);
    }
    const int saved = errno;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = saved;
    return stream;
}

bool copyPermissions(std::FILE* stream, const std::string& modelPath) {
    struct stat model {};
    mode_t mode;
    if (::stat(modelPath.c_str(), &model) == 0) {
        mode = model.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    return ::fchmod(::fileno(stream), mode) == 0;
}

bool isReplaceable(const std::string& path) {
    struct stat info {};
    // A name that leads nowhere is a new file; a loop of links, whose last
    // link resolveLinks gives, would be replaced by a file and lose the loop.
    if (::stat(path.c_str(), &info) != 0) return errno != ELOOP;
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    return ::access(path.c_str(), W_OK) == 0;
}

bool isDeviceOrPipe(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

FileHandle openInPlace(const std::string& path) {
    // A pipe whose reader has gone would end the program with a signal at the
    // next write, with nothing said; ignored, the write fails with EPIPE and
    // the save reports it as any failed write.
    ::signal(SIGPIPE, SIG_IGN);
    // No O_CREAT: the node must be the one that was found; no O_TRUNC: there
    // is nothing to cut; O_NOCTTY: a terminal written to does not become the
    // program's controlling terminal.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    FileHandle stream(::fdopen(fd, "wb"));
    if (!stream) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return stream;
}

bool listFolder(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return error == 0;
}

bool replaceFile(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    forgetTemporary(from);
    return true;
}

void removeFile(const std::string& path) noexcept {
    ::unlink(path.c_str());
    forgetTemporary(path);
}

bool hardLink(const std::string& from, const std::string& to) {
    return ::link(from.c_str(), to.c_str()) == 0;
}

EditHold& EditHold::operator=(EditHold&& other) noexcept {
    if (this != &other) {
        if (handle_ != kNone) ::close(static_cast<int>(handle_));
        handle_ = other.handle_;
        other.handle_ = kNone;
    }
    return *this;
}

// Closing the descriptor releases the lock.
EditHold::~EditHold() {
    if (handle_ != kNone) ::close(static_cast<int>(handle_));
}

EditHold holdForEditing(const std::string& path) {
    // A save replaces the file by another of the same name: a lock won on
    // the file that was there when the wait began is a lock on the old one,
    // and the name is locked again until the two are the same.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        struct stat named {};
        if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return {};
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return {};
        int locked = 0;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        struct stat held {};
        if (locked != 0 || ::fstat(fd, &held) != 0) {
            ::close(fd);
            return {};
        }
        if (::stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino) {
            return EditHold(fd);
        }
        ::close(fd);
    }
    return {};
}

namespace {
sigset_t gMaskBeforeDeferring;
}  // namespace

void deferStops() noexcept {
    sigset_t stops;
    stopSignals(stops);
    ::sigprocmask(SIG_BLOCK, &stops, &gMaskBeforeDeferring);
}

// A stop that came meanwhile is delivered as the mask is restored, and ends
// the program as it would have then.
void resumeStops() noexcept { ::sigprocmask(SIG_SETMASK, &gMaskBeforeDeferring, nullptr); }

FileHandle openRegularFile(const std::string& path, std::string& kind) {
    kind.clear();
    // Not blocking: a named pipe opens at once instead of waiting for a
    // writer, and is then closed unread.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        kind = S_ISDIR(info.st_mode)    ? "a folder"
               : S_ISFIFO(info.st_mode) ? "a named pipe"
               : S_ISSOCK(info.st_mode) ? "a socket"
                                        : "a device";
        errno = 0;
        return nullptr;
    }
    // Reads of a regular file never block; the flag goes for tidiness.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FileHandle stream(::fdopen(fd, "rb"));
    if (!stream) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return stream;
}

bool hasDrive(std::string_view) { return false; }

bool isAbsolutePath(std::string_view path) { return !path.empty() && path[0] == '/'; }

bool isTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

std::int64_t remainingBytes(std::FILE* stream) {
    struct stat info {};
    if (::fstat(::fileno(stream), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    const off_t position = ::ftello(stream);
    if (position < 0) return -1;
    return info.st_size > position ? static_cast<std::int64_t>(info.st_size - position) : 0;
}

bool seekStream(std::FILE* stream, std::uint64_t offset) {
    if (offset == UINT64_MAX) return ::fseeko(stream, 0, SEEK_END) == 0;
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) {
        errno = EINVAL;
        return false;
    }
    return ::fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

void* allocateFilledWhole(std::size_t size) noexcept {
#if defined(MADV_HUGEPAGE) && !defined(__EMSCRIPTEN__)
    // Half a huge page or more is worth a whole one: a 4 kB page fault costs
    // about what filling the page does.
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (size >= kHugePage / 2 && size <= SIZE_MAX - kHugePage) {
        const std::size_t whole = (size + kHugePage - 1) & ~(kHugePage - 1);
        void* block = std::aligned_alloc(kHugePage, whole);
        if (block != nullptr) ::madvise(block, whole, MADV_HUGEPAGE);
        return block;
    }
#endif
    return std::malloc(size > 0 ? size : 1);
}

void releaseFilledWhole(void* block) noexcept { std::free(block); }

void takeHeapOnHugePages(std::size_t reach) noexcept {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE) && defined(M_TOP_PAD) && defined(M_MMAP_THRESHOLD)
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (reach < 4 * kHugePage || reach > (std::size_t{1} << 30)) return;
    // Every block the heap may hold (the allocator maps a larger one of its
    // own), the heap grown `reach` bytes at a time and never given back
    // while the program runs.
    constexpr int kLargestFromHeap = 32 << 20;
    if (mallopt(M_MMAP_THRESHOLD, kLargestFromHeap) == 0 ||
        mallopt(M_TOP_PAD, static_cast<int>(reach)) == 0 ||
        mallopt(M_TRIM_THRESHOLD, static_cast<int>(reach)) == 0)
        return;
    // One block grows the heap by itself and `reach` at once; freed, it is
    // part of the heap's free top, of which nothing is touched yet.
    const std::size_t size = reach / 4;
    void* grow = std::malloc(size);
    const auto block = reinterpret_cast<std::uintptr_t>(grow);
    std::free(grow);
    const auto top = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    // Only where the block came from the heap's top (not from a sanitizer's
    // allocator, say).
    if (grow == nullptr || block > top || top - block < size || top - block > 2 * reach) return;
    const std::uintptr_t first = (block + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = top & ~(kHugePage - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)reach;
#endif
}

void returnFreedPages() noexcept {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

void adviseFilledWhole(void* block, std::size_t size) noexcept {
#if defined(MADV_HUGEPAGE) && !defined(__EMSCRIPTEN__)
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    if (size < kHugePage || size > UINTPTR_MAX - kHugePage ||
        start > UINTPTR_MAX - kHugePage - size)
        return;
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

void seedRandom(unsigned int seed) { ::srandom(seed); }

long drawRandom() { return ::random(); }

}  // namespace zo::platform
