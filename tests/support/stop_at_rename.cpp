// Preloaded into a program (LD_PRELOAD) by the tests of an interrupted save:
// right after the program's rename number ZO_STOP_AT_RENAME (from 1) it asks
// itself to stop with SIGINT, as Ctrl-C between two renames would.
#include <dlfcn.h>

#include <csignal>
#include <cstdlib>

namespace {
int gRenames = 0;
}  // namespace

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    const char* stopAt = std::getenv("ZO_STOP_AT_RENAME");
    if (stopAt != nullptr && ++gRenames == std::atoi(stopAt)) std::raise(SIGINT);
    return result;
}
