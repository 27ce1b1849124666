// Preloaded into a program (LD_PRELOAD) by the tests of an interrupted save.
// Right after the program's rename number ZO_STOP_AT_RENAME (from 1) it asks
// itself to stop with SIGINT, as Ctrl-C between two renames would. Right
// before its write number ZO_STOP_AT_WRITE (from 1) into a temporary file of
// a save (a name starting ".zo") it asks itself to stop with the signal
// ZO_STOP_SIGNAL names ("INT" or "TERM"), as Ctrl-C or a kill while the file
// is being written would.
#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
int gRenames = 0;
int gWrites = 0;

// True when `stream` writes a file whose name starts ".zo".
bool writesTemporary(std::FILE* stream) {
    const std::string link = "/proc/self/fd/" + std::to_string(::fileno(stream));
    char target[4096];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    const char* slash = std::strrchr(target, '/');
    return std::strncmp(slash ? slash + 1 : target, ".zo", 3) == 0;
}
}  // namespace

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    const char* stopAt = std::getenv("ZO_STOP_AT_RENAME");
    if (stopAt != nullptr && ++gRenames == std::atoi(stopAt)) std::raise(SIGINT);
    return result;
}

extern "C" std::size_t fwrite(const void* data, std::size_t size, std::size_t count,
                              std::FILE* stream) {
    using Write = std::size_t (*)(const void*, std::size_t, std::size_t, std::FILE*);
    static const auto real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "fwrite"));
    const char* stopAt = std::getenv("ZO_STOP_AT_WRITE");
    if (stopAt != nullptr && writesTemporary(stream) && ++gWrites == std::atoi(stopAt)) {
        const char* name = std::getenv("ZO_STOP_SIGNAL");
        std::raise(name != nullptr && std::strcmp(name, "TERM") == 0 ? SIGTERM : SIGINT);
    }
    return real(data, size, count, stream);
}
