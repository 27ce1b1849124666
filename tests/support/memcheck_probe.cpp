// zomemprobe: misuses memory on request, so that the program runner's
// memcheck mode can be shown to catch it. "leak" loses a block, "uninit"
// branches on memory never written, "exitN" ends cleanly with status N.
// "user" prints the user it runs as, for the tests of the runner's
// unprivileged runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {
void* volatile sink;
}

int main(int argc, char** argv) {
    const char* what = argc > 1 ? argv[1] : "";
    if (std::strcmp(what, "leak") == 0) {
        sink = std::malloc(100);
        sink = nullptr;
    } else if (std::strcmp(what, "uninit") == 0) {
        // Through the volatile pointer the compiler cannot see that the
        // block was never written.
        sink = std::malloc(sizeof(int));
        if (*static_cast<int*>(sink) == 42) std::puts("42");
        std::free(sink);
    } else if (std::strcmp(what, "user") == 0) {
        std::printf("%u\n", static_cast<unsigned int>(::geteuid()));
    } else if (std::strncmp(what, "exit", 4) == 0) {
        return std::atoi(what + 4);
    }
    return 0;
}
