// A track's records and the models they name: every record gets the model
// of its own name, however many names the track holds and in whatever order
// they come, and names alike up to their first zero share one model.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scratch.h"
#include "zo/placement_file.h"
#include "zo/report.h"
#include "zo/track.h"

using namespace zo;

namespace {

PlacementRecord named(const std::string& name, const char* after = "") {
    PlacementRecord record{};
    std::memcpy(record.name, name.data(), name.size());
    // Bytes behind the name's zero, which are no part of it.
    std::memcpy(record.name + name.size() + 1, after, std::strlen(after));
    record.rotation[0] = record.rotation[4] = record.rotation[8] = 1;
    return record;
}

TEST(TrackModels, EveryRecordGetsTheModelOfItsName) {
    // More names than a record's model is remembered for, each placed
    // three times, in turns, with bytes behind some names' zero that differ;
    // names in other letter cases are other names (no file joins them).
    std::vector<PlacementRecord> records;
    std::vector<std::string> names;
    char text[16];
    for (int n = 0; n < 700; ++n) {
        std::snprintf(text, sizeof text, n % 2 ? "m%03d" : "M%03d", n / 2);
        names.push_back(text);
    }
    for (int round = 0; round < 3; ++round)
        for (const std::string& name : names)
            records.push_back(named(name, round == 1 ? "old" : round == 2 ? "x" : ""));
    testsupport::ScratchDir folder;
    TrackModels models;
    ReportCapture capture;
    ASSERT_TRUE(
        loadTrackModels(records.data(), records.size(), "t.fin", folder.path().string(), models));
    ASSERT_EQ(models.models.size(), names.size());
    ASSERT_EQ(models.modelOfRecord.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TrackModels::Model& model = models.models[models.modelOfRecord[i]];
        ASSERT_EQ(model.name, placementModelName(records[i])) << i;
        ASSERT_EQ(models.modelOfRecord[i], i % names.size()) << i;
    }
    for (const TrackModels::Model& model : models.models) EXPECT_EQ(model.placements, 3u);
}

}  // namespace
