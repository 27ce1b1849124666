// The program runner's memcheck mode fails the running test, with the
// report, exactly when memcheck finds a memory error or a lost block.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
