// Program-level tests of hostile command lines: empty names, names of
// thousands of characters through nested folders and names beyond what the
// system takes, names holding '%', blanks, quotes and bytes outside ASCII
// (always printed literally), numbers far beyond 32 bits. One row per case;
// every row checks status, both output streams and every file afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "mesh_bytes.h"
#include "scratch.h"
#include "tool_runner.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// A relative name of exactly `length` characters ending in `leaf`, through
// nested folders whose names are 200 characters each (within the length a
// single directory entry may have).
std::string deepName(std::size_t length, const std::string& leaf) {
    std::string name;
    for (char letter = 'a'; name.size() + 201 + leaf.size() <= length; ++letter) {
        name += std::string(200, letter) + "/";
    }
    // The folder level that takes up the remainder.
    const std::size_t rest = length - name.size() - leaf.size();
    if (rest > 0) name += std::string(rest - 1, 'z') + "/";
    return name + leaf;
}

// Replaces the last '.'-extension of `name`.
std::string withExtension(const std::string& name, const std::string& extension) {
    return name.substr(0, name.rfind('.') + 1) + extension;
}

const std::string kPrm = prmBytes({PolygonSpec{}}, 3);
const std::string kIp = ipBytes({PolygonSpec{}}, 3);

const std::string kDeepPrm = deepName(4000, "car.prm");
const std::string kDeepIp = deepName(4000, "car.i-p");
const std::string kDeepOtherPrm = deepName(4000, "new.prm");  // beside kDeepIp
// Beyond the length of a whole path the system accepts.
const std::string kOverlongPrm = deepName(5000, "car.prm");
const std::string kOverlongIp = deepName(5000, "car.i-p");
// One name longer than a directory entry may be.
const std::string kWidePrm = std::string(300, 'w') + ".prm";
const std::string kWideIp = std::string(300, 'w') + ".i-p";
// The longest name a directory entry may have.
const std::string kLongestPrm = std::string(251, 'l') + ".prm";
const std::string kLongestIp = std::string(251, 'l') + ".i-p";
// Every character a format or a shell could take for its own.
const std::string kOddPrm = "100%s %n%d 'q' \"dq\" \xC3\xA9\xFF\x01.prm";
const std::string kOddIp = withExtension(kOddPrm, "i-p");
const std::string kOddTxt = withExtension(kOddPrm, "txt");

const std::string kReport =
    "Number of polygons:         1\n"
    "Number of vertices:         3\n"
    "Texture references:         1xA\n"
    "Solid colored polygons:     0\n"
    "Transparent polygons:       0\n"
    "Env-mapping disabled polys: 0\n"
    "Double-sided polygons:      0\n"
    "Invisible polygons:         N/A\n"
    "Surface types:              N/A\n"
    "Non-solid polygons:         N/A\n";

std::string noInstance(const std::string& name) {
    return "Error: File '" + name + "' is no instance. (Neither *.prm nor *.i-p)\n";
}
std::string expanded(const std::string& name) { return "Intermediate file '" + name + "' successfully created.\n"; }
std::string compacted(const std::string& name) { return "Instance file '" + name + "' successfully created.\n"; }

using Files = std::vector<std::pair<std::string, std::string>>;

struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    Files before;  // files written before the run
    int status;
    std::string out;
    std::string err;
    Files after;  // every file there is afterwards
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string kMissing = "Cant read file: No such file or directory\n";
const std::string kTooLong = "Cant read file: File name too long\n";

