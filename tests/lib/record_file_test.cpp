// The three track file kinds (.fin placements, .pan pos nodes, .fan AI nodes)
// share one shape; every typed test here runs for all three, and the tests
// after them cover what only some kinds have.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <sys/stat.h>

#include "scratch.h"
#include "track_bytes.h"
#include "track_load_fixture.h"
#include "zo/node_file.h"
#include "zo/placement_file.h"

using namespace zo;

using namespace testsupport;

namespace {

const std::string kHeaderRest("\x01\x02\xFE\xFF\x00\x80rest", 10);

// What a test needs to know of each kind: its names, how its header and
// records are encoded, where their points lie and how the file object names
// its count and its array.
struct PlacementKind {
    using File = PlacementFile;
    static constexpr const char* kName = "track.fin";
    static constexpr const char* kUpperName = "TRACK.FIN";
    static constexpr const char* kOtherKindName = "track.pan";
    static constexpr const char* kWrongKind = "' is not instance file (.fin).\n";
    static constexpr std::size_t kRecordsAt = kFinRecordsAt;
    static constexpr std::size_t kRecordSize = 72;
    static constexpr std::uint64_t kMaxCount = 0xFFFFFFFFu;  // would be 309 GB of records
    static const std::vector<std::size_t> kPointsAt;         // within a record
    static std::string header(std::uint64_t count) {
        std::string out;
        putU32(out, static_cast<std::uint32_t>(count));
        return out;
    }
    // Every third name fills its whole field; the others are padded with
    // bytes that are not zero.
    static std::string record(int i) {
        const float f = static_cast<float>(i);
        PlacementSpec spec;
        spec.name = i % 3 == 2 ? std::string(24, static_cast<char>('A' + i % 26)) : "m";
        if (i % 3 != 2) spec.name += std::to_string(i);
        spec.position = {f * 1.5f, -1.0f - f, 1000.0f + f};
        for (std::size_t k = 0; k < 9; ++k) spec.rotation[k] = f - static_cast<float>(k);
        spec.namePadding = static_cast<char>('x' + i % 7);
        return placementBytes(spec);
    }
    static std::uint64_t count(const File& file) { return file.count; }
    static bool hasRecords(const File& file) { return file.records != nullptr; }
    static Point firstPoint(const File& file, std::size_t i) {
        const Vec3& p = file.records[i].position;
        return {p.x, p.y, p.z};
    }
};
const std::vector<std::size_t> PlacementKind::kPointsAt = {24};

struct PosKind {
    using File = PosNodeFile;
    static constexpr const char* kName = "nodes.pan";
    static constexpr const char* kUpperName = "NODES.PAN";
    static constexpr const char* kOtherKindName = "nodes.fan";
    static constexpr const char* kWrongKind = "' is not Pos Node file (.pan).\n";
    static constexpr std::size_t kRecordsAt = kNodesAt;
    static constexpr std::size_t kRecordSize = 48;
    static constexpr std::uint64_t kMaxCount = 65535;
    static const std::vector<std::size_t> kPointsAt;
    static std::string header(std::uint64_t count) {
        return nodeHeaderBytes(static_cast<std::uint16_t>(count), kHeaderRest);
    }
    static std::string record(int i) {
        const float f = static_cast<float>(i);
        return posNodeBytes({f * 1.5f, -1.0f - f, 1000.0f + f}, i);
    }
    static std::uint64_t count(const File& file) { return file.nodeCount; }
    static bool hasRecords(const File& file) { return file.nodes != nullptr; }
    static Point firstPoint(const File& file, std::size_t i) {
        const Vec3& p = file.nodes[i].position;
        return {p.x, p.y, p.z};
    }
};
const std::vector<std::size_t> PosKind::kPointsAt = {0};

struct AiKind {
    using File = AiNodeFile;
    static constexpr const char* kName = "nodes.fan";
    static constexpr const char* kUpperName = "NODES.FAN";
    static constexpr const char* kOtherKindName = "nodes.pan";
    static constexpr const char* kWrongKind = "' is not AI Node file (.fan).\n";
    static constexpr std::size_t kRecordsAt = kNodesAt;
    static constexpr std::size_t kRecordSize = 76;
    static constexpr std::uint64_t kMaxCount = 65535;
    static const std::vector<std::size_t> kPointsAt;
    static std::string header(std::uint64_t count) { return PosKind::header(count); }
    static std::string record(int i) {
        const float f = static_cast<float>(i);
        return aiNodeBytes({f * 1.5f, -1.0f - f, 1000.0f + f},
                           {-0.25f * f - 1, 8.0f, 64.0f * f + 1}, i);
    }
    static std::uint64_t count(const File& file) { return file.nodeCount; }
    static bool hasRecords(const File& file) { return file.nodes != nullptr; }
    static Point firstPoint(const File& file, std::size_t i) {
        const Vec3& p = file.nodes[i].firstPoint;
        return {p.x, p.y, p.z};
    }
};
const std::vector<std::size_t> AiKind::kPointsAt = {40, 56};

template <class Kind>
class RecordFileTest : public TrackLoadFixture {
protected:
    static std::string fileBytes(int records) {
        std::string out = Kind::header(static_cast<std::uint64_t>(records));
        for (int i = 0; i < records; ++i) out += Kind::record(i);
        return out;
    }
    static std::vector<std::size_t> pointOffsets(int records) {
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < static_cast<std::size_t>(records); ++i) {
            for (std::size_t at : Kind::kPointsAt)
                offsets.push_back(Kind::kRecordsAt + i * Kind::kRecordSize + at);
        }
        return offsets;
    }
};

