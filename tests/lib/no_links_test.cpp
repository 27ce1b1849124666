// The safe save of a group of files on a filesystem without hard links (FAT,
// the browser edition's in-memory one): the old content of a replaced file is
// kept aside as a copy instead. This program's own link() refuses, as such a
// filesystem does, for every call the library makes.
#include "zo/safe_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "group_save.h"
#include "scratch.h"

using namespace zo;

extern "C" int link(const char*, const char*) noexcept {
    errno = EPERM;
    return -1;
}

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

class NoLinksTest : public ::testing::Test {
protected:
    bool save(
        const std::vector<std::pair<std::string, std::string>>& files,
        const std::function<void()>& beforeCommit = [] {}) {
        return saveGroup(dir_, files, err_, beforeCommit);
    }
    ScratchDir dir_;
    std::string err_;
};

TEST_F(NoLinksTest, TheLinkOfThisProgramRefuses) {
    writeBytes(dir_.file("a"), "a");
    std::error_code error;
    fs::create_hard_link(dir_.file("a"), dir_.file("b"), error);
    EXPECT_TRUE(error);
}

// New files have nothing to keep; a replaced one is copied aside and the copy
// goes once every file is in place.
TEST_F(NoLinksTest, PutsNewAndReplacedFilesInPlace) {
    writeBytes(dir_.file("m.bin"), "old buffer");
    fs::permissions(dir_.file("m.bin"), fs::perms(0640));
    EXPECT_TRUE(save({{"m.gltf", "model"}, {"m.bin", "buffer"}, {"m-A.png", "picture"}}));
    EXPECT_EQ(err_, "");
    EXPECT_EQ(readBytes(dir_.file("m.gltf")), "model");
    EXPECT_EQ(readBytes(dir_.file("m.bin")), "buffer");
    EXPECT_EQ(readBytes(dir_.file("m-A.png")), "picture");
    EXPECT_EQ(fs::status(dir_.file("m.bin")).permissions(), fs::perms(0640));
    EXPECT_EQ(listFolder(dir_.path()), "m-A.png\nm.bin\nm.gltf\n");
}

// When the last move fails, the files moved before it get their old content
// back from the copies, and a file that was new is gone again.
TEST_F(NoLinksTest, FailedMoveTakesBackTheMovesBeforeItFromTheCopies) {
    writeBytes(dir_.file("m.gltf"), "old model");
    writeBytes(dir_.file("m.bin"), "old buffer");
    fs::permissions(dir_.file("m.bin"), fs::perms(0640));
    EXPECT_FALSE(save({{"m.gltf", "model"}, {"m.bin", "buffer"}, {"m-A.png", "picture"}}, [this] {
        fs::remove(dir_.file("m.gltf"));
        fs::create_directory(dir_.file("m.gltf"));
    }));
    EXPECT_EQ(err_, "Cant write file '" + dir_.file("m.gltf") + "': Is a directory\n");
    EXPECT_EQ(readBytes(dir_.file("m.bin")), "old buffer");
    EXPECT_EQ(fs::status(dir_.file("m.bin")).permissions(), fs::perms(0640));
    EXPECT_EQ(listFolder(dir_.path()), "m.bin\nm.gltf\n");
}

}  // namespace
