/*
 * Checks the helpers for file names and block reads against fixed expectations. The name helpers
 * get plain strings, and no file has to exist for them. The block reads run on real streams from a
 * scratch folder, and the result, the printed text, the bytes delivered and the stream position
 * are compared. Where output matters, capturing starts before the call and is fetched after it.
 */
#include "zo/file_access.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "scratch.h"
#include "zo/ascii.h"
#include "zo/platform.h"

using namespace zo;

using testsupport::ScratchDir;

namespace {

TEST(HasExtension, ComparesTheTextAfterTheLastDot) {
    struct Case {
        const char* name;
        const char* extension;
        bool expected;
    };
    const Case cases[] = {
        {"model", "prm", false},          // no dot at all
        {"MODEL.Prm", "prm", true},       // letter case ignored
        {"model.prm.bak", "prm", false},  // only the last dot counts
        {"model.", "prm", false},         // the empty text after the dot is compared
        {".prm", "prm", true},
        {"track.d/model", "prm", false},  // "d/model" is compared
        {"track.d/model", "d/model", true},
        {"car.I-P", "i-p", true},
        {"a.fin", "fin", true},
        {"a.fin", "fi", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hasExtension(c.name, c.extension), c.expected) << c.name << " / " << c.extension;
    }
}

// Only the 26 ASCII letters fold: the bytes 0x20 apart from them that are no
// letters ('@' and '`', '[' and '{') stay apart, and so do bytes above 0x7F.
TEST(EqualIgnoringCase, FoldsOnlyAsciiLetters) {
    struct Case {
        const char* a;
        const char* b;
        bool expected;
    };
    const Case cases[] = {
        {"startpos", "StartPos", true},
        {"STARTPOS", "startpos", true},
        {"startpos2", "startpos", false},
        {"start", "startpos", false},
        {"", "", true},
        {"@[", "`{", false},
        {"\xC4", "\xE4", false},
        {"a-b", "A-B", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(equalIgnoringCase(c.a, c.b), c.expected) << c.a << " / " << c.b;
    }
    EXPECT_EQ(asciiLower('Z'), 'z');
    EXPECT_EQ(asciiLower('z'), 'z');
    // '[' is 0x5B, the byte right after 'Z' (0x5A), so a letter range one too long would fail
    // here.
    EXPECT_EQ(asciiLower('['), '[');
}

TEST(ReplaceExtension, ReplacesOnlyAfterTheLastDot) {
    EXPECT_EQ(replaceExtension("car.prm", "i-p"), "car.i-p");
    EXPECT_EQ(replaceExtension("a.b.old", "prm"), "a.b.prm");
    EXPECT_EQ(replaceExtension("noext", "prm"), "noext");
    EXPECT_EQ(replaceExtension("CAR.PRM", "i-p"), "CAR.i-p");
    EXPECT_EQ(replaceExtension("track.d/car.i-p", "prm"), "track.d/car.prm");
    // The last dot counts even inside a folder's name: "d/car" is what follows it, so all of that
    // gives way to "prm".
    EXPECT_EQ(replaceExtension("track.d/car", "prm"), "track.prm");
    // A name of 5000 characters must come back whole, so the result may not be cut to a fixed
    // length.
    const std::string longName(5000, 'x');
    EXPECT_EQ(replaceExtension(longName + ".prm", "i-p"), longName + ".i-p");
}

class ReadBlockTest : public ::testing::Test {
protected:
    // Writes the file before opening it, so reading starts at the first of the given bytes. A
    // second call in the same test would write to the same path.
    platform::FileHandle openWith(const std::string& bytes) {
        testsupport::writeBytes(path_, bytes);
        return platform::openForReading(path_);
    }
    // Must stay declared before path_, whose initializer calls it; members are initialized in
    // order of declaration.
    ScratchDir dir_;
    std::string path_ = dir_.file("data.bin");
};

TEST_F(ReadBlockTest, CountZeroSucceedsSilentlyEvenAtEnd) {
    auto stream = openWith("");
    char buffer[1];
    testing::internal::CaptureStdout();
    EXPECT_TRUE(readBlock(buffer, 24, 0, stream.get(), path_));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ReadBlockTest, ReadsWholeItems) {
    auto stream = openWith("abcdefgh");
    char buffer[8];
    EXPECT_TRUE(readBlock(buffer, 4, 2, stream.get(), path_));
    EXPECT_EQ(std::string(buffer, 8), "abcdefgh");
}

TEST_F(ReadBlockTest, ShortFileReportsTruncation) {
    // Ten items of 24 bytes need 240, so the file ends one byte short, inside the tenth item.
    auto stream = openWith(std::string(239, 'v'));
    char buffer[240];
    testing::internal::CaptureStdout();
    EXPECT_FALSE(readBlock(buffer, 24, 10, stream.get(), path_));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "File '" + path_ + "' is truncated or corrupt.\n");
    // nine whole items were transferred; the stream is still open
    EXPECT_EQ(std::string(buffer, 216), std::string(216, 'v'));
    // 9 x 24 = 216 bytes make whole items, yet the position is 239: the 23 bytes of the unfinished
    // item were consumed too.
    EXPECT_EQ(std::ftell(stream.get()), 239);
}

TEST_F(ReadBlockTest, ReadErrorGoesThroughPerror) {
    // Reading a folder fails with a read error, not an early end.
    platform::FileHandle stream(std::fopen(dir_.path().c_str(), "rb"));
    if (!stream) GTEST_SKIP() << "this system does not open folders as streams";
    char buffer[4];
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(readBlock(buffer, 4, 1, stream.get(), "dir"));
    // The truncation message goes to stdout, so an empty stdout shows that the two failures are
    // told apart.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error while read 'dir': Is a directory\n");
}

}  // namespace
