// The "%f" reading every program uses, against the C library's own sscanf in
// the build whose programs are under test: under wine, the Windows build's.
#include <gtest/gtest.h>

#include "tool_runner.h"

using namespace testsupport;

namespace {

TEST(FloatReading, AgreesWithTheCLibrarysSscanf) {
    const RunResult r = runTool("zofloatcheck", {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "5103 texts read as sscanf reads them\n");
    EXPECT_EQ(r.err, "");
}

}  // namespace
