#include "zo/file_edit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "scratch.h"

using namespace zo;

namespace {

// A second edit of the same file, by another name of it, waits until the
// first one goes, and then holds the file itself.
TEST(FileEdit, SecondEditOfAFileWaitsForTheFirst) {
    testsupport::ScratchDir dir;
    testsupport::writeBytes(dir.file("m.prm"), "model");
    std::optional<FileEdit> first(std::in_place, dir.file("m.prm"));
    ASSERT_TRUE(first->holds());
    std::atomic<bool> secondHeld{false};
    std::thread second([&] {
        const FileEdit edit(dir.file("./m.prm"));
        secondHeld = edit.holds();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(secondHeld) << "the second edit did not wait";
    first.reset();
    second.join();
    EXPECT_TRUE(secondHeld);
}

// A name that is no regular file holds nothing, and nothing waits for it.
TEST(FileEdit, NoRegularFileIsHeld) {
    testsupport::ScratchDir dir;
    const FileEdit missing(dir.file("missing.prm"));
    EXPECT_FALSE(missing.holds());
    const FileEdit folder(dir.path().string());
    EXPECT_FALSE(folder.holds());
    const FileEdit again(dir.file("missing.prm"));
    EXPECT_FALSE(again.holds());
}

}  // namespace
