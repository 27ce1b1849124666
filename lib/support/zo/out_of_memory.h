// A program's body run so that running out of memory ends it as the loaders
// end it: one line, "Error: Not enough memory to load '<file>'.", naming the
// program's file, and status 1, after every object on the way has been
// destroyed (a save not yet made leaves no temporary file behind). No
// program of the suite ends on an uncaught exception.
#pragma once

#include <cstdio>
#include <new>

namespace zo {

template <class Body>
int reportingLackOfMemory(int argc, char** argv, int fileArgument, Body&& body) {
    try {
        return body(argc, argv);
    } catch (const std::bad_alloc&) {
        std::printf("Error: Not enough memory to load '%s'.\n",
                    fileArgument < argc ? argv[fileArgument] : "");
        return 1;
    }
}

}  // namespace zo
