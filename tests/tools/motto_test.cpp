// Tests of zomotto: its table holds the listed slogans in their shape, and a
// run prints one of the listed slogans with the closing text.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "slogan_texts.h"
#include "slogans.h"
#include "tool_runner.h"

using namespace testsupport;

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(Slogans, TableHoldsTheListedTextsInOrder) {
    ASSERT_EQ(kSloganCount, kListedSloganCount);
    for (std::size_t i = 0; i < kSloganCount; ++i) EXPECT_STREQ(slogans[i], kListedSlogans[i]) << i;
    EXPECT_STREQ(kClosingLine, kListedClosing.c_str());
}

TEST(Slogans, EveryEntryIsWholeLinesWithoutConversions) {
    for (std::size_t i = 0; i < kSloganCount; ++i) {
        const std::string entry = slogans[i];
        ASSERT_FALSE(entry.empty()) << i;
        EXPECT_EQ(entry.back(), '\n') << i;
        EXPECT_EQ(entry.find('%'), std::string::npos) << i;
        EXPECT_EQ(entry.find("\n\n"), std::string::npos) << i;  // the empty line is the closing's
        const bool blankBeforeEnd = entry.size() >= 2 && entry[entry.size() - 2] == ' ';
        EXPECT_EQ(blankBeforeEnd, i == 4 || i == 6 || i == 8 || i == 30) << i;
    }
}

TEST(Slogans, QuotationOnSimplicityNamesItsAuthor) {
    const std::vector<std::string> lines = linesOf(slogans[34]);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("implicity"), std::string::npos) << lines[0];
    const std::size_t open = lines[0].rfind(" (");
    ASSERT_NE(open, std::string::npos);
    EXPECT_GT(lines[0].size(), open + 3);  // a name between the parentheses
    EXPECT_EQ(lines[0].back(), ')');
}

TEST(Slogans, NewsgroupExchangeHasElevenLines) {
    const std::vector<std::string> lines = linesOf(slogans[36]);
    ASSERT_EQ(lines.size(), 11u);
    // A two-line question, quoted one level deeper than the seven-line answer,
    // with an empty quote line between them.
    for (int i : {0, 1}) EXPECT_EQ(lines[i].rfind(">> ", 0), 0u) << lines[i];
    EXPECT_EQ(lines[2], ">");
    for (int i = 3; i < 10; ++i) {
        EXPECT_EQ(lines[i].rfind("> ", 0), 0u) << lines[i];
        EXPECT_NE(lines[i][2], '>') << lines[i];
    }
    EXPECT_EQ(lines[10].front(), '(');
    EXPECT_EQ(lines[10].back(), ')');
}

TEST(Motto, EveryRunPrintsOneEntryAnEmptyLineAndTheClosing) {
    for (int run = 0; run < 5; ++run) {
        // Arguments are ignored.
        const RunResult r =
            run % 2 ? runTool("zomotto", {"ignored", "--help"}) : runTool("zomotto", {});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_LT(listedSloganOf(r.out), kListedSloganCount) << r.out;
        EXPECT_TRUE(r.out.ends_with("\n\nUse Linux, the free alternative.\n")) << r.out;
    }
}

TEST(Motto, RunsWithinOneSecondAgree) {
    // The seed is the time in whole seconds; retry until two runs fall into
    // the same second.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const RunResult first = runTool("zomotto", {});
        const RunResult second = runTool("zomotto", {});
        if (std::time(nullptr) != before) continue;
        EXPECT_EQ(first.out, second.out);
        return;
    }
    GTEST_SKIP() << "no two runs fell within one second";
}

}  // namespace
