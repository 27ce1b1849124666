// The scene reader with the base at hand holds a node left where the scene
// writer put its record, or moved from there, by that record: the merge of
// such a list gives what the merge of the same nodes made whole gives, to the
// byte, the messages included.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "zo/gltf_scene.h"
#include "zo/placement_merge.h"
#include "zo/report.h"
#include "zo/text.h"
#include "zo/transform.h"

using namespace zo;
using Json = nlohmann::json;

namespace {

PlacementRecord recordOf(const char* model, float x, float y, float z, double degrees) {
    PlacementRecord record{};
    std::memcpy(record.name, model, std::strlen(model));
    record.position = {x, y, z};
    // A turn about a slanted axis, in single precision as a record holds it.
    const double a = degrees * 3.14159265358979323846 / 180;
    Quaternion q{0.48 * std::sin(a / 2), 0.6 * std::sin(a / 2), 0.64 * std::sin(a / 2),
                 std::cos(a / 2)};
    const Mat3 r = rotationOf(q);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            record.rotation[row * 3 + col] = static_cast<float>(r[row][col]);
    return record;
}

// Records of two models; the last two of the same bytes.
std::vector<PlacementRecord> baseRecords() {
    std::vector<PlacementRecord> base{
        recordOf("box", 1, 2, 3, 30), recordOf("tree", -400, 0, 2500.5f, 170),
        recordOf("box", 1e6f, -3, 0.25f, -80), recordOf("tree", 7, 8, 9, 0)};
    base.push_back(base.back());
    return base;
}

// The nodes the scene writer writes for `base`: names, meshes (0 box,
// 1 tree), transforms and extras.
Json sceneOf(const std::vector<PlacementRecord>& base) {
    Json nodes = Json::array(), roots = Json::array();
    for (std::size_t r = 0; r < base.size(); ++r) {
        const SceneTransform t = sceneTransformOf(base[r]);
        Json node{{"name", placementNodeName(base[r], r + 1)},
                  {"mesh", std::strcmp(base[r].name, "box") == 0 ? 0 : 1},
                  {"translation", t.translation},
                  {"rotation", t.rotation},
                  {"extras", {{"record", r + 1}, {"placement", placementHex(base[r])}}}};
        nodes.push_back(node);
        roots.push_back(r);
    }
    return {{"asset", {{"version", "2.0"}}},
            {"scene", 0},
            {"scenes", {{{"nodes", roots}}}},
            {"nodes", nodes},
            {"meshes", {{{"name", "box"}}, {{"name", "tree"}}}}};
}

struct Merged {
    bool ok = false;
    std::vector<PlacementRecord> records;
    PlacementTotals totals;
    std::vector<std::string> reports;
};

template <class Nodes>
Merged mergeOf(const Nodes& nodes, const std::vector<PlacementRecord>& base, bool keepOthers) {
    Merged m;
    ReportCapture capture;
    m.ok = mergePlacements(nodes, base.data(), base.size(), m.records, m.totals, keepOthers);
    for (const ReportLine& line : capture.take()) m.reports.push_back(line.text);
    return m;
}

struct Row {
    const char* name;
    std::function<void(Json&)> edit;
    bool keepOthers;
    std::size_t held, moved;  // nodes the list holds by their records
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

void translate(Json& node, int axis, double by) {
    node["translation"][axis] = node["translation"][axis].get<double>() + by;
}

const Row kRows[] = {
    {"Untouched", [](Json&) {}, false, 5, 0},
    // Moved by a float step, far out and near; turned with a quaternion of
    // any length; both; one without its lists (at the origin, unturned).
    {"MovedAndTurned",
     [](Json& s) {
         translate(s["nodes"][0], 0, 0.5);
         translate(s["nodes"][2], 2, 0.25);
         s["nodes"][1]["rotation"] = {0.1, 0.2, 0.3, 0.9};
         s["nodes"][3]["rotation"] = {0, 0, 2, 2};
         translate(s["nodes"][3], 1, -1);
         s["nodes"][4].erase("translation");
         s["nodes"][4].erase("rotation");
     },
     false, 0, 5},
    // A translation no float holds and a scale are kept whole (the scale
    // warns); a hair of a turn within the tolerance keeps the record.
    {"WholeWhereTheNumbersDoNotFit",
     [](Json& s) {
         translate(s["nodes"][0], 0, 0.1);
         s["nodes"][1]["scale"] = {1, 2, 1};
         s["nodes"][2]["rotation"][0] = s["nodes"][2]["rotation"][0].get<double>() + 1e-7;
         translate(s["nodes"][3], 0, 3);
     },
     false, 2, 1},
    // A moved copy of a moved node is a new placement of its bytes; the
    // record of the same bytes as another, its node gone, takes the copy.
    {"CopiesOfMovedNodes",
     [](Json& s) {
         translate(s["nodes"][1], 0, 2);
         Json copy = s["nodes"][1];
         translate(copy, 2, 8);
         s["nodes"].push_back(copy);
         s["scenes"][0]["nodes"].push_back(5);
         translate(s["nodes"][3], 0, 4);
         Json twin = s["nodes"][3];
         translate(twin, 1, 16);
         s["nodes"][4] = twin;
     },
     false, 2, 4},
    // A copy left where its record stood, of a node moved before it, is a
    // new placement of the record as it was; a record gone between them
    // closes up.
    {"CopyInPlaceOfAMovedNode",
     [](Json& s) {
         s["nodes"].push_back(s["nodes"][1]);
         translate(s["nodes"][1], 0, 2);
         s["scenes"][0]["nodes"] = {0, 1, 3, 4, 5};
     },
     false, 4, 1},
    // Records without a node go, or stay with --keep-others.
    {"RemovedAndKept",
     [](Json& s) {
         translate(s["nodes"][2], 0, 64);
         s["scenes"][0]["nodes"] = {0, 2, 3};
     },
     true, 2, 1},
    // Under a group a node stands elsewhere: the scene is read whole.
    {"UnderAGroup",
     [](Json& s) {
         translate(s["nodes"][1], 0, 2);
         s["nodes"].push_back({{"name", "group"}, {"translation", {5, 0, 0}}, {"children", {0}}});
         s["scenes"][0]["nodes"] = {1, 2, 3, 4, 5};
     },
     false, 0, 0},
    // A position past what a placement holds (no float, so kept whole) is
    // refused either way.
    {"BeyondAFloat", [](Json& s) { s["nodes"][2]["translation"][0] = 1e39; }, false, 4, 0},
};

class SceneHeldTable : public ::testing::TestWithParam<Row> {};

TEST_P(SceneHeldTable, MergesAsTheWholeNodes) {
    const Row& row = GetParam();
    const std::vector<PlacementRecord> base = baseRecords();
    Json scene = sceneOf(base);
    row.edit(scene);
    const std::string text = scene.dump();

    std::vector<SceneNode> whole;
    ASSERT_TRUE(decodeSceneNodes(text, "s.gltf", GltfForm::Text, whole));
    SceneNodeList list;
    ASSERT_TRUE(
        decodeScenePlacements(text, "s.gltf", GltfForm::Text, base.data(), base.size(), list));
    ASSERT_EQ(list.size(), whole.size());
    std::size_t held = 0, moved = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list.moved(i)) {
            ++moved;
            // Made whole, it is the node the scene gave.
            const SceneNode node = list.movedNode(i, base.data());
            EXPECT_EQ(node.name, whole[i].name);
            EXPECT_EQ(node.mesh, whole[i].mesh);
            EXPECT_EQ(std::memcmp(node.world.data(), whole[i].world.data(), sizeof node.world), 0)
                << i;
        } else if (list.heldRecord(i) != SceneNodeList::kWhole) {
            ++held;
        }
    }
    EXPECT_EQ(held, row.held);
    EXPECT_EQ(moved, row.moved);

