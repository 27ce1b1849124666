// The program runner: its memcheck mode fails the running test, with the
// report, exactly when memcheck finds a memory error or a lost block; its
// unprivileged runs reach a program wherever it lies; under a command prefix
// it starts a program again only when wine could not start it at all.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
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

// A stand-in for wine as the command prefix: for its first `failures` starts
// it prints `report` on standard error (and `out` on standard output), each
// only when not empty, and ends with `wineStatus`, as wine does when it
// cannot start a program; then it runs the program. Every start adds a line
// to a count file.
struct FlakyStart {
    const char* name;
    int failures;
    std::string report;
    std::string out;
    int status;  // of the run the runner returns
    int starts;  // how many times the prefix was started
    int wineStatus = 1;
};

void PrintTo(const FlakyStart& c, std::ostream* os) { *os << c.name; }

class PrefixRetry : public ::testing::TestWithParam<FlakyStart> {
protected:
    void SetUp() override {
        if (const char* prefix = std::getenv("ZO_TOOL_PREFIX")) saved_ = prefix;
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("ZO_TOOL_PREFIX", saved_->c_str(), 1);
        } else {
            ::unsetenv("ZO_TOOL_PREFIX");
        }
    }
    std::optional<std::string> saved_;
};

TEST_P(PrefixRetry, StartsAgainOnlyWhatWineDidNotStart) {
    const FlakyStart& c = GetParam();
    ScratchDir dir;
    const std::string count = dir.file("starts");
    const std::string prefix = dir.file("fake-wine");
    writeBytes(prefix,
               "#!/bin/sh\n"
               "echo start >> '" +
                   count +
                   "'\n"
                   "if [ \"$(wc -l < '" +
                   count + "')\" -le " + std::to_string(c.failures) + " ]; then\n" +
                   (c.out.empty() ? "" : "  printf '%s' '" + c.out + "'\n") +
                   (c.report.empty() ? "" : "  printf '%s\\n' '" + c.report + "' >&2\n") +
                   "  exit " + std::to_string(c.wineStatus) +
                   "\n"
                   "fi\n"
                   "exec \"$@\"\n");
    std::filesystem::permissions(prefix, std::filesystem::perms::owner_all);
    ::setenv("ZO_TOOL_PREFIX", prefix.c_str(), 1);

    RunOptions options;
    options.memcheck = false;
    const RunResult r = runTool(ZO_MEMCHECK_PROBE, {"exit3"}, options);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.status == 3 ? "" : c.out);
    EXPECT_EQ(r.err, c.status == 3 || c.report.empty() ? "" : c.report + "\n");
    std::string expectedStarts;
    for (int i = 0; i < c.starts; ++i) expectedStarts += "start\n";
    EXPECT_EQ(readBytes(count), expectedStarts);
}

const std::string kWineCannotStart = "wine: could not load kernel32.dll, status c0000135";

const FlakyStart kFlakyStarts[] = {
    {"NoFailureStartsOnce", 0, kWineCannotStart, "", 3, 1},
    {"WineFailingTwiceIsStartedAThirdTime", 2, kWineCannotStart, "", 3, 3},
    {"WineClientErrorIsStartedAgain", 1, "wine client error:0: write: Bad file descriptor", "", 3,
     2},
    {"WineFailingEveryTimeGivesUpAfterThree", 5, kWineCannotStart, "", 1, 3},
    // A program that started and failed is never run twice.
    {"ProgramsOwnFailureIsNotStartedAgain", 1, "Cant read file: No such file or directory", "", 1,
     1},
    {"ReportAfterOutputIsNotStartedAgain", 1, kWineCannotStart, "partial", 1, 1},
    // Wine now and then ends a program within its own start-up with status 1
    // and no byte on either stream; none of the programs ever fails so, as
    // each refusal prints its line.
    {"SilentStatusOneIsStartedAgain", 1, "", "", 3, 2},
    {"SilentStatusOneEveryTimeGivesUpAfterThree", 5, "", "", 1, 3},
    {"SilentOtherStatusIsNotStartedAgain", 1, "", "", 2, 1, 2},
    {"StatusOneWithOutputIsNotStartedAgain", 1, "", "Error: no file\n", 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Runner, PrefixRetry, ::testing::ValuesIn(kFlakyStarts),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
