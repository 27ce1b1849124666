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

}  // namespace
