#include "zo/safe_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "group_save.h"
#include "scratch.h"

using namespace zo;

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

class SafeFileTest : public ::testing::Test {
protected:
    // Runs a whole transaction writing `content` to `target`; returns the
    // result and stores what went to standard error.
    bool replace(const std::string& target, const std::string& content) {
        testing::internal::CaptureStderr();
        SafeFile file;
        bool ok = file.open(target);
        if (ok) {
            file.write(content.data(), content.size());
            ok = file.commit();
        }
        err_ = testing::internal::GetCapturedStderr();
        return ok;
    }
    ScratchDir dir_;
    std::string err_;
};

TEST_F(SafeFileTest, CreatesNewFileWithUsualPermissions) {
    const std::string target = dir_.file("new.bin");
    const mode_t mask = ::umask(022);
    EXPECT_TRUE(replace(target, "hello"));
    ::umask(mask);
    EXPECT_EQ(readBytes(target), "hello");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0644));
    EXPECT_EQ(listFolder(dir_.path()), "new.bin\n");
}

TEST_F(SafeFileTest, ReplacesExistingFileKeepingItsPermissions) {
    const std::string target = dir_.file("old.bin");
    writeBytes(target, "a much longer old content");
    fs::permissions(target, fs::perms(0640));
    EXPECT_TRUE(replace(target, "new"));
    EXPECT_EQ(readBytes(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    EXPECT_EQ(listFolder(dir_.path()), "old.bin\n");
}

TEST_F(SafeFileTest, SymbolicLinkStaysAndItsFileIsReplaced) {
    fs::create_directory(dir_.path() / "real");
    writeBytes(dir_.path() / "real" / "model.prm", "old");
    fs::create_symlink("real/model.prm", dir_.path() / "link.prm");
    EXPECT_TRUE(replace(dir_.file("link.prm"), "new"));
    EXPECT_TRUE(fs::is_symlink(dir_.path() / "link.prm"));
    EXPECT_EQ(readBytes(dir_.path() / "real" / "model.prm"), "new");
    EXPECT_EQ(listFolder(dir_.path() / "real"), "model.prm\n");
}

TEST_F(SafeFileTest, MissingFolderIsReportedAndNothingWritten) {
    const std::string target = dir_.file("nowhere/out.bin");
    EXPECT_FALSE(replace(target, "x"));
    EXPECT_EQ(err_, "Cant write file '" + target + "': No such file or directory\n");
    EXPECT_EQ(listFolder(dir_.path()), "");
}

TEST_F(SafeFileTest, FolderAsTargetIsRefusedAndKept) {
    fs::create_directory(dir_.path() / "sub.prm");
    const std::string target = dir_.file("sub.prm");
    EXPECT_FALSE(replace(target, "x"));
    EXPECT_EQ(err_, "Cant write file '" + target + "': Is a directory\n");
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(listFolder(dir_.path()), "sub.prm\n");
}

TEST_F(SafeFileTest, ReadOnlyTargetIsRefusedForOrdinaryUsers) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file; the check needs an ordinary user";
    const std::string target = dir_.file("ro.bin");
    writeBytes(target, "keep");
    fs::permissions(target, fs::perms(0444));
    EXPECT_FALSE(replace(target, "x"));
    EXPECT_EQ(err_, "Cant write file '" + target + "': Permission denied\n");
    EXPECT_EQ(readBytes(target), "keep");
}

TEST_F(SafeFileTest, UncommittedTransactionLeavesTargetAndNoTemporary) {
    const std::string target = dir_.file("keep.bin");
    writeBytes(target, "original");
    {
        SafeFile file;
        ASSERT_TRUE(file.open(target));
        file.write("partial", 7);
    }
    EXPECT_EQ(readBytes(target), "original");
    EXPECT_EQ(listFolder(dir_.path()), "keep.bin\n");
}

// A pipe whose reader has gone fails the save with the system's reason; the
// write does not end the process.
TEST_F(SafeFileTest, PipeWithoutReaderFailsTheSave) {
    const std::string target = dir_.file("pipe.prm");
    ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
    // A reader that is there when the save opens the pipe, gone when it writes.
    const int reader = ::open(target.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    testing::internal::CaptureStderr();
    SafeFile file;
    const bool opened = file.open(target);
    ::close(reader);
    file.write("bytes", 5);
    const bool committed = opened && file.commit();
    err_ = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(committed);
    EXPECT_EQ(err_, "Cant write file '" + target + "': Broken pipe\n");
    EXPECT_TRUE(fs::is_fifo(target));
    EXPECT_EQ(listFolder(dir_.path()), "pipe.prm\n");
}

// Several files as one save, as a .gltf and the files it names beside it.
class SafeFileGroupTest : public SafeFileTest {
protected:
    bool save(
        const std::vector<std::pair<std::string, std::string>>& files,
        const std::function<void()>& beforeCommit = [] {}) {
        return saveGroup(dir_, files, err_, beforeCommit);
    }
};

TEST_F(SafeFileGroupTest, PutsEveryFileInPlace) {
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

// Every file is written out before any is moved: a write that fails, here to
// a device that is full, changes no target.
TEST_F(SafeFileGroupTest, FailedWriteChangesNoFile) {
    writeBytes(dir_.file("m.gltf"), "old model");
    writeBytes(dir_.file("m.bin"), "old buffer");
    fs::create_symlink("/dev/full", dir_.path() / "m-A.png");
    EXPECT_FALSE(save({{"m.gltf", "model"}, {"m.bin", "buffer"}, {"m-A.png", "picture"}}));
    EXPECT_EQ(err_, "Cant write file '" + dir_.file("m-A.png") + "': No space left on device\n");
    EXPECT_EQ(readBytes(dir_.file("m.gltf")), "old model");
    EXPECT_EQ(readBytes(dir_.file("m.bin")), "old buffer");
    EXPECT_EQ(listFolder(dir_.path()), "m-A.png\nm.bin\nm.gltf\n");
}

// The first file opened is moved last. When its move fails (a directory
// has taken its place since it was opened), the files moved before it get
// their old content back, and a file that was new is gone again.
TEST_F(SafeFileGroupTest, FailedMoveTakesBackTheMovesBeforeIt) {
    writeBytes(dir_.file("m.gltf"), "old model");
    writeBytes(dir_.file("m.bin"), "old buffer");
    fs::permissions(dir_.file("m.bin"), fs::perms(0640));
    EXPECT_FALSE(save({{"m.gltf", "model"}, {"m.bin", "buffer"}, {"m-A.png", "picture"}}, [this] {
        fs::remove(dir_.file("m.gltf"));
        fs::create_directory(dir_.file("m.gltf"));
        writeBytes(dir_.path() / "m.gltf" / "inside", "kept");
    }));
    EXPECT_EQ(err_, "Cant write file '" + dir_.file("m.gltf") + "': Is a directory\n");
    EXPECT_EQ(readBytes(dir_.file("m.bin")), "old buffer");
    EXPECT_EQ(fs::status(dir_.file("m.bin")).permissions(), fs::perms(0640));
    EXPECT_EQ(fs::hard_link_count(dir_.file("m.bin")), 1u);
    EXPECT_EQ(listFolder(dir_.path()), "m.bin\nm.gltf\n");
    EXPECT_EQ(listFolder(dir_.path() / "m.gltf"), "inside\n");
}

}  // namespace