    const Merged want = mergeOf(whole, base, row.keepOthers);
    const Merged got = mergeOf(list, base, row.keepOthers);
    EXPECT_EQ(got.ok, want.ok);
    EXPECT_EQ(got.reports, want.reports);
    if (!want.ok) return;
    ASSERT_EQ(got.records.size(), want.records.size());
    EXPECT_EQ(std::memcmp(got.records.data(), want.records.data(),
                          got.records.size() * sizeof(PlacementRecord)),
              0);
    EXPECT_EQ(got.totals.kept, want.totals.kept);
    EXPECT_EQ(got.totals.moved, want.totals.moved);
    EXPECT_EQ(got.totals.added, want.totals.added);
    EXPECT_EQ(got.totals.removed, want.totals.removed);
    EXPECT_EQ(got.totals.removedNames, want.totals.removedNames);
    EXPECT_EQ(got.totals.sourceNode, want.totals.sourceNode);
}

// A record's hex read eight digits at a time takes what the byte-wise
// reader takes and refuses what it refuses: every byte value at every
// place of a record's text, in either case, and the wrong lengths.
TEST(SceneHex, ARecordsHexReadsAsTheByteWiseReader) {
    PlacementRecord record = recordOf("tree", -400, 0, 2500.5f, 170);
    for (std::size_t k = 0; k < sizeof record; ++k)
        reinterpret_cast<unsigned char*>(&record)[k] = static_cast<unsigned char>(k * 37 + 11);
    std::string lower = placementHex(record), upper = lower;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& text : {lower, upper}) {
        for (std::size_t at = 0; at < text.size(); ++at)
            for (int c = 0; c < 256; ++c) {
                std::string changed = text;
                changed[at] = static_cast<char>(c);
                PlacementRecord got{}, want{};
                const bool ok = placementFromHex(changed, got);
                ASSERT_EQ(ok, bytesFromHex(changed, &want, sizeof want)) << at << " " << c;
                if (ok) {
                    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << at << " " << c;
                }
            }
    }
    PlacementRecord back{};
    ASSERT_TRUE(placementFromHex(upper, back));
    EXPECT_EQ(std::memcmp(&back, &record, sizeof back), 0);
    EXPECT_FALSE(placementFromHex(lower.substr(1), back));
    EXPECT_FALSE(placementFromHex(lower + "0", back));
    EXPECT_FALSE(placementFromHex(lower.substr(0, 136), back));
}

INSTANTIATE_TEST_SUITE_P(Scene, SceneHeldTable, ::testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
