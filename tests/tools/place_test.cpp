// zoplace on scenes edited as a modeller leaves them: which node stands for
// which record, placements far from the origin, a new file without a base,
// new models, the records kept without a node and the list of what each
// node became.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

#include "program_case.h"
#include "samples.h"
#include "scratch.h"
#include "tool_runner.h"
#include "track_bytes.h"

using namespace testsupport;
using Json = nlohmann::json;

namespace {

const std::string kBox = sampleBytes("box.prm");
const std::string kTree = sampleBytes("tree.prm");

// A turn about the vertical whose floats are not quite orthonormal: taken
// back from a scene's quaternion it differs in the last bits.
std::array<float, 9> turn(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {c, 0, -s, 0, 1, 0, s, 0, c};
}

// Records of two models, one of them spelled two ways.
std::vector<PlacementSpec> mixedRecords() {
    return {{"box", {1, 2, 3}, turn(0.3f)},
            {"tree", {4, 0, 6}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
            {"TREE", {7, 0, 9}, turn(2.5f)},
            {"box", {10, -1, 12}, turn(-0.7f)}};
}

// The scene zoscene writes of `fin` (its JSON; the reader never reads the
// buffers).
Json sceneOf(const std::string& fin) {
    ScratchDir dir;
    writeBytes(dir.path() / "t.fin", fin);
    writeBytes(dir.path() / "box.prm", kBox);
    writeBytes(dir.path() / "tree.prm", kTree);
    EXPECT_EQ(runTool("zoscene", {"t.fin", "t.gltf"}, dir.path()).status, 0);
    return Json::parse(readBytes(dir.file("t.gltf")));
}

std::string hexOf(const std::string& bytes) {
    std::string out;
    char digits[3];
    for (const unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        out += digits;
    }
    return out;
}

void removeNode(Json& scene, std::size_t node) {
    Json& roots = scene["scenes"][0]["nodes"];
    for (auto it = roots.begin(); it != roots.end(); ++it)
        if (*it == node) {
            roots.erase(it);
            return;
        }
}

void addNode(Json& scene, const Json& node) {
    scene["nodes"].push_back(node);
    scene["scenes"][0]["nodes"].push_back(scene["nodes"].size() - 1);
}

struct PlaceRow {
    const char* name;
    std::vector<PlacementSpec> base;  // empty: no base file
    std::function<void(Json&)> edit;  // on zoscene's scene of mixedRecords()
    std::vector<std::string> options;
    int status;
    std::string out;
    std::vector<PlacementSpec> want;  // the file afterwards (ignored when refused)
};

void PrintTo(const PlaceRow& row, std::ostream* os) { *os << row.name; }

std::vector<PlacementSpec> without(std::vector<PlacementSpec> records, std::size_t index) {
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(index));
    return records;
}

const PlaceRow kRows[] = {
    // The file was written once after record 1 went; the scene still names
    // its nodes for the old numbers. Each node finds its own record by its
    // bytes, none takes another model's.
    {"RenumberedBaseKeepsEveryModel",
     without(mixedRecords(), 0),
     [](Json& s) { removeNode(s, 0); },
     {},
     0,
     "Placements of 't.fin': 3 kept, 0 moved, 0 added, 0 removed.\n",
     without(mixedRecords(), 0)},
    // Without extras a node matches by its name only where that record
    // places its model: "tree #2" takes no box, and is a tree of its own.
    {"ANameOfAnotherModelTakesNoRecord",
     [] {
         auto r = mixedRecords();
         r[1].name = "box";
         return r;
     }(),
     [](Json& s) {
         for (Json& node : s["nodes"]) node.erase("extras");
     },
     {},
     0,
     "Placements of 't.fin': 3 kept, 0 moved, 1 added, 1 removed ('box #2').\n",
     [] {
         auto r = without(mixedRecords(), 1);
         r.push_back(mixedRecords()[1]);
         r.back().name = "TREE";  // the spelling of the track's first tree
         return r;
     }()},
    // Deleted records are named, a few and then a count.
    {"RemovedRecordsAreNamed",
     [] {
         auto r = mixedRecords();
         for (const auto& again : mixedRecords()) r.push_back(again);
         return r;
     }(),
     [](Json& s) {
         for (std::size_t i : {1, 2, 3}) removeNode(s, i);
     },
     {},
     0,
     "Placements of 't.fin': 1 kept, 0 moved, 0 added, 7 removed ('tree #2', 'TREE #3', "
     "'box #4', 'box #5', 'tree #6' and 2 more).\n",
     {mixedRecords()[0]}},
    // --keep-others: what has no node stays, the node's move comes in.
    {"KeepOthersKeepsTheRest",
     mixedRecords(),
     [](Json& s) {
         s["nodes"][1]["translation"][1] = 0.5;
         for (std::size_t i : {0, 2, 3}) removeNode(s, i);
     },
     {"--keep-others"},
     0,
     "Placements of 't.fin': 3 kept, 1 moved, 0 added, 0 removed.\n",
     [] {
         auto r = mixedRecords();
         r[1].position.y = -0.5f;
         return r;
     }()},
    // Without a base every record comes from its node's extras: each
    // spelling and rotation as it was.
    {"NoBaseGivesTheRecordsBack",
     {},
     [](Json&) {},
     {},
     0,
     "Placements of 't.fin': 0 kept, 0 moved, 4 added, 0 removed.\n",
     mixedRecords()},
    // A node that names a model in its extras is a new placement of it.
    {"ANewModelIsPlaced",
     mixedRecords(),
     [](Json& s) {
         addNode(s,
                 {{"name", "Arch"}, {"translation", {1, 2, 3}}, {"extras", {{"model", "arch"}}}});
     },
     {},
     0,
     "Placements of 't.fin': 4 kept, 0 moved, 1 added, 0 removed.\n",
     [] {
         auto r = mixedRecords();
         r.push_back({"arch", {1, -2, -3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}});
         return r;
     }()},
    // A new track of nothing but new models.
    {"ANewTrackOfNewModels",
     {},
     [](Json& s) {
         s["nodes"] = Json::array();
         s["scenes"][0]["nodes"] = Json::array();
         addNode(s,
                 {{"name", "Cube"}, {"translation", {5, 0, 0}}, {"extras", {{"model", "arch"}}}});
     },
     {},
     0,
     "Placements of 't.fin': 0 kept, 0 moved, 1 added, 0 removed.\n",
     {{"arch", {5, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}}}},
    // A node under another stands where their transforms together put it:
    // a group moved moves its nodes, one that moves nothing keeps them.
    {"AGroupMovesItsNodes",
     mixedRecords(),
     [](Json& s) {
         removeNode(s, 0);
         addNode(s, {{"name", "group"}, {"translation", {5, 0, 0}}, {"children", {0}}});
     },
     {},
     0,
     "Placements of 't.fin': 3 kept, 1 moved, 0 added, 0 removed.\n",
     [] {
         auto r = mixedRecords();
         r[0].position.x = 6;
         return r;
     }()},
    {"AGroupThatMovesNothingKeepsItsNodes",
     mixedRecords(),
     [](Json& s) {
         for (std::size_t i : {0, 3}) removeNode(s, i);
         addNode(s, {{"name", "group"}, {"children", {3, 0}}});
     },
     {},
     0,
     "Placements of 't.fin': 4 kept, 0 moved, 0 added, 0 removed.\n",
     mixedRecords()},
    {"AModelNameTooLongIsRefused",
     mixedRecords(),
     [](Json& s) {
         addNode(s, {{"name", "Arch"}, {"extras", {{"model", "an_arch_of_twenty_five_ch"}}}});
     },
     {},
     1,
     "Error: node 'Arch' places the model 'an_arch_of_twenty_five_ch', whose name is longer "
     "than the 24 bytes of a placement's name.\n",
     {}},
};

std::string finOf(const std::vector<PlacementSpec>& records) { return finBytes(records); }

class PlaceTable : public ::testing::TestWithParam<PlaceRow> {};

TEST_P(PlaceTable, Runs) {
    const PlaceRow& row = GetParam();
    Json scene = sceneOf(finOf(mixedRecords()));
    row.edit(scene);
    const std::string text = scene.dump();
    Files before{{"s.gltf", text}};
    if (!row.base.empty()) before.push_back({"t.fin", finOf(row.base)});
    std::vector<std::string> args{"s.gltf", "t.fin"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    ProgramCase c{row.name, "zoplace", args, before, row.status, row.out, "", before};
    if (row.status == 0) {
        c.after = {{"s.gltf", text}, {"t.fin", finOf(row.want)}};
    }
    expectCase(c);
}

INSTANTIATE_TEST_SUITE_P(Place, PlaceTable, ::testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.name); });

