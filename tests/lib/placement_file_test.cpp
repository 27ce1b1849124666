/*
 * Exercises PlacementFile against real files in a scratch folder: loading, moving the positions,
 * saving, and failing in each of these. Tests build the bytes of a file from PlacementSpec values,
 * pass them through write and load, then compare either the object's fields or the bytes that save
 * produces. The fixture's load leaves the printed text in out_ and err_, which the failure tests
 * compare word for word. A successful load has to come before translate or save; without it both
 * return false.
 */
#include "zo/placement_file.h"

#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>

#include "scratch.h"
#include "track_bytes.h"
#include "track_load_fixture.h"

using namespace testsupport;

namespace {

// Three records with different name fields: two short names with a padding byte that is not zero,
// and one that fills all 24 bytes, leaving no room for a terminator. The full name must therefore
// be read with an explicit length, not as a C string.
std::vector<PlacementSpec> sampleRecords() {
    PlacementSpec tree{"tree", {1.5f, -2.0f, 300.25f}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 'x'};
    PlacementSpec start{"startpos", {0, 0, 0}, {0, 0, 0, 0, 0, 0, 1, 0, 0}, '\x7f'};
    PlacementSpec longName{
        std::string(24, 'L'), {-7.0f, 8.0f, 0.5f}, {-1, -2, -3, -4, -5, -6, -7, -8, -9}};
    return {tree, start, longName};
}

// Gives the file offset of each record's position, for movePoints to patch. A record takes 72
// bytes and its position follows the 24-byte name, so record 2 has its position 2 * 72 + 24 = 168
// bytes after kFinRecordsAt.
std::vector<std::size_t> positionOffsets(std::size_t records) {
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < records; ++i) offsets.push_back(kFinRecordsAt + i * 72 + 24);
    return offsets;
}

class PlacementFileTest : public TrackLoadFixture {};

