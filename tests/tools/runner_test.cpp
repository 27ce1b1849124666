// The program runner: its memcheck mode fails the running test, with the
// report, exactly when memcheck finds a memory error or a lost block; its
// unprivileged runs reach a program wherever it lies.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "scratch.h"
#include "tool_runner.h"

using namespace testsupport;

#ifndef ZO_MEMCHECK_PROBE
#error "ZO_MEMCHECK_PROBE must name the memory-misusing probe program"
#endif

namespace {

class MemcheckMode : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef ZO_SANITIZED
        GTEST_SKIP() << "memcheck cannot run programs built with sanitizers";
#endif
        // The probe is a program of this build's own system, and memcheck
        // cannot look inside a program that a prefix such as wine runs.
        if (toolsRunUnderPrefix())
            GTEST_SKIP() << "the memcheck probe is a Linux program; not under a command prefix";
        if (std::system("valgrind --version > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "valgrind is not installed";
    }
    RunResult probe(const std::string& what) {
        RunOptions options;
        options.memcheck = true;
        return runTool(ZO_MEMCHECK_PROBE, {what}, options);
    }
};

TEST_F(MemcheckMode, CleanRunKeepsItsStatusAndStreams) {
    const RunResult r = probe("exit3");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "") << "memcheck's report must not reach the program's standard error";
}

TEST_F(MemcheckMode, LostBlockFailsTheTest) {
    RunResult r;
    EXPECT_NONFATAL_FAILURE(r = probe("leak"), "definitely lost");
    EXPECT_EQ(r.status, kMemcheckStatus);
    EXPECT_EQ(r.err, "");
}

TEST_F(MemcheckMode, UninitialisedValueFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(probe("uninit"), "uninitialised value");
}

// Run as root, a program inside a folder that no other user may enter (as a
// checkout in a home folder or a container's /root is) still runs as the
// unprivileged user, and as that user.
TEST(UnprivilegedRun, ReachesAProgramInAFolderOnlyRootMayEnter) {
    namespace fs = std::filesystem;
    if (toolsRunUnderPrefix())
        GTEST_SKIP() << "the probe is a Linux program; not under a command prefix";
    if (::geteuid() != 0) GTEST_SKIP() << "only root runs a program as another user";
    const auto user = unprivilegedUser();
    if (!user) GTEST_SKIP() << "running as root with no user 'nobody' to run the program as";
    ScratchDir closed;
    fs::permissions(closed.path(), fs::perms::owner_all);
    const fs::path probe = closed.path() / "zomemprobe";
    fs::copy_file(ZO_MEMCHECK_PROBE, probe);

    RunOptions options;
    options.unprivileged = true;
    options.memcheck = false;
    const RunResult r = runTool(probe.string(), {"user"}, options);
    EXPECT_EQ(r.status, 0) << "127: the program was not reached";
    EXPECT_EQ(r.out, std::to_string(user->uid) + "\n");
    EXPECT_EQ(r.err, "");
}

}  // namespace
