/*
 * Checks where reports go: to standard output and standard error by default, or into the innermost
 * live ReportCapture of the calling thread. Each test reads back the text and compares it exactly,
 * line breaks included. The system error cases set errno just before the call, since the reason in
 * the text comes from it.
 */
#include "zo/report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

using namespace zo;

namespace {

TEST(Report, PrintsByDefaultInOrderWithThePrograms) {
    testing::internal::CaptureStdout();
    std::printf("first\n");
    reportMessage("Spec '%s' is %d\n", "a=b", 7);
    std::printf("last\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "first\nSpec 'a=b' is 7\nlast\n");

    testing::internal::CaptureStderr();
    errno = ENOENT;
    reportSystemError("Cant read file", "x.prm");
    errno = EACCES;
    // With an empty text the line is the reason alone, without the colon or quotes.
    reportSystemError("");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cant read file 'x.prm': " + std::string(std::strerror(ENOENT)) + "\n" +
                  std::strerror(EACCES) + "\n");
}

TEST(Report, CaptureCollectsTaggedLinesAndPrintsNothing) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::vector<ReportLine> lines;
    {
        ReportCapture capture;
        // The 300 characters must arrive uncut, with the text after them.
        reportMessage("%s has %zu characters\n", std::string(300, 'x').c_str(), std::size_t{300});
        errno = ENOSPC;
        reportSystemError("Cant write file", "out.svg");
        // Taking the lines empties the capture, and the vector outlives it for the checks below.
        lines = capture.take();
        EXPECT_TRUE(capture.lines().empty());
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].kind, ReportKind::Message);
    EXPECT_EQ(lines[0].text, std::string(300, 'x') + " has 300 characters\n");
    EXPECT_EQ(lines[1].kind, ReportKind::SystemError);
    EXPECT_EQ(lines[1].text,
              "Cant write file 'out.svg': " + std::string(std::strerror(ENOSPC)) + "\n");
}

TEST(Report, CapturesNestAndBelongToTheirThread) {
    ReportCapture outer;
    reportMessage("outer 1\n");
    {
        ReportCapture inner;
        reportMessage("inner\n");
        std::string printedElsewhere;
        // This thread has no capture of its own, so its message is printed although two are live
        // on the main thread.
        std::thread other([&] {
            testing::internal::CaptureStdout();
            reportMessage("other thread\n");
            std::fflush(stdout);
            printedElsewhere = testing::internal::GetCapturedStdout();
        });
        other.join();
        EXPECT_EQ(printedElsewhere, "other thread\n");
        ASSERT_EQ(inner.lines().size(), 1u);
        EXPECT_EQ(inner.lines()[0].text, "inner\n");
    }
    reportMessage("outer 2\n");
    // The inner line must not reach the outer capture, which collects again once the inner one
    // ends.
    ASSERT_EQ(outer.lines().size(), 2u);
    EXPECT_EQ(outer.lines()[0].text, "outer 1\n");
    EXPECT_EQ(outer.lines()[1].text, "outer 2\n");
}

}  // namespace