// Far from the origin a move is seen component by component: one float
// step along x, 0.01 of height; left alone, the track comes back exactly.
class FarPlace : public ::testing::TestWithParam<float> {};

TEST_P(FarPlace, MovesAreSeenAndUntouchedIsExact) {
    const float far = GetParam();
    const std::vector<PlacementSpec> records{{"box", {far, 2, far}, turn(0.3f)},
                                             {"tree", {-far, 0.25f, far}, turn(1.1f)}};
    const std::string fin = finOf(records);
    Json scene = sceneOf(fin);
    expectCase({"Untouched",
                "zoplace",
                {"s.gltf", "t.fin"},
                {{"s.gltf", scene.dump()}, {"t.fin", fin}},
                0,
                "Placements of 't.fin': 2 kept, 0 moved, 0 added, 0 removed.\n",
                "",
                {{"s.gltf", scene.dump()}, {"t.fin", fin}}});
    const float stepped = std::nextafter(far, INFINITY);
    scene["nodes"][0]["translation"][0] = stepped;
    scene["nodes"][1]["translation"][1] = scene["nodes"][1]["translation"][1].get<double>() - 0.01;
    auto want = records;
    want[0].position.x = stepped;
    want[1].position.y = 0.26f;
    expectCase({"Moved",
                "zoplace",
                {"s.gltf", "t.fin"},
                {{"s.gltf", scene.dump()}, {"t.fin", fin}},
                0,
                "Placements of 't.fin': 0 kept, 2 moved, 0 added, 0 removed.\n",
                "",
                {{"s.gltf", scene.dump()}, {"t.fin", finOf(want)}}});
}

