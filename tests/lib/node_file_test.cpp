// The pos-node (.pan) and AI-node (.fan) files share one shape; every test
// here runs for both kinds.
#include <gtest/gtest.h>

#include "scratch.h"
#include "track_bytes.h"
#include "track_load_fixture.h"
#include "zo/ai_node_file.h"
#include "zo/pos_node_file.h"

using namespace testsupport;

namespace {

// What a test needs to know of each kind: its names, how its nodes are
// encoded and where their points lie.
struct PosKind {
    using File = PosNodeFile;
    // The upper-case name checks that the extension is matched without regard to case; the other
    // kind's name serves to provoke the wrong-kind message.
    static constexpr const char* kName = "nodes.pan";
    static constexpr const char* kUpperName = "NODES.PAN";
    static constexpr const char* kOtherKindName = "nodes.fan";
    static constexpr const char* kWrongKind = "' is not Pos Node file (.pan).\n";
    static constexpr std::size_t kNodeSize = 48;
    static const std::vector<std::size_t> kPointsAt;  // within a node
    // Each node gets its own point, so mixed-up nodes or axes show: node 2 lies at (3, -3, 1002).
    // Such values are exact in a float, which lets a move there and back restore the same bytes.
    static std::string node(int i) {
        const float f = static_cast<float>(i);
        return posNodeBytes({f * 1.5f, -1.0f - static_cast<float>(i), 1000.0f + f}, i);
    }
    // The two kinds name their point fields differently; this lets the shared tests read either
    // one.
    static Point firstPoint(const File& file, std::size_t i) {
        const Vec3& p = file.nodes[i].position;
        return {p.x, p.y, p.z};
    }
};
const std::vector<std::size_t> PosKind::kPointsAt = {0};

// Offers the same member names as PosKind, which is all the templated tests rely on. A new kind
// would need the full set.
struct AiKind {
    using File = AiNodeFile;
    static constexpr const char* kName = "nodes.fan";
    static constexpr const char* kUpperName = "NODES.FAN";
    static constexpr const char* kOtherKindName = "nodes.pan";
    static constexpr const char* kWrongKind = "' is not AI Node file (.fan).\n";
    static constexpr std::size_t kNodeSize = 76;
    static const std::vector<std::size_t> kPointsAt;
    // Takes two points from the index, both exact in a float: node 2 has (3, -3, 1002) and (-1.5,
    // 8, 129). They differ, so swapping them would be noticed.
    static std::string node(int i) {
        const float f = static_cast<float>(i);
        return aiNodeBytes({f * 1.5f, -1.0f - static_cast<float>(i), 1000.0f + f},
                           {-0.25f * f - 1, 8.0f, 64.0f * f + 1}, i);
    }
    static Point firstPoint(const File& file, std::size_t i) {
        const Vec3& p = file.nodes[i].firstPoint;
        return {p.x, p.y, p.z};
    }
};
// Two points of 12 bytes each, at 40 to 51 and 56 to 67; the four bytes between them are no part
// of a point and must stay as they are when the file is translated.
const std::vector<std::size_t> AiKind::kPointsAt = {40, 56};

// The length is given because the text holds a zero byte; without it the string would end after
// four bytes.
const std::string kHeaderRest("\x01\x02\xFE\xFF\x00\x80rest", 10);

// Builds the bytes of a whole file for either kind. The base class depends on the template
// parameter, so the tests have to reach its members through this->.
template <class Kind>
class NodeFileTest : public TrackLoadFixture {
protected:
    using File = typename Kind::File;

    // The count is stored in 16 bits, so nodes may be at most 65535; beyond that the header would
    // no longer agree with the nodes that follow.
    static std::string fileBytes(int nodes) {
        std::string out = nodeHeaderBytes(static_cast<std::uint16_t>(nodes), kHeaderRest);
        for (int i = 0; i < nodes; ++i) out += Kind::node(i);
        return out;
    }
    // Gives the place of every point in the file, for movePoints to work out the expected bytes
    // without the class under test. For two AI nodes these are 40, 56, 116 and 132, counted from
    // kNodesAt.
    static std::vector<std::size_t> pointOffsets(int nodes) {
        std::vector<std::size_t> offsets;
        for (int i = 0; i < nodes; ++i) {
            for (std::size_t at : Kind::kPointsAt)
                offsets.push_back(kNodesAt + i * Kind::kNodeSize + at);
        }
        return offsets;
    }
};

using Kinds = ::testing::Types<PosKind, AiKind>;
// Puts a readable name into the test names in place of the type's index. Whatever is not PosKind
// is called AiNodes, so a third kind needs a case of its own here.
class KindNames {
public:
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, PosKind> ? "PosNodes" : "AiNodes";
    }
};
TYPED_TEST_SUITE(NodeFileTest, Kinds, KindNames);

// A file with no nodes counts as loaded: translate and save succeed on it, whereas both fail on an
// object that has loaded nothing.
TYPED_TEST(NodeFileTest, EmptyFileKeepsItsHeader) {
    const std::string empty = this->fileBytes(0);
    typename TypeParam::File file;
    ASSERT_TRUE(this->load(file, this->write(TypeParam::kName, empty)));
    EXPECT_EQ(file.nodeCount, 0);
    EXPECT_TRUE(file.nodes);  // present, also with no nodes
    EXPECT_TRUE(file.translate({1, 2, 3}));
    ASSERT_TRUE(file.save(this->dir_.file("out")));
    EXPECT_EQ(readBytes(this->dir_.file("out")), empty);
}

