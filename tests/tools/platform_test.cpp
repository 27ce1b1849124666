// How the programs meet the operating system: file names beyond ASCII,
// repeated saves, arguments that look like wildcards. The same tests run
// against the Windows build under wine. (Targets that may not be replaced are
// rows of the fault table, fault_test.cpp.)
#include <gtest/gtest.h>

#include "mesh_bytes.h"
#include "program_case.h"
#include "scratch.h"
#include "tool_runner.h"

using namespace testsupport;

namespace {

const std::string kPrm = prmBytes(quadAndSolidTriangle(), 5);
const std::string kIp = ipBytes(quadAndSolidTriangle(), 5);

std::string expanded(const std::string& stem) {
    return "Intermediate file '" + stem + ".i-p' successfully created.\n";
}

const std::string kAccented = "wagen-\xC3\xBC";            // a Windows code page may still hold it
const std::string kUtf8Only = "\xE5\x90\x8D\xE5\x89\x8D";  // only UTF-8 holds these
const std::string kEte = "\xC3\xA9t\xC3\xA9.i-p";          // "été"

// Names beyond ASCII are read, written and printed as UTF-8.
const ProgramCase kNames[] = {
    {"AccentedNameIsReadWrittenAndPrinted",
     "zoexpand",
     {kAccented + ".prm"},
     {{kAccented + ".prm", kPrm}},
     0,
     expanded(kAccented),
     "",
     {{kAccented + ".prm", kPrm}, {kAccented + ".i-p", kIp}}},
    {"Utf8OnlyNameIsReadWrittenAndPrinted",
     "zoexpand",
     {kUtf8Only + ".prm"},
     {{kUtf8Only + ".prm", kPrm}},
     0,
     expanded(kUtf8Only),
     "",
     {{kUtf8Only + ".prm", kPrm}, {kUtf8Only + ".i-p", kIp}}},
    {"TruncatedNameBeyondAsciiIsReportedWithItsName",
     "zocount",
     {kEte},
     {{kEte, kIp.substr(0, 30)}},
     1,
     "File '" + kEte + "' is truncated or corrupt.\n",
     "",
     {{kEte, kIp.substr(0, 30)}}},
};

class PlatformNames : public ProgramTable {};

TEST_P(PlatformNames, Runs) { expectCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Platform, PlatformNames, ::testing::ValuesIn(kNames), caseName);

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
