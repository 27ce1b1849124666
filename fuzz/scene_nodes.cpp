// Any bytes as a scene for zoplace, the first byte choosing the container
// (odd: .glb, even: .gltf): the reader refuses them or gives nodes whose
// transforms are finite; those nodes merged into a placement file, with no
// base and with the records their extras carry as the base, give finite
// records, as many as the totals count, and the same records, totals and
// names when the reader holds the nodes that stand where their base records
// put them or moved from there, and a base every node of which
// stands where zoscene put it comes back whole; the nodes merged into three
// pos nodes and three AI nodes are refused or keep every byte but the
// positions.
#include <cmath>
#include <cstring>

#include "fuzz_support.h"
#include "zo/gltf_scene.h"

using namespace zo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const GltfForm form = (data[0] & 1) != 0 ? GltfForm::Binary : GltfForm::Text;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string path =
        fuzzsupport::scratchPath(form == GltfForm::Binary ? "scene.glb" : "scene.gltf");

    std::vector<SceneNode> nodes;
    if (!decodeSceneNodes(bytes, path, form, nodes)) return 0;
    for (const SceneNode& node : nodes)
        for (const double v : node.world) FUZZ_CHECK(std::isfinite(v));

    std::vector<PlacementRecord> base;
    for (const SceneNode& node : nodes)
        if (node.extrasPlacement && placementIsFinite(*node.extrasPlacement))
            base.push_back(*node.extrasPlacement);
    for (const bool withBase : {false, true}) {
        std::vector<PlacementRecord> records;
        PlacementTotals totals;
        const bool merged = mergePlacements(nodes, withBase ? base.data() : nullptr,
                                            withBase ? base.size() : 0, records, totals);
        // Read again with that base at hand, holding the nodes that stand
        // where their records put them: the same merge, record for record.
        SceneNodeList held;
        FUZZ_CHECK(decodeScenePlacements(bytes, path, form, withBase ? base.data() : nullptr,
                                         withBase ? base.size() : 0, held));
        FUZZ_CHECK(held.size() == nodes.size());
        std::vector<PlacementRecord> heldRecords;
        PlacementTotals heldTotals;
        FUZZ_CHECK(mergePlacements(held, withBase ? base.data() : nullptr,
                                   withBase ? base.size() : 0, heldRecords, heldTotals) == merged);
        if (!merged) continue;
        FUZZ_CHECK(heldRecords.size() == records.size());
        if (!records.empty())
            FUZZ_CHECK(std::memcmp(heldRecords.data(), records.data(),
                                   records.size() * sizeof(PlacementRecord)) == 0);
        FUZZ_CHECK(heldTotals.kept == totals.kept && heldTotals.moved == totals.moved &&
                   heldTotals.added == totals.added && heldTotals.removed == totals.removed &&
                   heldTotals.sourceNode == totals.sourceNode);
        for (std::size_t r = 0; r < records.size(); ++r)
            if (totals.sourceNode[r] != kNoNode)
                FUZZ_CHECK(held.nameOf(totals.sourceNode[r], records[r]) ==
                           nodes[totals.sourceNode[r]].name);
        FUZZ_CHECK(records.size() == totals.kept + totals.moved + totals.added);
        FUZZ_CHECK(totals.kept + totals.moved + totals.removed == (withBase ? base.size() : 0));
        for (const PlacementRecord& record : records) FUZZ_CHECK(placementIsFinite(record));
    }

    // Three pos nodes and three AI nodes of recognisable bytes: a merge
    // that is not refused changes no byte but the positions'.
    {
        PosNodeFile pos;
        AiNodeFile ai;
        pos.nodeCount = ai.nodeCount = 3;
        pos.nodes = makeFileArray<PosNode>(3);
        ai.nodes = makeFileArray<AiNode>(3);
        std::memset(pos.nodes.get(), 0x5A, 3 * sizeof(PosNode));
        std::memset(ai.nodes.get(), 0x5A, 3 * sizeof(AiNode));
        std::size_t moved = 0;
        if (mergePosNodes(nodes, "t.pan", pos, moved)) {
            FUZZ_CHECK(moved <= 3);
            for (std::size_t i = 0; i < 3; ++i)
                for (const unsigned char b : pos.nodes[i].rest) FUZZ_CHECK(b == 0x5A);
        }
        if (mergeAiNodes(nodes, "t.fan", ai, moved)) {
            FUZZ_CHECK(moved <= 3);
            for (std::size_t i = 0; i < 3; ++i) {
                for (const unsigned char b : ai.nodes[i].lead) FUZZ_CHECK(b == 0x5A);
                for (const unsigned char b : ai.nodes[i].between) FUZZ_CHECK(b == 0x5A);
            }
        }
    }

    // The scene zoscene writes for those records, read back, keeps them all.
    if (base.empty()) return 0;
    std::vector<SceneNode> placed;
    for (std::size_t i = 0; i < base.size(); ++i) {
        SceneNode& node = placed.emplace_back();
        node.name = placementNodeName(base[i], i + 1);
        node.mesh = sceneTextOf(placementModelName(base[i]));
        node.world = composed(sceneTransformOf(base[i]));
    }
    std::vector<PlacementRecord> records;
    PlacementTotals totals;
    FUZZ_CHECK(mergePlacements(placed, base.data(), base.size(), records, totals));
    FUZZ_CHECK(totals.kept == base.size() && records.size() == base.size());
    FUZZ_CHECK(std::memcmp(records.data(), base.data(), base.size() * sizeof(PlacementRecord)) ==
               0);
    return 0;
}
