// One save of several files through a SafeFileGroup, as zoexport makes for a
// .gltf and the files beside it; shared by the tests of the group save.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scratch.h"
#include "zo/safe_file.h"

namespace testsupport {

// Opens each of `files` (a name inside `dir` and its new content) in one
// group, writes it and, when all opened, runs `beforeCommit` and commits;
// what went to standard error is stored in `err`.
inline bool saveGroup(
    const ScratchDir& dir, const std::vector<std::pair<std::string, std::string>>& files,
    std::string& err, const std::function<void()>& beforeCommit = [] {}) {
    testing::internal::CaptureStderr();
    zo::SafeFileGroup group;
    bool ok = true;
    for (const auto& [name, content] : files) {
        zo::SafeFile* file = group.open(dir.file(name));
        ok = ok && file != nullptr;
        if (file) file->write(content.data(), content.size());
    }
    beforeCommit();
    ok = ok && group.commit();
    err = testing::internal::GetCapturedStderr();
    return ok;
}

}  // namespace testsupport
