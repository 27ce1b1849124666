// How the programs meet the operating system: file names beyond ASCII,
// targets that may not be replaced, arguments that look like wildcards. The
// same tests run against the Windows build under wine.
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "mesh_bytes.h"
#include "scratch.h"
#include "tool_runner.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

std::vector<PolygonSpec> polygons() {
    PolygonSpec quad;
    quad.flags = 0x0001;
    quad.texture = 3;
    PolygonSpec triangle;
    triangle.texture = -1;
    return {quad, triangle};
}

const std::string kPrm = prmBytes(polygons(), 5);
const std::string kIp = ipBytes(polygons(), 5);

TEST(Platform, NamesBeyondAsciiAreReadWrittenAndPrintedAsUtf8) {
    // A letter that a Windows code page may still hold, and letters that only
    // UTF-8 holds.
    for (const std::string stem : {"wagen-\xC3\xBC", "\xE5\x90\x8D\xE5\x89\x8D"}) {
        ScratchDir dir;
        writeBytes(dir.path() / (stem + ".prm"), kPrm);
        const RunResult r = runTool("zoexpand", {stem + ".prm"}, dir.path());
        EXPECT_EQ(r.status, 0) << stem;
        EXPECT_EQ(r.out, "Intermediate file '" + stem + ".i-p' successfully created.\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(listFolder(dir.path()), stem + ".i-p\n" + stem + ".prm\n");
        EXPECT_EQ(readBytes(dir.path() / (stem + ".i-p")), kIp);
    }
}

TEST(Platform, MissingNameBeyondAsciiIsReportedWithItsName) {
    ScratchDir dir;
    const std::string name = "\xC3\xA9t\xC3\xA9.i-p";  // "été"
    writeBytes(dir.path() / name, kIp.substr(0, 30));
    const RunResult r = runTool("zocount", {name}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "File '" + name + "' is truncated or corrupt.\n");
}

TEST(Platform, ReadOnlyOutputIsRefusedAndKept) {
    // On Linux the superuser may replace any file; Windows (and wine) refuse a
    // read-only file to everyone.
    if (!toolsRunUnderPrefix() && ::geteuid() == 0)
        GTEST_SKIP() << "the superuser may replace a read-only file";
    ScratchDir dir;
    writeBytes(dir.path() / "car.prm", kPrm);
    writeBytes(dir.path() / "out.i-p", "keep");
    fs::permissions(dir.path() / "out.i-p", fs::perms(0444));
    const RunResult r = runTool("zoexpand", {"car.prm", "out.i-p"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Cant write file 'out.i-p': Permission denied\n");
    EXPECT_EQ(readBytes(dir.path() / "out.i-p"), "keep");
    EXPECT_EQ(listFolder(dir.path()), "car.prm\nout.i-p\n");
}

TEST(Platform, FolderAsOutputIsRefusedAndKept) {
    ScratchDir dir;
    writeBytes(dir.path() / "car.prm", kPrm);
    fs::create_directory(dir.path() / "sub.i-p");
    const RunResult r = runTool("zoexpand", {"car.prm", "sub.i-p"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Cant write file 'sub.i-p': Is a directory\n");
    EXPECT_TRUE(fs::is_directory(dir.path() / "sub.i-p"));
    EXPECT_EQ(listFolder(dir.path()), "car.prm\nsub.i-p\n");
}

TEST(Platform, SymbolicLinkAsOutputStaysAndItsFileIsReplaced) {
    ScratchDir dir;
    writeBytes(dir.path() / "car.prm", kPrm);
    fs::create_directory(dir.path() / "real");
    writeBytes(dir.path() / "real" / "out.i-p", "old");
    fs::create_symlink("real/out.i-p", dir.path() / "link.i-p");
    const RunResult r = runTool("zoexpand", {"car.prm", "link.i-p"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Intermediate file 'link.i-p' successfully created.\n");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.i-p"));
    EXPECT_EQ(readBytes(dir.path() / "real" / "out.i-p"), kIp);
    EXPECT_EQ(listFolder(dir.path() / "real"), "out.i-p\n");
}

TEST(Platform, RepeatedSavesReplaceTheOutputAndLeaveNoTemporaryFile) {
    ScratchDir dir;
    writeBytes(dir.path() / "car.prm", kPrm);
    writeBytes(dir.path() / "car.i-p", std::string(5000, 'x'));
    for (int run = 0; run < 3; ++run) {
        ASSERT_EQ(runTool("zoexpand", {"car.prm"}, dir.path()).status, 0) << run;
        EXPECT_EQ(readBytes(dir.path() / "car.i-p"), kIp) << run;
        EXPECT_EQ(listFolder(dir.path()), "car.i-p\ncar.prm\n") << run;
    }
}

TEST(Platform, WildcardArgumentReachesTheProgramUnexpanded) {
    // Had the runtime expanded the pattern, the program would report on
    // a.prm; a name with '*' opens no file anywhere.
    ScratchDir dir;
    writeBytes(dir.path() / "a.prm", kPrm);
    const RunResult r = runTool("zocount", {"*.prm"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Cant read file: "), std::string::npos) << r.err;
}

}  // namespace