// The points move, each coordinate by its own part of the offset; the header
// and every other byte of each node stay; bytes behind the last node go.
TYPED_TEST(NodeFileTest, TranslateMovesOnlyThePoints) {
    const std::string original = this->fileBytes(3);
    typename TypeParam::File file;
    // Also loads by the upper-case name, and with bytes behind the last node that must not reach
    // the saved file.
    ASSERT_TRUE(this->load(file, this->write(TypeParam::kUpperName, original + "trailer")));
    EXPECT_EQ(this->out_ + this->err_, "");
    ASSERT_EQ(file.nodeCount, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.headerRest), 10),
              kHeaderRest.substr(0, 10));
    const Point last = TypeParam::firstPoint(file, 2);
    // Node 2 has x = 2 * 1.5 and z = 1000 + 2, which shows that the last node was read from the
    // right place.
    EXPECT_EQ(last.x, 3.0f);
    EXPECT_EQ(last.z, 1002.0f);

    ASSERT_TRUE(file.translate({1, 2, 3}));
    ASSERT_TRUE(file.save(this->dir_.file("moved")));
    EXPECT_EQ(readBytes(this->dir_.file("moved")),
              movePoints(original, this->pointOffsets(3), {1, 2, 3}));

    // The opposite offset brings back every byte, as the sums involved are exact in a float;
    // coordinates that need rounding would not promise that.
    ASSERT_TRUE(file.translate({-1, -2, -3}));
    ASSERT_TRUE(file.save(this->dir_.file("back")));
    EXPECT_EQ(readBytes(this->dir_.file("back")), original);
}

// 65535 is the highest count 16 bits hold and would be -1 if read as signed. The last node is
// number 65534, whose z of 66534 a float still holds exactly.
TYPED_TEST(NodeFileTest, FullCountIsUnsigned) {
    const std::string full = this->fileBytes(65535);
    typename TypeParam::File file;
    ASSERT_TRUE(this->load(file, this->write(TypeParam::kName, full)));
    EXPECT_EQ(file.nodeCount, 65535);
    EXPECT_EQ(TypeParam::firstPoint(file, 65534).z, 1000.0f + 65534);
    ASSERT_TRUE(file.save(this->dir_.file("copy")));
    EXPECT_EQ(readBytes(this->dir_.file("copy")), full);
}

TYPED_TEST(NodeFileTest, EveryTruncatedLengthFails) {
    const std::string full = this->fileBytes(2);
    // Starts at the empty file and takes in cuts inside the header as well as inside either node.
    // A new object each time keeps an earlier result from hiding a failure.
    for (std::size_t length = 0; length < full.size(); ++length) {
        const std::string path = this->write(TypeParam::kName, full.substr(0, length));
        typename TypeParam::File file;
        EXPECT_FALSE(this->load(file, path)) << "length " << length;
        EXPECT_EQ(this->out_, this->truncated(path)) << "length " << length;
        EXPECT_FALSE(file.nodes) << "length " << length;
    }
}

TYPED_TEST(NodeFileTest, CountBeyondTheFileFailsAtOnce) {
    // The file ends right after its header, so not one of the 65535 nodes it announces is there.
    const std::string path = this->write(TypeParam::kName, nodeHeaderBytes(65535, kHeaderRest));
    typename TypeParam::File file;
    EXPECT_FALSE(this->load(file, path));
    EXPECT_EQ(this->out_, this->truncated(path));
    EXPECT_EQ(file.nodeCount, 65535);  // the header keeps what was read
    EXPECT_FALSE(file.nodes);
}

TYPED_TEST(NodeFileTest, NameAndOpenFailures) {
    typename TypeParam::File file;
    // The content fits the kind under test, so only the extension can be the cause of the refusal.
    const std::string other = this->write(TypeParam::kOtherKindName, this->fileBytes(1));
    EXPECT_FALSE(this->load(file, other));
    EXPECT_EQ(this->out_, "Error: File '" + other + TypeParam::kWrongKind);

    const std::string missing = this->dir_.file(std::string("none_") + TypeParam::kName);
    EXPECT_FALSE(this->load(file, missing));
    // A wrong name is reported on stdout, but a file that cannot be opened on stderr, so both
    // streams are checked.
    EXPECT_EQ(this->out_, "");
    EXPECT_EQ(this->err_, "Cant read file '" + missing + "': No such file or directory\n");
}

// The two calls are captured one after the other, so that each must print its own message. rfind
// with position 0 asks whether the text starts so; what follows is left open.
TYPED_TEST(NodeFileTest, NothingLoadedIsAnInternalError) {
    typename TypeParam::File fresh;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fresh.save(this->dir_.file("never")));
    const std::string saveErr = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fresh.translate({1, 1, 1}));
    const std::string translateErr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(saveErr.rfind("Internal error.\n: ", 0), 0u) << saveErr;
    EXPECT_EQ(translateErr.rfind("Internal error.\n: ", 0), 0u) << translateErr;
    // The refused save has not even created its target.
    EXPECT_EQ(listFolder(this->dir_.path()), "");
}

TYPED_TEST(NodeFileTest, FailedSaveWritesNothing) {
    typename TypeParam::File file;
    ASSERT_TRUE(this->load(file, this->write(TypeParam::kName, this->fileBytes(2))));
    // The folder "missing" does not exist, so the save cannot create anything there. The listing
    // below must show the source file alone, which also rules out a temporary file left beside it.
    const std::string target = this->dir_.file("missing/out");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.save(target));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cant write file '" + target + "': No such file or directory\n");
    EXPECT_EQ(listFolder(this->dir_.path()), std::string(TypeParam::kName) + "\n");
}

}  // namespace