INSTANTIATE_TEST_SUITE_P(Place, FarPlace, ::testing::Values(20000.0f, -20000.0f, 1e6f, -1e6f));

// --node-records: each node's record after the merge, by its number in the
// new file, so that a modeller can rename its objects for it.
TEST(Place, NodeRecordsNameEachNodesNewRecord) {
    Json scene = sceneOf(finOf(mixedRecords()));
    removeNode(scene, 0);
    scene["nodes"][2]["name"] = "my tree";
    const auto records = without(mixedRecords(), 0);
    std::string json = "{\"nodes\":[";
    const char* const names[] = {"tree #2", "my tree", "box #4"};
    const char* const newNames[] = {"tree #1", "TREE #2", "box #3"};
    for (std::size_t r = 0; r < 3; ++r)
        json += std::string(r ? "," : "") + "{\"node\":\"" + names[r] +
                "\",\"record\":" + std::to_string(r + 1) + ",\"placement\":\"" +
                hexOf(placementBytes(records[r])) + "\",\"name\":\"" + newNames[r] + "\"}";
    json += "]}\n";
    const std::string fin = finOf(mixedRecords());
    expectCase({"NodeRecords",
                "zoplace",
                {"s.gltf", "t.fin", "--node-records", "n.json"},
                {{"s.gltf", scene.dump()}, {"t.fin", fin}},
                0,
                "Placements of 't.fin': 3 kept, 0 moved, 0 added, 1 removed ('box #1').\n",
                "",
                {{"s.gltf", scene.dump()}, {"t.fin", finOf(records)}, {"n.json", json}}});
}

// A copy that carries its original's extras, met first in the scene, takes
// the original's record; the original, standing where its record does, is
// a copy of it, and the list of records still names it.
TEST(Place, ACopyBeforeItsOriginalTakesTheRecord) {
    Json scene = sceneOf(finOf(mixedRecords()));
    Json copy = scene["nodes"][0];
    copy["name"] = "box #1.001";
    scene["nodes"].push_back(copy);
    scene["scenes"][0]["nodes"].insert(scene["scenes"][0]["nodes"].begin(),
                                       scene["nodes"].size() - 1);
    auto records = mixedRecords();
    records.push_back(records[0]);
    std::string json = "{\"nodes\":[";
    const char* const names[] = {"box #1.001", "tree #2", "TREE #3", "box #4", "box #1"};
    const char* const newNames[] = {"box #1", "tree #2", "TREE #3", "box #4", "box #5"};
    for (std::size_t r = 0; r < 5; ++r)
        json += std::string(r ? "," : "") + "{\"node\":\"" + names[r] +
                "\",\"record\":" + std::to_string(r + 1) + ",\"placement\":\"" +
                hexOf(placementBytes(records[r])) + "\",\"name\":\"" + newNames[r] + "\"}";
    json += "]}\n";
    const std::string fin = finOf(mixedRecords());
    expectCase({"CopyFirst",
                "zoplace",
                {"s.gltf", "t.fin", "--node-records", "n.json"},
                {{"s.gltf", scene.dump()}, {"t.fin", fin}},
                0,
                "Placements of 't.fin': 4 kept, 0 moved, 1 added, 0 removed.\n",
                "",
                {{"s.gltf", scene.dump()}, {"t.fin", finOf(records)}, {"n.json", json}}});
}

// Pos and AI nodes come back through a node per point, every byte but the
// moved position's kept; their count is the file's.
struct NodeRow {
    const char* name;
    std::function<void(Json&)> edit;  // on the points' nodes
    int status;
    std::string out;
    std::vector<Point> pos, first, second;  // the files afterwards
};