TEST_F(PlacementFileTest, EmptyFileLoadsSavesAndTranslates) {
    // Four zero bytes are a complete file: a count of zero and no records.
    const std::string path = write("empty.fin", std::string(4, '\0'));
    PlacementFile file;
    ASSERT_TRUE(load(file, path));
    EXPECT_EQ(file.count, 0u);
    EXPECT_TRUE(file.records);  // present, also with no records
    EXPECT_TRUE(file.translate({1, 2, 3}));
    ASSERT_TRUE(file.save(dir_.file("out.fin")));
    EXPECT_EQ(readBytes(dir_.file("out.fin")), std::string(4, '\0'));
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

// Only bytes 24 to 35 of each record change; the name's padding, the rotation
// and the count stay; bytes behind the last record are not written back.
TEST_F(PlacementFileTest, TranslateMovesOnlyPositions) {
    const std::string original = finBytes(sampleRecords());
    PlacementFile file;
    ASSERT_TRUE(load(file, write("t.fin", original + "trailer")));
    ASSERT_TRUE(file.translate({1, 2, 3}));
    ASSERT_TRUE(file.save(dir_.file("moved.fin")));
    EXPECT_EQ(readBytes(dir_.file("moved.fin")),
              movePoints(original, positionOffsets(3), {1, 2, 3}));

    ASSERT_TRUE(file.translate({-1, -2, -3}));
    ASSERT_TRUE(file.save(dir_.file("back.fin")));
    EXPECT_EQ(readBytes(dir_.file("back.fin")), original);  // every sum above is exact
}

TEST_F(PlacementFileTest, SumsAreRoundedToSinglePrecision) {
    PlacementFile file;
    // Floats from 2^24 up are 2 apart, so 16777217 lies halfway between two of them and rounds to
    // the even one, 16777216.
    ASSERT_TRUE(load(file, write("r.fin", finBytes({{"a", {16777216.0f, 0.1f, 0}}}))));
    ASSERT_TRUE(file.translate({1.0f, 0.2f, 0}));
    EXPECT_EQ(file.records[0].position.x, 16777216.0f);  // 2^24 + 1 is not a float
    EXPECT_EQ(file.records[0].position.y, 0.1f + 0.2f);
}

TEST_F(PlacementFileTest, SecondLoadReplacesRecords) {
    PlacementFile file;
    ASSERT_TRUE(load(file, write("a.fin", finBytes(sampleRecords()))));
    ASSERT_TRUE(load(file, write("b.fin", finBytes({{"solo", {4, 5, 6}}}))));
    ASSERT_EQ(file.count, 1u);
    EXPECT_STREQ(file.records[0].name, "solo");
}

TEST_F(PlacementFileTest, EveryTruncatedLengthFails) {
    const std::string full = finBytes(sampleRecords());
    // The cuts include those that fall exactly between records, such as 4 + 72 = 76 bytes, where
    // every record present is whole but the count announces more. A new object on each pass makes
    // sure that the missing records are the result of this load.
    for (std::size_t length = 0; length < full.size(); ++length) {
        const std::string path = write("cut.fin", full.substr(0, length));
        PlacementFile file;
        EXPECT_FALSE(load(file, path)) << "length " << length;
        EXPECT_EQ(out_, truncated(path)) << "length " << length;
        EXPECT_FALSE(file.records) << "length " << length;
    }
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
    // This time the object already holds one record. The failed load drops the array but keeps the
    // old count of 1, so a count above zero does not prove that records are there; test records
    // instead.
    EXPECT_FALSE(load(file, path));
    EXPECT_EQ(file.count, 1u);
    EXPECT_FALSE(file.records);
}

TEST_F(PlacementFileTest, CountBeyondTheFileFailsAtOnce) {
    std::string huge;
    putU32(huge, 0xFFFFFFFFu);  // would be 309 GB of records
    // 4 + 2 * 72 + 36 = 184 bytes: the count says three, but only two records and half of the
    // third follow.
    std::string threeAnnounced = finBytes(sampleRecords()).substr(0, 4 + 2 * 72 + 36);
    for (const auto& [name, bytes] :
         {std::pair{"huge.fin", huge}, std::pair{"half.fin", threeAnnounced}}) {
        const std::string path = write(name, bytes);
        PlacementFile file;
        EXPECT_FALSE(load(file, path)) << name;
        EXPECT_EQ(out_, truncated(path)) << name;
        EXPECT_FALSE(file.records);
    }
}

// A pipe cannot tell its length: the array grows with the records that
// arrive, so a false count still fails without reserving memory for it, and a
// long honest stream arrives whole.
TEST_F(PlacementFileTest, StreamOfUnknownLength) {
    std::vector<PlacementSpec> many(10000);
    for (std::size_t i = 0; i < many.size(); ++i) {
        // Each record gets its own name and x, so one that is lost, repeated or out of place while
        // the array grows shows up in the checks below.
        many[i].name = "m";  // built in two steps: GCC 12 misreports "m" + to_string
        many[i].name += std::to_string(i);
        many[i].position = {static_cast<float>(i), 1, 2};
    }
    std::string lying;
    putU32(lying, 0xFFFFFFFFu);
    lying += placementBytes(many[0]) + placementBytes(many[1]);

    for (const auto& [bytes, ok] : {std::pair{lying, false}, std::pair{finBytes(many), true}}) {
        const std::string path = dir_.file("pipe.fin");
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        // Opening a pipe blocks until its other end is opened too, so writing must happen on a
        // second thread while load reads. The capture is written &bytes = bytes because C++17 does
        // not let a lambda capture a structured binding directly.
        std::thread writer([&path, &bytes = bytes] { writeBytes(path, bytes); });
        PlacementFile file;
        EXPECT_EQ(load(file, path), ok);
        writer.join();
        // The next pass creates a pipe at the same path, and mkfifo fails if the name still
        // exists. The writer is joined first, so it is finished with the path by then.
        std::remove(path.c_str());
        if (!ok) {
            EXPECT_EQ(out_, truncated(path));
            continue;
        }
        ASSERT_EQ(file.count, 10000u);
        EXPECT_STREQ(file.records[9999].name, "m9999");
        EXPECT_EQ(file.records[4097].position.x, 4097.0f);
        ASSERT_TRUE(file.save(dir_.file("copy.fin")));
        EXPECT_EQ(readBytes(dir_.file("copy.fin")), bytes);
    }
}

TEST_F(PlacementFileTest, NameAndOpenFailures) {
    PlacementFile file;
    // The content would be a valid empty placement file, so the name alone causes the refusal.
    const std::string pan = write("track.pan", std::string(4, '\0'));
    EXPECT_FALSE(load(file, pan));
    EXPECT_EQ(out_, "Error: File '" + pan + "' is not instance file (.fin).\n");

    const std::string missing = dir_.file("none.fin");
    EXPECT_FALSE(load(file, missing));
    EXPECT_EQ(out_, "");
    EXPECT_EQ(err_, "Cant read file '" + missing + "': No such file or directory\n");

    const std::string folder = dir_.file("folder.fin");
    // A folder can be opened for reading and fails only at the first read, hence a different
    // message from the one for a missing file.
    std::filesystem::create_directory(folder);
    EXPECT_FALSE(load(file, folder));
    EXPECT_EQ(err_, "Error while read '" + folder + "': Is a directory\n");
}

TEST_F(PlacementFileTest, NothingLoadedIsAnInternalError) {
    PlacementFile fresh;
    // Each call gets a capture of its own, so that both are shown to print the error.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fresh.save(dir_.file("never.fin")));
    const std::string saveErr = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fresh.translate({1, 1, 1}));
    const std::string translateErr = testing::internal::GetCapturedStderr();
    // perror puts the system's description on the line after the text.
    EXPECT_EQ(saveErr.rfind("Internal error.\n: ", 0), 0u) << saveErr;
    // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
    // test. The system's description after it is left open.
    EXPECT_EQ(translateErr.rfind("Internal error.\n: ", 0), 0u) << translateErr;
    EXPECT_EQ(listFolder(dir_.path()), "");

    // A failed load leaves nothing that could be saved over a good file.
    PlacementFile failed;
    // 100 bytes hold the count, the first record up to byte 76, and just the 24-byte name of the
    // second.
    const std::string cut = write("cut.fin", finBytes(sampleRecords()).substr(0, 100));
    EXPECT_FALSE(load(failed, cut));
    testing::internal::CaptureStderr();
    // Saving to the very path that was loaded: the comparison below shows that the refused save
    // neither emptied nor changed the file.
    EXPECT_FALSE(failed.save(cut));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(readBytes(cut), finBytes(sampleRecords()).substr(0, 100));
}

TEST_F(PlacementFileTest, FailedSaveWritesNothing) {
    PlacementFile file;
    ASSERT_TRUE(load(file, write("t.fin", finBytes(sampleRecords()))));
    // The folder "missing" is never created, so the target cannot be opened. The listing at the
    // end shows that neither the folder nor a stray file was left behind.
    const std::string target = dir_.file("missing/t.fin");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.save(target));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cant write file '" + target + "': No such file or directory\n");
    EXPECT_EQ(listFolder(dir_.path()), "t.fin\n");
}

}  // namespace
