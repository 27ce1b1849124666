#include "zo/placement_merge.h"

#include <cstdint>
#include <cstring>
#include <set>

#include "zo/file_access.h"
#include "zo/report.h"
#include "zo/text.h"

namespace zo {

namespace {

// A node name "<model> #<n>", perhaps with a modeller's ".001" behind it: the
// model, the number and whether that suffix was there.
struct ParsedName {
    std::string model;
    std::size_t number = 0;
    bool suffixed = false;
};

std::optional<ParsedName> parseNodeName(const std::string& name) {
    const std::size_t hash = name.rfind(" #");
    if (hash == std::string::npos) return std::nullopt;
    std::size_t at = hash + 2;
    std::size_t number = 0;
    const std::size_t digitsFrom = at;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && at - digitsFrom < 12)
        number = number * 10 + static_cast<std::size_t>(name[at++] - '0');
    if (at == digitsFrom || number == 0) return std::nullopt;
    ParsedName parsed{name.substr(0, hash), number, false};
    if (at == name.size()) return parsed;
    if (name[at] != '.' || at + 1 == name.size()) return std::nullopt;
    for (std::size_t i = at + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
    parsed.suffixed = true;
    return parsed;
}

// A mesh name without a modeller's ".001" behind it.
std::string withoutCopySuffix(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return name;
    for (std::size_t i = dot + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return name;
    return name.substr(0, dot);
}

// The model a node's mesh stands for: the mesh's name, but for the markers'
// shared mesh, the model the node is named for, or else the one its extras'
// record names; nothing for a marker node that says neither.
std::optional<std::string> meshModelOf(const SceneNode& node) {
    if (!node.mesh || withoutCopySuffix(*node.mesh) != kMarkerMeshName) return node.mesh;
    if (const auto parsed = parseNodeName(node.name)) return parsed->model;
    if (node.extrasPlacement) return sceneTextOf(placementModelName(*node.extrasPlacement));
    return std::nullopt;
}

bool isViewNode(const SceneNode& node) {
    return node.name == kPosNodesName || node.name == kAiNodesName;
}

bool printable(unsigned char byte) { return byte >= 0x20 && byte < 0x7F && byte != '%'; }

std::string modelTextOf(const PlacementRecord& record) {
    return sceneTextOf(placementModelName(record));
}

bool beyond(const SceneNode& node) {
    reportMessage("Error: node '%s' lies beyond what a placement holds.\n",
                  reportedName(node.name).c_str());
    return false;
}

void warnScaled(const SceneNode& node) {
    reportMessage(
        "Warning: node '%s' is scaled or sheared; its record holds its matrix as it is.\n",
        reportedName(node.name).c_str());
}

constexpr std::size_t kNone = SIZE_MAX;

// Which node stands for which record of the base, both ways.
struct Matching {
    std::vector<std::size_t> nodeOfRecord, recordOfNode;
};

Matching matchNodes(const std::vector<SceneNode>& nodes, const PlacementRecord* base,
                    std::size_t baseCount) {
    Matching m{std::vector<std::size_t>(baseCount, kNone),
               std::vector<std::size_t>(nodes.size(), kNone)};
    // By name first, over the whole scene, so that a duplicate that carries
    // its original's extras never takes the original's record.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto parsed = parseNodeName(nodes[i].name);
        if (!parsed || parsed->suffixed || parsed->number > baseCount) continue;
        const std::size_t r = parsed->number - 1;
        if (m.nodeOfRecord[r] != kNone ||
            placementNodeName(base[r], parsed->number) != nodes[i].name)
            continue;
        m.nodeOfRecord[r] = i;
        m.recordOfNode[i] = r;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (m.recordOfNode[i] != kNone || !nodes[i].extrasRecord || isViewNode(nodes[i])) continue;
        const std::size_t number = *nodes[i].extrasRecord;
        if (number == 0 || number > baseCount || m.nodeOfRecord[number - 1] != kNone) continue;
        m.nodeOfRecord[number - 1] = i;
        m.recordOfNode[i] = number - 1;
    }
    return m;
}

// The scene's models: the meshes the matched nodes use, those named as a
// record's model, and those of nodes named for a placement of them.
std::set<std::string> sceneModels(const std::vector<SceneNode>& nodes, const Matching& matching,
                                  const PlacementRecord* base, std::size_t baseCount) {
    std::set<std::string> models;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (const auto model = meshModelOf(nodes[i]); matching.recordOfNode[i] != kNone && model)
            models.insert(*model);
    for (std::size_t r = 0; r < baseCount; ++r) models.insert(modelTextOf(base[r]));
    for (const SceneNode& node : nodes) {
        const auto parsed = parseNodeName(node.name);
        const auto model = meshModelOf(node);
        if (parsed && model && withoutCopySuffix(*model) == parsed->model)
            models.insert(parsed->model);
    }
    return models;
}

// Record `record` of the base as its node `node` leaves it: kept where the
// node stands as the scene holds the record, else moved or turned.
bool bringBack(const SceneNode& node, PlacementRecord& record, PlacementTotals& totals) {
    if (!isFinite(node.world)) return beyond(node);
    if (placementIsFinite(record)) {
        const Mat4 written = composed(sceneTransformOf(record));
        const bool samePlace = sameTranslation(node.world, written);
        const bool sameTurn = sameRotationPart(node.world, written);
        if (!samePlace) setPlacementPosition(node.world, record);
        if (!sameTurn) {
            setPlacementRotation(node.world, record);
            if (!isRotation(node.world)) warnScaled(node);
        }
        ++(samePlace && sameTurn ? totals.kept : totals.moved);
    } else {
        // The scene never holds such a record; whatever the node says is new.
        setPlacementPosition(node.world, record);
        setPlacementRotation(node.world, record);
        ++totals.moved;
    }
    return placementIsFinite(record) || beyond(node);
}

enum class Outcome { Added, LeftOut, Refused };

// A node that stands for no record of the base, as a new placement of
// `model`: its name bytes from the base record it copies, or its extras, or
// the model's name; left out (warned) for a model name longer than a record
// holds.
Outcome newPlacement(const SceneNode& node, const std::string& model, const PlacementRecord* base,
                     std::size_t baseCount, PlacementRecord& record) {
    const auto refuse = [&node] {
        beyond(node);
        return Outcome::Refused;
    };
    record = {};
    if (!isFinite(node.world)) return refuse();
    // Without a base, a node that carries its record in its extras and
    // stands where the scene writer put it gives that record back as it was.
    if (baseCount == 0 && node.extrasPlacement && modelTextOf(*node.extrasPlacement) == model &&
        placementIsFinite(*node.extrasPlacement)) {
        record = *node.extrasPlacement;
        const Mat4 written = composed(sceneTransformOf(record));
        if (!sameTranslation(node.world, written)) setPlacementPosition(node.world, record);
        if (!sameRotationPart(node.world, written)) setPlacementRotation(node.world, record);
        return placementIsFinite(record) ? Outcome::Added : refuse();
    }
    // A copy of a placement keeps its original's name bytes.
    const auto parsed = parseNodeName(node.name);
    if (parsed && parsed->number <= baseCount && modelTextOf(base[parsed->number - 1]) == model) {
        std::memcpy(record.name, base[parsed->number - 1].name, sizeof record.name);
    } else if (node.extrasPlacement && modelTextOf(*node.extrasPlacement) == model) {
        std::memcpy(record.name, node.extrasPlacement->name, sizeof record.name);
    } else {
        const std::string bytes = percentDecoded(model);
        if (bytes.size() > sizeof record.name) {
            reportMessage(
                "Warning: node '%s' places the model '%s', whose name is longer than a "
                "placement holds; it is left out.\n",
                reportedName(node.name).c_str(), reportedName(model).c_str());
            return Outcome::LeftOut;
        }
        std::memcpy(record.name, bytes.data(), bytes.size());
    }
    setPlacementPosition(node.world, record);
    setPlacementRotation(node.world, record);
    if (!placementIsFinite(record)) return refuse();
    if (!isRotation(node.world)) warnScaled(node);
    return Outcome::Added;
}

}  // namespace

std::string sceneTextOf(std::string_view name) { return percentEncoded(name, printable); }

std::string placementNodeName(const PlacementRecord& record, std::size_t number) {
    return modelTextOf(record) + " #" + std::to_string(number);
}

std::string placementHex(const PlacementRecord& record) { return hexOf(&record, sizeof record); }

bool placementFromHex(std::string_view hex, PlacementRecord& record) {
    return bytesFromHex(hex, &record, sizeof record);
}

bool mergePlacements(const std::vector<SceneNode>& nodes, const PlacementRecord* base,
                     std::size_t baseCount, std::vector<PlacementRecord>& records,
                     PlacementTotals& totals) {
    totals = {};
    records.clear();
    const Matching matching = matchNodes(nodes, base, baseCount);
    const std::set<std::string> models = sceneModels(nodes, matching, base, baseCount);

    records.reserve(baseCount);
    for (std::size_t r = 0; r < baseCount; ++r) {
        if (matching.nodeOfRecord[r] == kNone) {
            ++totals.removed;
            continue;
        }
        PlacementRecord record = base[r];
        if (!bringBack(nodes[matching.nodeOfRecord[r]], record, totals)) return false;
        records.push_back(record);
    }

    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const SceneNode& node = nodes[i];
        if (matching.recordOfNode[i] != kNone || isViewNode(node) || !node.mesh) continue;
        const auto meshModel = meshModelOf(node);
        std::string model = meshModel.value_or(*node.mesh);
        if (!models.count(model)) model = withoutCopySuffix(model);
        if (!models.count(model)) {
            reportMessage("Warning: node '%s' places no model of the track; it is left out.\n",
                          reportedName(node.name).c_str());
            continue;
        }
        PlacementRecord record;
        const Outcome outcome = newPlacement(node, model, base, baseCount, record);
        if (outcome == Outcome::Refused) return false;
        if (outcome == Outcome::LeftOut) continue;
        records.push_back(record);
        ++totals.added;
    }
    return true;
}

}  // namespace zo