const std::vector<Point> kPos{{1, 2, 3}, {-20000, 0.5f, 7}};
const std::vector<Point> kFirst{{4, 0, 4}, {1e6f, -1, 0}}, kSecond{{5, 0, 5}, {-1e6f, 2, 0}};

std::string panOf(const std::vector<Point>& points) {
    std::string out = nodeHeaderBytes(static_cast<std::uint16_t>(points.size()), "pan-header");
    for (std::size_t i = 0; i < points.size(); ++i)
        out += posNodeBytes(points[i], static_cast<int>(i));
    return out;
}

std::string fanOf(const std::vector<Point>& first, const std::vector<Point>& second) {
    std::string out = nodeHeaderBytes(static_cast<std::uint16_t>(first.size()), "fan-header");
    for (std::size_t i = 0; i < first.size(); ++i)
        out += aiNodeBytes(first[i], second[i], static_cast<int>(i) + 7);
    return out;
}

// The nodes of the points as a modeller gives them back: glTF's axes.
Json pointNode(const std::string& name, const Point& p) {
    return {{"name", name}, {"translation", {p.x, -p.y, -p.z}}};
}

const NodeRow kNodeRows[] = {
    {"UntouchedIsExact", [](Json&) {}, 0,
     "Placements of 't.fin': 4 kept, 0 moved, 0 added, 0 removed; pos nodes of 't.pan': 0 "
     "moved; AI nodes of 't.fan': 0 moved.\n",
     kPos, kFirst, kSecond},
    {"MovesComeBack",
     [](Json& s) {
         s["nodes"][4]["translation"][1] = -0.75;         // pos node 1 up to y = 0.75
         s["nodes"][9]["translation"][0] = -999999.9375;  // AI node 2's second point
     },
     0,
     "Placements of 't.fin': 4 kept, 0 moved, 0 added, 0 removed; pos nodes of 't.pan': 1 "
     "moved; AI nodes of 't.fan': 1 moved.\n",
     {{1, 0.75f, 3}, kPos[1]},
     kFirst,
     {kSecond[0], {-999999.9375f, 2, 0}}},
    {"APosNodeDeletedIsRefused",
     [](Json& s) { removeNode(s, 5); },
     1,
     "Error: The scene has 1 pos nodes for the 2 of 't.pan': pos nodes cannot be added or "
     "deleted, as the bytes beside their positions hold the game's links between them.\n",
     {},
     {},
     {}},
    {"AnAiNodeAddedIsRefused",
     [](Json& s) {
         addNode(s, pointNode("ai node #3 first", {0, 0, 0}));
         addNode(s, pointNode("ai node #3 second", {0, 0, 0}));
     },
     1,
     "Error: The scene has 3 AI nodes for the 2 of 't.fan': AI nodes cannot be added or "
     "deleted, as the bytes beside their positions hold the game's links between them.\n",
     {},
     {},
     {}},
};

void PrintTo(const NodeRow& row, std::ostream* os) { *os << row.name; }

class NodeTable : public ::testing::TestWithParam<NodeRow> {};

TEST_P(NodeTable, Runs) {
    const NodeRow& row = GetParam();
    const std::string fin = finOf(mixedRecords());
    Json scene = sceneOf(fin);
    for (std::size_t i = 0; i < kPos.size(); ++i)
        addNode(scene, pointNode("pos node #" + std::to_string(i + 1), kPos[i]));
    for (std::size_t i = 0; i < kFirst.size(); ++i) {
        addNode(scene, pointNode("ai node #" + std::to_string(i + 1) + " first", kFirst[i]));
        addNode(scene, pointNode("ai node #" + std::to_string(i + 1) + " second", kSecond[i]));
    }
    row.edit(scene);
    const std::string text = scene.dump();
    const Files before{{"s.gltf", text},
                       {"t.fin", fin},
                       {"t.pan", panOf(kPos)},
                       {"t.fan", fanOf(kFirst, kSecond)}};
    ProgramCase c{
        row.name, "zoplace",  {"s.gltf", "t.fin", "--pos-nodes", "t.pan", "--ai-nodes", "t.fan"},
        before,   row.status, row.out,
        "",       before};
    if (row.status == 0)
        c.after = {{"s.gltf", text},
                   {"t.fin", fin},
                   {"t.pan", panOf(row.pos)},
                   {"t.fan", fanOf(row.first, row.second)}};
    expectCase(c);
}

INSTANTIATE_TEST_SUITE_P(Place, NodeTable, ::testing::ValuesIn(kNodeRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
