// Program-level tests of the programs that write a file, under the faults a
// save can meet: a full disk, a target that is a symbolic link, a read-only
// target or folder, a directory in the target's place, a missing folder.
// Whatever happens the original stays whole, a failure is reported once with
// status 1, and no temporary file (".zo" and six characters, beside the
// target) is left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "mesh_bytes.h"
#include "scratch.h"
#include "tool_runner.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// One program that writes, with a run that succeeds when nothing goes wrong.
// In `args`, "{in}" stands for the input's path and "{out}" for the target's.
struct Writer {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    std::string inputName;
    std::string input;
    // The file the run writes: the input's own name for a program that
    // changes its file in place.
    std::string targetName;

    bool inPlace() const { return targetName == inputName; }
};

void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

std::vector<PolygonSpec> twoPolygons() {
    PolygonSpec quad;
    quad.flags = 0x0001;
    quad.texture = 3;
    quad.extraValue = 9;
    quad.surfaceType = 4;
    PolygonSpec triangle;
    triangle.texture = -1;
    return {quad, triangle};
}

// One row per program that writes a file.
const Writer kWriters[] = {
    {"Expand", "zoexpand", {"{in}", "{out}"}, "car.prm", prmBytes(twoPolygons(), 4), "out.i-p"},
    {"Compact", "zocompact", {"{in}", "{out}"}, "car.i-p", ipBytes(twoPolygons(), 4), "out.prm"},
};

const std::string kOldTarget = "the target's old content";

std::string listing(const std::set<std::string>& names) {
    std::string out;
    for (const auto& name : names) out += name + "\n";
    return out;
}

// Hands a folder and everything in it to `user`.
void handOver(const fs::path& folder, const UserIds& user) {
    ASSERT_EQ(::lchown(folder.c_str(), user.uid, user.gid), 0);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        ASSERT_EQ(::lchown(entry.path().c_str(), user.uid, user.gid), 0) << entry.path();
    }
}

// Takes every free block of the filesystem holding `file`.
void fillFilesystem(const fs::path& file) {
    std::FILE* stream = std::fopen(file.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    std::setvbuf(stream, nullptr, _IONBF, 0);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), stream) == block.size()) {
    }
    while (std::fwrite("f", 1, 1, stream) == 1) {
    }
    std::fclose(stream);
    struct statvfs info {};
    ASSERT_EQ(::statvfs(file.parent_path().c_str(), &info), 0);
    ASSERT_EQ(info.f_bavail, 0u) << "the filesystem is not full";
}

class WriterFaults : public ::testing::TestWithParam<Writer> {
protected:
    const Writer& writer() const { return GetParam(); }

    // The target inside `folder`, as the program is given it.
    std::string target(const std::string& folder) const { return folder + "/" + writer().targetName; }
    // What the target holds before the run.
    std::string original() const { return writer().inPlace() ? writer().input : kOldTarget; }

    // Writes the input into `base` (beside the target when the program
    // changes it in place) and the target's old content into
    // `base`/`folder`, which must exist.
    void prepare(const fs::path& base, const std::string& folder) const {
        if (!writer().inPlace()) writeBytes(base / writer().inputName, writer().input);
        writeBytes(base / target(folder), original());
    }

    RunResult run(const fs::path& base, const std::string& folder, bool unprivileged = false) const {
        std::vector<std::string> args;
        for (const auto& arg : writer().args) {
            if (arg == "{out}") {
                args.push_back(target(folder));
            } else if (arg == "{in}") {
                args.push_back(writer().inPlace() ? target(folder) : writer().inputName);
            } else {
                args.push_back(arg);
            }
        }
        RunOptions options;
        options.cwd = base;
        options.unprivileged = unprivileged;
        return runTool(writer().program, args, options);
    }

    // What every failed run must show: status 1, nothing on standard
    // output, the one report, the input whole beside a `folder` that
    // holds `entries` (when it exists).
    void expectFailure(const RunResult& r, const std::string& err, const std::string& folder,
                       const std::set<std::string>& entries) const {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, err);
        std::set<std::string> top;
        if (!writer().inPlace()) {
            top.insert(writer().inputName);
            EXPECT_EQ(readBytes(dir_.path() / writer().inputName), writer().input);
        }
        if (fs::exists(dir_.path() / folder)) {
            top.insert(folder);
            EXPECT_EQ(listFolder(dir_.path() / folder), listing(entries)) << "stray files beside the target";
        }
        EXPECT_EQ(listFolder(dir_.path()), listing(top));
    }

    ScratchDir dir_;
};