class KindNames {
public:
    template <class T>
    static std::string GetName(int) {
        if (std::is_same_v<T, PlacementKind>) return "Placements";
        return std::is_same_v<T, PosKind> ? "PosNodes" : "AiNodes";
    }
};
using Kinds = ::testing::Types<PlacementKind, PosKind, AiKind>;
TYPED_TEST_SUITE(RecordFileTest, Kinds, KindNames);

TYPED_TEST(RecordFileTest, EmptyFileKeepsItsHeader) {
    const std::string empty = this->fileBytes(0);
    typename TypeParam::File file;
    ASSERT_TRUE(this->load(file, this->write(TypeParam::kName, empty)));
    EXPECT_EQ(TypeParam::count(file), 0u);
    EXPECT_TRUE(TypeParam::hasRecords(file));  // present, also with no records
    EXPECT_TRUE(file.translate({1, 2, 3}));
    ASSERT_TRUE(file.save(this->dir_.file("out")));
    EXPECT_EQ(readBytes(this->dir_.file("out")), empty);
}

// The points move, each coordinate by its own part of the offset; the header
// and every other byte of each record stay; bytes behind the last record go.
TYPED_TEST(RecordFileTest, TranslateMovesOnlyThePoints) {
    const std::string original = this->fileBytes(3);
    typename TypeParam::File file;
    ASSERT_TRUE(this->load(file, this->write(TypeParam::kUpperName, original + "trailer")));
    EXPECT_EQ(this->out_ + this->err_, "");
    ASSERT_EQ(TypeParam::count(file), 3u);
    const Point last = TypeParam::firstPoint(file, 2);
    EXPECT_EQ(last.x, 3.0f);
    EXPECT_EQ(last.z, 1002.0f);

    ASSERT_TRUE(file.translate({1, 2, 3}));
    ASSERT_TRUE(file.save(this->dir_.file("moved")));
    EXPECT_EQ(readBytes(this->dir_.file("moved")),
              movePoints(original, this->pointOffsets(3), {1, 2, 3}));

    ASSERT_TRUE(file.translate({-1, -2, -3}));
    ASSERT_TRUE(file.save(this->dir_.file("back")));
    EXPECT_EQ(readBytes(this->dir_.file("back")), original);  // every sum above is exact
}

TYPED_TEST(RecordFileTest, SecondLoadReplacesRecords) {
    typename TypeParam::File file;
    ASSERT_TRUE(this->load(file, this->write(TypeParam::kName, this->fileBytes(3))));
    std::string other = TypeParam::header(1) + TypeParam::record(7);
    ASSERT_TRUE(this->load(file, this->write(TypeParam::kUpperName, other)));
    ASSERT_EQ(TypeParam::count(file), 1u);
    EXPECT_EQ(TypeParam::firstPoint(file, 0).z, 1007.0f);
    ASSERT_TRUE(file.save(this->dir_.file("copy")));
    EXPECT_EQ(readBytes(this->dir_.file("copy")), other);
}

TYPED_TEST(RecordFileTest, EveryTruncatedLengthFails) {
    const std::string full = this->fileBytes(3);
    for (std::size_t length = 0; length < full.size(); ++length) {
        const std::string path = this->write(TypeParam::kName, full.substr(0, length));
        typename TypeParam::File file;
        EXPECT_FALSE(this->load(file, path)) << "length " << length;
        EXPECT_EQ(this->out_, this->truncated(path)) << "length " << length;
        EXPECT_FALSE(TypeParam::hasRecords(file)) << "length " << length;
    }
}