const Case kCases[] = {
    // Empty names.
    {"ExpandEmptyInput", "zoexpand", {""}, {}, 1, "Error: Input file must be a .prm file\n", "", {}},
    {"ExpandEmptyOutput", "zoexpand", {"car.prm", ""}, {{"car.prm", kPrm}}, 1,
     "Error: Output file must be a .i-p file\n", "", {{"car.prm", kPrm}}},
    {"CompactEmptyInput", "zocompact", {"", "out.prm"}, {}, 1, "Error: Input file must be a .i-p file\n", "", {}},
    {"CompactEmptyOutput", "zocompact", {"car.i-p", ""}, {{"car.i-p", kIp}}, 1,
     "Error: Output file must be a .prm file\n", "", {{"car.i-p", kIp}}},
    {"CountEmptyName", "zocount", {""}, {}, 1, noInstance(""), "", {}},
    {"ExpandNameThatIsOnlyAnExtension", "zoexpand", {".prm"}, {{".prm", kPrm}}, 0, expanded(".i-p"), "",
     {{".prm", kPrm}, {".i-p", kIp}}},

    // Long names through nested folders.
    {"ExpandDeepNameDerivesOutput", "zoexpand", {kDeepPrm}, {{kDeepPrm, kPrm}}, 0,
     expanded(withExtension(kDeepPrm, "i-p")), "", {{kDeepPrm, kPrm}, {withExtension(kDeepPrm, "i-p"), kIp}}},
    {"CompactDeepNames", "zocompact", {kDeepIp, kDeepOtherPrm}, {{kDeepIp, kIp}}, 0, compacted(kDeepOtherPrm),
     "", {{kDeepIp, kIp}, {kDeepOtherPrm, kPrm}}},
    {"CountDeepName", "zocount", {kDeepPrm}, {{kDeepPrm, kPrm}}, 0, kReport, "", {{kDeepPrm, kPrm}}},
    {"ExpandOverlongInput", "zoexpand", {kOverlongPrm}, {}, 1, "", kTooLong, {}},
    {"CompactOverlongInput", "zocompact", {kOverlongIp}, {}, 1, "", kTooLong, {}},
    {"CountOverlongName", "zocount", {kOverlongPrm}, {}, 1, "", kTooLong, {}},
    {"ExpandOverlongOutput", "zoexpand", {"car.prm", kOverlongIp}, {{"car.prm", kPrm}}, 1, "",
     "Cant write file '" + kOverlongIp + "': File name too long\n", {{"car.prm", kPrm}}},
    {"ExpandTooWideInput", "zoexpand", {kWidePrm}, {}, 1, "", kTooLong, {}},
    {"ExpandTooWideOutput", "zoexpand", {"car.prm", kWideIp}, {{"car.prm", kPrm}}, 1, "",
     "Cant write file '" + kWideIp + "': File name too long\n", {{"car.prm", kPrm}}},
    {"ExpandLongestEntryNameDerivesOutput", "zoexpand", {kLongestPrm}, {{kLongestPrm, kPrm}}, 0,
     expanded(kLongestIp), "", {{kLongestPrm, kPrm}, {kLongestIp, kIp}}},

    // Characters that formats and shells treat specially, printed literally.
    {"ExpandOddName", "zoexpand", {kOddPrm}, {{kOddPrm, kPrm}}, 0, expanded(kOddIp), "",
     {{kOddPrm, kPrm}, {kOddIp, kIp}}},
    {"CompactOddName", "zocompact", {kOddIp}, {{kOddIp, kIp}}, 0, compacted(kOddPrm), "",
     {{kOddIp, kIp}, {kOddPrm, kPrm}}},
    {"CountOddName", "zocount", {kOddPrm}, {{kOddPrm, kPrm}}, 0, kReport, "", {{kOddPrm, kPrm}}},
    {"CountOddNameWithoutMeshExtension", "zocount", {kOddTxt}, {{kOddTxt, kPrm}}, 1, noInstance(kOddTxt), "",
     {{kOddTxt, kPrm}}},
    {"ExpandOddNameMissing", "zoexpand", {kOddPrm}, {}, 1, "", kMissing, {}},
    {"ExpandOddWrongOutput", "zoexpand", {kOddPrm, kOddTxt}, {{kOddPrm, kPrm}}, 1,
     "Error: Output file must be a .i-p file\n", "", {{kOddPrm, kPrm}}},

    // Numbers far beyond 32 bits, where a name is expected.
    {"CountHugeNumber", "zocount", {"18446744073709551616"}, {}, 1, noInstance("18446744073709551616"), "", {}},
    {"ExpandHugeNegativeNumber", "zoexpand", {"-99999999999999999999999"}, {}, 1,
     "Error: Input file must be a .prm file\n", "", {}},
    {"CompactHugeNumberNames", "zocompact", {"4294967296.i-p", "-4294967297.prm"}, {{"4294967296.i-p", kIp}}, 0,
     compacted("-4294967297.prm"), "", {{"4294967296.i-p", kIp}, {"-4294967297.prm", kPrm}}},
};

// Every file below `folder`, by its path relative to it.
std::set<std::string> filesBelow(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) names.insert(entry.path().lexically_relative(folder).string());
    }
    return names;
}

class HostileArguments : public ::testing::TestWithParam<Case> {};

TEST_P(HostileArguments, Runs) {
    const Case& c = GetParam();
    ScratchDir dir;
    for (const auto& [name, bytes] : c.before) {
        fs::create_directories((dir.path() / name).parent_path());
        writeBytes(dir.path() / name, bytes);
    }
    const RunResult r = runTool(c.program, c.args, dir.path());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    std::set<std::string> expected;
    for (const auto& [name, bytes] : c.after) {
        expected.insert(name);
        EXPECT_EQ(readBytes(dir.path() / name), bytes) << name.substr(name.size() > 60 ? name.size() - 60 : 0);
    }
    EXPECT_EQ(filesBelow(dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Arguments, HostileArguments, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
