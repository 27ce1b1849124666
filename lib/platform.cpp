#include "platform.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileHandle openForReading(const std::string& path) {
    return FileHandle(std::fopen(path.c_str(), "rb"));
}

FileHandle createUniqueFile(const std::string& directory, std::string& createdPath) {
    // A short fixed name keeps the temporary file within the length limit of a
    // directory entry, however long the target's own name is.
    std::string pattern = directory.empty() ? std::string(".zoXXXXXX") : directory + "/.zoXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return nullptr;
    FileHandle stream(::fdopen(fd, "wb"));
    if (!stream) {
        const int saved = errno;
        ::close(fd);
        ::unlink(name.data());
        errno = saved;
        return nullptr;
    }
    createdPath.assign(name.data());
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
    if (::stat(path.c_str(), &info) != 0) return true;
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    return ::access(path.c_str(), W_OK) == 0;
}

bool replaceFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

void removeFile(const std::string& path) noexcept { ::unlink(path.c_str()); }

std::int64_t remainingBytes(std::FILE* stream) {
    struct stat info {};
    if (::fstat(::fileno(stream), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    const off_t position = ::ftello(stream);
    if (position < 0) return -1;
    return info.st_size > position ? static_cast<std::int64_t>(info.st_size - position) : 0;
}

void adviseFilledWhole(void* data, std::size_t size) noexcept {
#ifdef MADV_HUGEPAGE
    // Only whole huge pages inside the array can be backed by one.
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void seedRandom(unsigned int seed) { ::srandom(seed); }

long drawRandom() { return ::random(); }

}  // namespace platform