// A count larger than the file can hold is refused before memory is taken for
// it: the largest count with no records, and three announced with two and a
// half there.
TYPED_TEST(RecordFileTest, CountBeyondTheFileFailsAtOnce) {
    const std::string huge = TypeParam::header(TypeParam::kMaxCount);
    const std::string half =
        this->fileBytes(3).substr(0, TypeParam::kRecordsAt + 5 * TypeParam::kRecordSize / 2);
    for (const auto& [count, bytes] :
         {std::pair{TypeParam::kMaxCount, huge}, std::pair{std::uint64_t{3}, half}}) {
        const std::string path = this->write(TypeParam::kName, bytes);
        typename TypeParam::File file;
        EXPECT_FALSE(this->load(file, path)) << count;
        EXPECT_EQ(this->out_, this->truncated(path)) << count;
        EXPECT_EQ(TypeParam::count(file), count);  // the header keeps what was read
        EXPECT_FALSE(TypeParam::hasRecords(file)) << count;
    }
}

// A track file of a megabyte or more is read into memory of the same kind as
// a mesh's arrays: on Linux the records start on a huge page.
TYPED_TEST(RecordFileTest, LargeFileStartsOnAHugePage) {
    constexpr std::size_t kMegabyte = std::size_t{1} << 20;
    const int records = static_cast<int>(kMegabyte / TypeParam::kRecordSize) + 1;
    const std::string bytes = this->fileBytes(records);
    typename TypeParam::File file;
    ASSERT_TRUE(this->load(file, this->write(TypeParam::kName, bytes)));
    ASSERT_EQ(TypeParam::count(file), static_cast<std::uint64_t>(records));
#ifdef __linux__
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(file.recordData()) % (2 * kMegabyte), 0u);
#endif
    ASSERT_TRUE(file.save(this->dir_.file("copy")));
    EXPECT_EQ(readBytes(this->dir_.file("copy")), bytes);
}

// A pipe cannot tell its length: the array grows with the records that
// arrive, so a false count still fails without reserving memory for it, and a
// long honest stream arrives whole.
TYPED_TEST(RecordFileTest, StreamOfUnknownLength) {
    const std::string lying =
        TypeParam::header(TypeParam::kMaxCount) + TypeParam::record(0) + TypeParam::record(1);
    const std::string many = this->fileBytes(10000);
    for (const auto& [bytes, ok] : {std::pair{lying, false}, std::pair{many, true}}) {
        const std::string path = this->dir_.file(std::string("pipe_") + TypeParam::kName);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        std::thread writer([&path, &bytes = bytes] { writeBytes(path, bytes); });
        typename TypeParam::File file;
        EXPECT_EQ(this->load(file, path), ok);
        writer.join();
        std::remove(path.c_str());
        if (!ok) {
            EXPECT_EQ(this->out_, this->truncated(path));
            continue;
        }
        ASSERT_EQ(TypeParam::count(file), 10000u);
        EXPECT_EQ(TypeParam::firstPoint(file, 9999).z, 10999.0f);
        EXPECT_EQ(TypeParam::firstPoint(file, 4097).x, 4097 * 1.5f);
        ASSERT_TRUE(file.save(this->dir_.file("copy")));
        EXPECT_EQ(readBytes(this->dir_.file("copy")), bytes);
    }
}

TYPED_TEST(RecordFileTest, NameAndOpenFailures) {
    typename TypeParam::File file;
    const std::string other = this->write(TypeParam::kOtherKindName, this->fileBytes(1));
    EXPECT_FALSE(this->load(file, other));
    EXPECT_EQ(this->out_, "Error: File '" + other + TypeParam::kWrongKind);

    const std::string missing = this->dir_.file(std::string("none_") + TypeParam::kName);
    EXPECT_FALSE(this->load(file, missing));
    EXPECT_EQ(this->out_, "");
    EXPECT_EQ(this->err_, "Cant read file '" + missing + "': No such file or directory\n");

    const std::string folder = this->dir_.file(std::string("folder_") + TypeParam::kName);
    std::filesystem::create_directory(folder);
    EXPECT_FALSE(this->load(file, folder));
    EXPECT_EQ(this->err_, "Error while read '" + folder + "': Is a directory\n");
}

TYPED_TEST(RecordFileTest, NothingLoadedIsAnInternalError) {
    typename TypeParam::File fresh;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fresh.save(this->dir_.file("never")));
    const std::string saveErr = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fresh.translate({1, 1, 1}));
    const std::string translateErr = testing::internal::GetCapturedStderr();
    // perror puts the system's description on the line after the text.
    EXPECT_EQ(saveErr.rfind("Internal error.\n: ", 0), 0u) << saveErr;
    EXPECT_EQ(translateErr.rfind("Internal error.\n: ", 0), 0u) << translateErr;
    EXPECT_EQ(listFolder(this->dir_.path()), "");

    // A failed load leaves nothing that could be saved over a good file.
    typename TypeParam::File failed;
    const std::string cutBytes = this->fileBytes(3).substr(0, TypeParam::kRecordsAt + 100);
    const std::string cut = this->write(TypeParam::kName, cutBytes);
    EXPECT_FALSE(this->load(failed, cut));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(failed.save(cut));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(readBytes(cut), cutBytes);
}

