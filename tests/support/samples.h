// The samples of the source tree's examples/ folder (the box and its
// pictures, the models and files of the sample track), as the program tests
// read them.
#pragma once

#include <string>

#include "scratch.h"

#ifndef ZO_SAMPLE_DIR
#error "ZO_SAMPLE_DIR must name the samples' folder"
#endif

namespace testsupport {

// The bytes of the sample `name` ("box.prm", "track.fin", ...).
inline std::string sampleBytes(const std::string& name) {
    return readBytes(std::string(ZO_SAMPLE_DIR) + "/" + name);
}

}  // namespace testsupport
