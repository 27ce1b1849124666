// A fixture for the track files' loads: writes files into a scratch folder and
// loads them with both output channels captured.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "scratch.h"

namespace testsupport {

class TrackLoadFixture : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_.file(name);
        writeBytes(path, bytes);
        return path;
    }
    // Loads with both channels captured into out_ and err_.
    template <class File>
    bool load(File& file, const std::string& path) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool ok = file.load(path);
        out_ = testing::internal::GetCapturedStdout();
        err_ = testing::internal::GetCapturedStderr();
        return ok;
    }
    std::string truncated(const std::string& path) const {
        return "File '" + path + "' is truncated or corrupt.\n";
    }

    ScratchDir dir_;
    std::string out_;
    std::string err_;
};

}  // namespace testsupport
