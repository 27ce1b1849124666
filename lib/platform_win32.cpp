// The Windows half of the platform layer: lib/CMakeLists.txt builds this file
// instead of platform_posix.cpp for a Windows target.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform_private.h"
#include "zo/platform.h"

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

namespace zo::platform {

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
        // Shared for deletion only: a stop removes the file while it is open.
        const HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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
        rememberTemporary(createdPath);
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

bool listFolder(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '/' && pattern.back() != '\\' &&
        pattern.back() != ':')
        pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAA entry;
    const HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        errno = errnoOf(GetLastError());
        return false;
    }
    do {
        const std::string name = entry.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find, &entry));
    const DWORD error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES) {
        errno = errnoOf(error);
        return false;
    }
    return true;
}

bool replaceFile(const std::string& from, const std::string& to) {
    // rename() refuses an existing target on Windows.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        forgetTemporary(from);
        return true;
    }
    errno = errnoOf(GetLastError());
    return false;
}

void removeFile(const std::string& path) noexcept {
    DeleteFileA(path.c_str());
    forgetTemporary(path);
}

void removeNamed(const char* path) noexcept { DeleteFileA(path); }

bool hardLink(const std::string& from, const std::string& to) {
    if (CreateHardLinkA(to.c_str(), from.c_str(), nullptr)) return true;
    errno = errnoOf(GetLastError());
    return false;
}

namespace {

void releaseMutex(std::intptr_t handle) {
    const auto mutex = reinterpret_cast<HANDLE>(handle);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

}  // namespace

EditHold& EditHold::operator=(EditHold&& other) noexcept {
    if (this != &other) {
        if (handle_ != kNone) releaseMutex(handle_);
        handle_ = other.handle_;
        other.handle_ = kNone;
    }
    return *this;
}

EditHold::~EditHold() {
    if (handle_ != kNone) releaseMutex(handle_);
}

EditHold holdForEditing(const std::string& path) {
    // No lock of the file itself: a program's own reads through another
    // handle would meet it, and a file held open cannot be replaced by the
    // save. A mutex named after the file's full path, in the letter case
    // that the file system ignores, is one for every way of writing the
    // name. The path is made from the name alone: asking the file for its
    // own fails for a moment while another editor's save replaces it.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    std::string name(MAX_PATH, '\0');
    DWORD length =
        GetFullPathNameA(path.c_str(), static_cast<DWORD>(name.size()), name.data(), nullptr);
    if (length >= name.size()) {
        name.resize(length);
        length =
            GetFullPathNameA(path.c_str(), static_cast<DWORD>(name.size()), name.data(), nullptr);
    }
    if (length == 0 || length >= name.size()) return {};
    name.resize(length);
    for (char& c : name) c = c == '/' ? '\\' : c;
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a: a mutex's name holds no '\'
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char mutexName[64];
    std::snprintf(mutexName, sizeof mutexName, "Local\\zotools-edit-%016llx",
                  static_cast<unsigned long long>(hash));
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, mutexName);
    if (mutex == nullptr) return {};
    // A mutex its holder left by ending is given on, as abandoned.
    const DWORD waited = WaitForSingleObject(mutex, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return {};
    }
    return EditHold(reinterpret_cast<std::intptr_t>(mutex));
}

namespace {

// Set by the console's handler thread when Ctrl-C or Ctrl-Break comes while
// stops are deferred.
volatile LONG gStopRequested = 0;
// Set while stops are deferred: a stop then waits, and takes no file away.
volatile LONG gStopsDeferred = 0;

// Runs on the console's handler thread: the temporary files go (deleted
// while open, they vanish as the program ends), then the next handler, the
// system's, ends the program as it would have.
BOOL WINAPI removeTemporariesOnStop(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    if (InterlockedCompareExchange(&gStopsDeferred, 0, 0) == 0) removeTemporaries();
    return FALSE;
}

BOOL WINAPI holdStop(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    InterlockedExchange(&gStopRequested, 1);
    return TRUE;
}

}  // namespace

void watchStops() noexcept { SetConsoleCtrlHandler(removeTemporariesOnStop, TRUE); }

void deferStops() noexcept {
    InterlockedExchange(&gStopsDeferred, 1);
    InterlockedExchange(&gStopRequested, 0);
    SetConsoleCtrlHandler(holdStop, TRUE);
}

// The console's own handler would have ended the program with this status.
void resumeStops() noexcept {
    SetConsoleCtrlHandler(holdStop, FALSE);
    InterlockedExchange(&gStopsDeferred, 0);
    if (InterlockedCompareExchange(&gStopRequested, 0, 0) != 0) ExitProcess(STATUS_CONTROL_C_EXIT);
}

FileHandle openRegularFile(const std::string& path, std::string& kind) {
    kind.clear();
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder open too, so that it is told
    // apart from a file that cannot be opened.
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errnoOf(GetLastError());
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        kind = type == FILE_TYPE_PIPE   ? "a named pipe"
               : type != FILE_TYPE_DISK ? "a device"
                                        : "a folder";
        CloseHandle(handle);
        errno = 0;
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        const int saved = errno;
        CloseHandle(handle);
        errno = saved;
        return nullptr;
    }
    FileHandle stream(_fdopen(fd, "rb"));
    if (!stream) {
        const int saved = errno;
        _close(fd);
        errno = saved;
    }
    return stream;
}

bool hasDrive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

bool isAbsolutePath(std::string_view path) {
    if (path.empty()) return false;
    if (path[0] == '/' || path[0] == '\\') return true;
    return hasDrive(path) && path.size() > 2 && (path[2] == '/' || path[2] == '\\');
}

bool isTerminal(std::FILE* stream) { return ::_isatty(::_fileno(stream)) != 0; }

std::int64_t remainingBytes(std::FILE* stream) {
    struct _stat64 info {};
    if (_fstat64(_fileno(stream), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return -1;
    const __int64 position = _ftelli64(stream);
    if (position < 0) return -1;
    return info.st_size > position ? static_cast<std::int64_t>(info.st_size - position) : 0;
}

bool seekStream(std::FILE* stream, std::uint64_t offset) {
    if (offset == UINT64_MAX) return _fseeki64(stream, 0, SEEK_END) == 0;
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) {
        errno = EINVAL;
        return false;
    }
    return _fseeki64(stream, static_cast<__int64>(offset), SEEK_SET) == 0;
}

// Huge pages need a privilege on this system, not worth asking for: plain memory.
void* allocateFilledWhole(std::size_t size) noexcept { return std::malloc(size > 0 ? size : 1); }

void releaseFilledWhole(void* block) noexcept { std::free(block); }

void adviseFilledWhole(void*, std::size_t) noexcept {}

void takeHeapOnHugePages(std::size_t) noexcept {}

void returnFreedPages() noexcept {}

// The C runtime's rand() yields only 15 bits; the portable generator gives the
// full range, and the same draws for a seed as the other systems' random().
void seedRandom(unsigned int seed) { processRandom() = PortableRandom(seed); }

long drawRandom() { return processRandom().next(); }

}  // namespace zo::platform
