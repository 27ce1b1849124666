#include "zo/platform.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>
#endif

#ifdef _WIN32
// The C runtime starts standard output and standard error in text mode, which
// writes every "\n" as "\r\n". The programs' output must be the same bytes on
// every system, so both streams are switched to binary mode before main runs.
// lib/CMakeLists.txt makes the linker keep this object in every program on
// the library, also in one that calls nothing else of this file.
extern "C" const int zoBinaryStandardStreams = [] {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return 1;
}();
#endif

namespace zo::platform {

FileHandle openForReading(const std::string& path) {
    return FileHandle(std::fopen(path.c_str(), "rb"));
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

#ifdef _WIN32

namespace {

int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_INVALID_NAME:
            return EINVAL;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_DIRECTORY:
            return EISDIR;
        case ERROR_PIPE_BUSY:
            return EBUSY;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return EPIPE;
        default:
            return EIO;
    }
}

// A well-mixed 64-bit step (splitmix64) for the names of temporary files.
std::uint64_t mix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

struct HandleCloser {
    void operator()(HANDLE handle) const noexcept {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};
using WindowsHandle = std::unique_ptr<void, HandleCloser>;

PortableRandom& processRandom() {
    static PortableRandom generator(1);
    return generator;
}

}  // namespace

std::string resolveLinks(const std::string& path) {
    // Opening the file follows every link and junction on the way; the open
    // handle's name is then the file itself.
    const WindowsHandle file(
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return path;
    std::string final(MAX_PATH, '\0');
    DWORD length =
        GetFinalPathNameByHandleA(file.get(), final.data(), static_cast<DWORD>(final.size()), 0);
    if (length >= final.size()) {
        final.resize(length);
        length = GetFinalPathNameByHandleA(file.get(), final.data(),
                                           static_cast<DWORD>(final.size()), 0);
    }
    if (length == 0 || length >= final.size()) return path;
    final.resize(length);
    return final;
}

std::string folderOf(const std::string& path) {
    const auto separator = path.find_last_of("/\\");
    if (separator == std::string::npos) {
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string();  // "C:name"
    }
    // The separator of a root (\name, C:\name) belongs to the folder.
    const bool root = separator == 0 || (separator == 2 && path[1] == ':');
    return path.substr(0, root ? separator + 1 : separator);
}

namespace {

// A stream that writes through `handle`, which it then owns; on failure the
// handle is closed, errno tells why and the result is empty.
FileHandle writeStreamOf(HANDLE handle) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        const int saved = errno;
        CloseHandle(handle);
        errno = saved;
        return nullptr;
    }
    FileHandle stream(_fdopen(fd, "wb"));
    if (!stream) {
        const int saved = errno;
        _close(fd);
        errno = saved;
    }
    return stream;
}

}  // namespace

FileHandle createUniqueFile(const std::string& directory, std::string& createdPath) {
    // Names like those of the other systems' mkstemp: a short fixed prefix and
    // six random characters. CREATE_NEW makes a name that exists fail instead
    // of being reused, and the next name is tried. The file is created with
    // the same calls that later move it over the target or delete it: the C
    // runtime's own open takes some paths (beyond MAX_PATH, say) that these
    // refuse, and a temporary file made that way could be neither moved nor
    // removed.
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::uint64_t state = (std::uint64_t{GetCurrentProcessId()} << 32) ^ GetTickCount64();
    // A backslash joins: a name of the form \\?\C:\... takes no '/'.
    const bool joined = directory.empty() || directory.back() == '\\' || directory.back() == '/' ||
                        directory.back() == ':';
    const std::string prefix = directory + (joined ? ".zo" : "\\.zo");
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t bits = mix(state);
        std::string name = prefix;
        for (int i = 0; i < 6; ++i, bits /= 36) name += kAlphabet[bits % 36];
        // Not inherited: no handle of default security is.
        const HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            errno = errnoOf(error);
            return nullptr;
        }
        FileHandle stream = writeStreamOf(handle);
        if (!stream) {
            const int saved = errno;
            DeleteFileA(name.c_str());
            errno = saved;
            return nullptr;
        }
        createdPath = name;
        return stream;
    }
    errno = EEXIST;
    return nullptr;
}

bool copyPermissions(std::FILE*, const std::string&) {
    // The one permission Windows keeps in a file's attributes is read-only,
    // and a read-only target is refused by isReplaceable before anything is
    // written; access lists come from the folder, as for the target itself.
    return true;
}

bool isReplaceable(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        errno = EISDIR;
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        errno = EACCES;
        return false;
    }
    return true;
}

namespace {

// The name of `path` in the device namespace when it names a device or a
// named pipe; empty otherwise. The system turns a device name (NUL, CON,
// COM1; on older versions also with an extension or a folder, as in
// "nul.i-p") into such a name, and named pipes (\\.\pipe\...) and devices may
// be named there directly. The name is all that is looked at: opening a
// named pipe to ask would take the connection its real writer waits for. A
// drive's own path through that namespace (\\.\C:\...) names files.
std::string deviceName(const std::string& path) {
    std::string full(MAX_PATH, '\0');
    DWORD length =
        GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length =
            GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) return {};
    full.resize(length);
    if (full.size() < 5 || full.compare(0, 4, "\\\\.\\") != 0) return {};
    const bool drivePath = full.size() >= 6 && full[5] == ':';
    return drivePath ? std::string() : full;
}

}  // namespace

bool isDeviceOrPipe(const std::string& path) { return !deviceName(path).empty(); }

FileHandle openInPlace(const std::string& path) {
    // By its device name, which the system would open for the path too, also
    // where a folder of the path does not exist.
    std::string name = deviceName(path);
    if (name.empty()) name = path;
    const HANDLE handle =
        CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errnoOf(GetLastError());
        return nullptr;
    }
    return writeStreamOf(handle);
}

bool replaceFile(const std::string& from, const std::string& to) {
    // rename() refuses an existing target on Windows.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    errno = errnoOf(GetLastError());
    return false;
}

void removeFile(const std::string& path) noexcept { DeleteFileA(path.c_str()); }

namespace {

// A hard link `to` of `from`; false with errno set.
bool hardLink(const std::string& from, const std::string& to) {
    if (CreateHardLinkA(to.c_str(), from.c_str(), nullptr)) return true;
    errno = errnoOf(GetLastError());
    return false;
}

}  // namespace

std::int64_t remainingBytes(std::FILE* stream) {
    struct _stat64 info {};
    if (_fstat64(_fileno(stream), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return -1;
    const __int64 position = _ftelli64(stream);
    if (position < 0) return -1;
    return info.st_size > position ? static_cast<std::int64_t>(info.st_size - position) : 0;
}

// Huge pages need a privilege on this system; the hint is not worth asking for.
void adviseFilledWhole(void*, std::size_t) noexcept {}

void* allocateFilledWhole(std::size_t size) noexcept { return std::malloc(size > 0 ? size : 1); }

void releaseFilledWhole(void* block) noexcept { std::free(block); }

// The C runtime's rand() yields only 15 bits; the portable generator gives the
// full range, and the same draws for a seed as the other systems' random().
void seedRandom(unsigned int seed) { processRandom() = PortableRandom(seed); }

long drawRandom() { return processRandom().next(); }

#else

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

bool replaceFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

void removeFile(const std::string& path) noexcept { ::unlink(path.c_str()); }

namespace {

bool hardLink(const std::string& from, const std::string& to) {
    return ::link(from.c_str(), to.c_str()) == 0;
}

}  // namespace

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

void seedRandom(unsigned int seed) { ::srandom(seed); }

long drawRandom() { return ::random(); }

#endif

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