TYPED_TEST(RecordFileTest, FailedSaveWritesNothing) {
    typename TypeParam::File file;
    ASSERT_TRUE(this->load(file, this->write(TypeParam::kName, this->fileBytes(2))));
    const std::string target = this->dir_.file("missing/out");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.save(target));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cant write file '" + target + "': No such file or directory\n");
    EXPECT_EQ(listFolder(this->dir_.path()), std::string(TypeParam::kName) + "\n");
}

// The node files: a 16-bit count and ten header bytes of their own.
template <class Kind>
class NodeFileTest : public RecordFileTest<Kind> {};
using NodeKinds = ::testing::Types<PosKind, AiKind>;
TYPED_TEST_SUITE(NodeFileTest, NodeKinds, KindNames);

TYPED_TEST(NodeFileTest, HeaderRestIsKept) {
    typename TypeParam::File file;
    ASSERT_TRUE(this->load(file, this->write(TypeParam::kName, this->fileBytes(3))));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.headerRest), 10), kHeaderRest);
}

TYPED_TEST(NodeFileTest, FullCountIsUnsigned) {
    const std::string full = this->fileBytes(65535);
    typename TypeParam::File file;
    ASSERT_TRUE(this->load(file, this->write(TypeParam::kName, full)));
    EXPECT_EQ(file.nodeCount, 65535);
    EXPECT_EQ(TypeParam::firstPoint(file, 65534).z, 1000.0f + 65534);
    ASSERT_TRUE(file.save(this->dir_.file("copy")));
    EXPECT_EQ(readBytes(this->dir_.file("copy")), full);
}

// The placement file: names, rotations and a 32-bit count.
class PlacementFileTest : public TrackLoadFixture {};

std::vector<PlacementSpec> sampleRecords() {
    PlacementSpec tree{"tree", {1.5f, -2.0f, 300.25f}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 'x'};
    PlacementSpec start{"startpos", {0, 0, 0}, {0, 0, 0, 0, 0, 0, 1, 0, 0}, '\x7f'};
    PlacementSpec longName{
        std::string(24, 'L'), {-7.0f, 8.0f, 0.5f}, {-1, -2, -3, -4, -5, -6, -7, -8, -9}};
    return {tree, start, longName};
}

TEST_F(PlacementFileTest, LoadReadsEveryField) {
    PlacementFile file;
    ASSERT_TRUE(load(file, write("TRACK.FIN", finBytes(sampleRecords()))));
    EXPECT_EQ(out_ + err_, "");
    ASSERT_EQ(file.count, 3u);
    EXPECT_STREQ(file.records[0].name, "tree");
    EXPECT_EQ(file.records[0].position.z, 300.25f);
    EXPECT_EQ(file.records[1].rotation[6], 1.0f);
    EXPECT_EQ(std::string(file.records[2].name, 24), std::string(24, 'L'));
    EXPECT_EQ(file.records[2].rotation[8], -9.0f);
}

TEST_F(PlacementFileTest, SumsAreRoundedToSinglePrecision) {
    PlacementFile file;
    ASSERT_TRUE(load(file, write("r.fin", finBytes({{"a", {16777216.0f, 0.1f, 0}}}))));
    ASSERT_TRUE(file.translate({1.0f, 0.2f, 0}));
    EXPECT_EQ(file.records[0].position.x, 16777216.0f);  // 2^24 + 1 is not a float
    EXPECT_EQ(file.records[0].position.y, 0.1f + 0.2f);
}

// Kept from fuzzing: three bytes of a count once left their part of it in the
// object after the failed load.
TEST_F(PlacementFileTest, FileTooShortForItsCountLeavesTheCount) {
    const std::string path = std::string(ZO_FIXTURES) + "/placement_load/three-bytes.fin";
    PlacementFile file;
    EXPECT_FALSE(load(file, path));
    EXPECT_EQ(out_, truncated(path));
    EXPECT_EQ(file.count, 0u);
    ASSERT_TRUE(load(file, write("one.fin", finBytes({{"solo", {4, 5, 6}}}))));
    EXPECT_FALSE(load(file, path));
    EXPECT_EQ(file.count, 1u);
    EXPECT_FALSE(file.records);
}

}  // namespace