TEST_P(WriterFaults, FullDiskKeepsTheOriginal) {
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "needs a Linux tmpfs; not under a command prefix";
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    const fs::path mountPoint = dir_.path() / "out";
    fs::create_directory(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    struct Unmount {
        fs::path path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{mountPoint};
    prepare(dir_.path(), "out");
    fillFilesystem(mountPoint / "filler");

    const RunResult r = run(dir_.path(), "out");
    expectFailure(r, "Cant write file '" + target("out") + "': No space left on device\n", "out",
                  {"filler", writer().targetName});
    EXPECT_EQ(readBytes(dir_.path() / target("out")), original());
}

TEST_P(WriterFaults, SymbolicLinkIsKeptAndItsFileReplaced) {
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "needs symbolic links; not under a command prefix";
    // The same run on a plain file tells what the linked file must become.
    ScratchDir plain;
    fs::create_directory(plain.path() / "out");
    prepare(plain.path(), "out");
    const RunResult expected = run(plain.path(), "out");
    ASSERT_EQ(expected.status, 0) << expected.out << expected.err;
    const std::string expectedBytes = readBytes(plain.path() / target("out"));

    fs::create_directories(dir_.path() / "out" / "data");
    prepare(dir_.path(), "out/data");
    fs::create_symlink("data/" + writer().targetName, dir_.path() / target("out"));
    const RunResult r = run(dir_.path(), "out");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(r.err, expected.err);
    ASSERT_TRUE(fs::is_symlink(dir_.path() / target("out"))) << "the link was replaced by a file";
    EXPECT_EQ(fs::read_symlink(dir_.path() / target("out")), "data/" + writer().targetName);
    EXPECT_EQ(readBytes(dir_.path() / target("out/data")), expectedBytes);
    EXPECT_EQ(listFolder(dir_.path() / "out"), listing({"data", writer().targetName}));
    EXPECT_EQ(listFolder(dir_.path() / "out" / "data"), listing({writer().targetName}));
}

TEST_P(WriterFaults, ReadOnlyTargetIsKept) {
    const auto user = unprivilegedUser();
    if (!user) GTEST_SKIP() << "running as root with no user 'nobody' to run the program as";
    fs::create_directory(dir_.path() / "out");
    prepare(dir_.path(), "out");
    fs::permissions(dir_.path() / target("out"), fs::perms(0444));
    handOver(dir_.path(), *user);

    const RunResult r = run(dir_.path(), "out", true);
    expectFailure(r, "Cant write file '" + target("out") + "': Permission denied\n", "out",
                  {writer().targetName});
    EXPECT_EQ(readBytes(dir_.path() / target("out")), original());
    EXPECT_EQ(fs::status(dir_.path() / target("out")).permissions(), fs::perms(0444));
}

TEST_P(WriterFaults, ReadOnlyFolderKeepsTheTarget) {
    const auto user = unprivilegedUser();
    if (!user) GTEST_SKIP() << "running as root with no user 'nobody' to run the program as";
    fs::create_directory(dir_.path() / "out");
    prepare(dir_.path(), "out");
    fs::permissions(dir_.path() / "out", fs::perms(0555));
    handOver(dir_.path(), *user);

    const RunResult r = run(dir_.path(), "out", true);
    expectFailure(r, "Cant write file '" + target("out") + "': Permission denied\n", "out",
                  {writer().targetName});
    EXPECT_EQ(readBytes(dir_.path() / target("out")), original());
}

TEST_P(WriterFaults, DirectoryInTheTargetsPlaceIsKept) {
    fs::create_directories(dir_.path() / target("out"));
    writeBytes(dir_.path() / target("out") / "inside", "kept");
    if (!writer().inPlace()) writeBytes(dir_.path() / writer().inputName, writer().input);

    const RunResult r = run(dir_.path(), "out");
    // A program that changes its file in place meets the directory when it reads.
    const std::string lead = writer().inPlace() ? "Error while read '" : "Cant write file '";
    expectFailure(r, lead + target("out") + "': Is a directory\n", "out", {writer().targetName});
    EXPECT_EQ(listFolder(dir_.path() / target("out")), "inside\n");
    EXPECT_EQ(readBytes(dir_.path() / target("out") / "inside"), "kept");
}

TEST_P(WriterFaults, MissingFolderIsReported) {
    if (!writer().inPlace()) writeBytes(dir_.path() / writer().inputName, writer().input);
    const RunResult r = run(dir_.path(), "missing");
    if (writer().inPlace()) {
        // The reader's own report; each reader words it its own way.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.ends_with(": No such file or directory\n")) << r.err;
        EXPECT_EQ(listFolder(dir_.path()), "");
    } else {
        expectFailure(r, "Cant write file '" + target("missing") + "': No such file or directory\n",
                      "missing", {});
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterFaults, ::testing::ValuesIn(kWriters),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
