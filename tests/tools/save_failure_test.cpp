// The programs that change a mesh in place, run on a file that cannot be
// replaced: each reports the system's reason and leaves the file as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/mount.h>
#include <unistd.h>

#include "mesh_bytes.h"
#include "mesh_tool.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

struct SaveCase {
    const char* program;
    std::vector<std::string> args;  // the first names the file
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.program; }

class UnwritableFile : public ::testing::TestWithParam<SaveCase> {};

// A read-only filesystem for root, who may write any file elsewhere; for
// other users a file without write permission.
TEST_P(UnwritableFile, ReportsAndKeepsTheFile) {
    const SaveCase& c = GetParam();
    if (toolsRunUnderPrefix()) GTEST_SKIP() << "needs a Linux host; not under a command prefix";
    ScratchDir dir;
    const fs::path folder = dir.path() / "ro";
    fs::create_directory(folder);

    PolygonSpec p;
    p.texture = -1;
    p.flags = 0x0001;
    const std::string bytes = c.args[0].ends_with(".i-p") ? ipBytes({p, p}, 2) : prmBytes({p, p}, 2);

    struct Unmount {
        fs::path path;
        ~Unmount() {
            if (!path.empty()) ::umount(path.c_str());
        }
    } unmount;
    std::string reason = "Permission denied";
    if (::geteuid() == 0) {
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
        unmount.path = folder;
        writeBytes(folder / c.args[0], bytes);
        ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
        reason = "Read-only file system";
    } else {
        writeBytes(folder / c.args[0], bytes);
        fs::permissions(folder / c.args[0], fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }

    const RunResult r = runTool(c.program, c.args, folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Cant write file '" + c.args[0] + "': " + reason + "\n");
    EXPECT_EQ(readBytes(folder / c.args[0]), bytes);
    EXPECT_EQ(listFolder(folder), c.args[0] + "\n");
}

const SaveCase kCases[] = {
    {"zopatch", {"m.prm", "1", "2"}},
    {"zotint", {"m.prm", "n", "1", "2", "3"}},
    {"zofade", {"m.i-p", "50"}},
    {"zoground", {"m.i-p", "4"}},
    {"zoshow", {"m.prm"}},
};

INSTANTIATE_TEST_SUITE_P(InPlacePrograms, UnwritableFile, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.program); });

}  // namespace
