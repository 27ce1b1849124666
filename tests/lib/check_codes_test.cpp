// zocheck's codes: the library's table and the manual page list the same
// codes at the same severities, in the same order, each with an example
// line that shows it.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "scratch.h"
#include "zo/check.h"

using namespace zo;

using namespace testsupport;

namespace {

TEST(CheckCodes, TheTableIsThePagesList) {
    const std::string manual = ZO_MANUAL;
    const std::string page = readBytes(manual.substr(0, manual.rfind('/')) + "/man/zocheck.1");
    const std::regex item(
        R"(\n\.TP\n\\fB([a-z\\-]+)\\fR \((error|warning|info)\)\n[^\n]*\n\.RS\n\.nf\n([^\n]*)\n)");
    std::vector<std::string> documented, table;
    for (std::sregex_iterator it(page.begin(), page.end(), item), end; it != end; ++it) {
        const std::string code = std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-");
        documented.push_back(code + " " + (*it)[2].str());
        const std::string example = std::regex_replace((*it)[3].str(), std::regex(R"(\\-)"), "-");
        EXPECT_NE(example.find(": " + (*it)[2].str() + ": "), std::string::npos) << code;
        EXPECT_NE(example.find("[" + code + "]"), std::string::npos) << code;
    }
    for (std::size_t i = 0; i < kCheckCodeCount; ++i)
        table.push_back(std::string(kCheckCodes[i].code) + " " +
                        severityName(kCheckCodes[i].severity));
    EXPECT_EQ(documented, table);
}

// A report appended to another lists and counts its findings as if each
// had been added to the other in turn: up to 20 of a code over both.
TEST(FileReportAppend, ListsAndCountsAsAddingInTurn) {
    auto fill = [](FileReport& report, const char* code, int from, int count) {
        for (int i = from; i < from + count; ++i)
            report.add(code, "vertex " + std::to_string(i), "m");
    };
    auto lines = [](const FileReport& report) { return findingsText({report}); };
    FileReport whole("m.prm"), front("m.prm"), back("m.prm");
    fill(whole, "mesh-unused-vertex", 0, 15);
    fill(whole, "size-trailing", 0, 1);
    fill(whole, "mesh-unused-vertex", 15, 10);
    fill(whole, "mesh-normal-zero", 0, 3);
    fill(front, "mesh-unused-vertex", 0, 15);
    fill(front, "size-trailing", 0, 1);
    fill(back, "mesh-unused-vertex", 15, 10);
    fill(back, "mesh-normal-zero", 0, 3);
    front.append(std::move(back));
    EXPECT_EQ(lines(front), lines(whole));
    EXPECT_EQ(front.countOf("mesh-unused-vertex"), 25u);
    EXPECT_EQ(front.count(Severity::Info), 25u);
    EXPECT_EQ(front.count(Severity::Warning), 4u);
    EXPECT_NE(lines(front).find("and 5 more [mesh-unused-vertex]"), std::string::npos);
}

}  // namespace
