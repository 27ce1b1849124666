// A program's body run so that running out of memory ends it as the loaders
// end it: one line, "Error: Not enough memory to load '<file>'.", naming the
// program's file, and status 1, after every object on the way has been
// destroyed (a save not yet made leaves no temporary file behind). No
// program of the suite ends on an uncaught exception.
#pragma once

#include <cstdio>
#include <new>
#include <string>

namespace zo {

// `file` as it is when memory runs out: a body that finds its file among
// options names it there.
template <class Body>
int reportingLackOfMemory(const std::string& file, Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        std::printf("Error: Not enough memory to load '%s'.\n", file.c_str());
        return 1;
    }
}

// The program's argument `fileArgument` is its file.
template <class Body>
int reportingLackOfMemory(int argc, char** argv, int fileArgument, Body&& body) {
    const std::string file = fileArgument < argc ? argv[fileArgument] : "";
    return reportingLackOfMemory(file, [&] { return body(argc, argv); });
}

}  // namespace zo
