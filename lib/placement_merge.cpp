#include "zo/placement_merge.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zo/ascii.h"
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

constexpr std::size_t kNone = kNoNode;

std::string lowerCased(std::string text) {
    for (char& c : text) c = asciiLower(c);
    return text;
}

bool sameModel(const std::string& a, const std::string& b) { return equalIgnoringCase(a, b); }

// The model a node places, as scene text: what its extras name, else its
// mesh's (without a modeller's ".001" where the mesh itself is no model).
std::optional<std::string> modelOfNode(const SceneNode& node) {
    if (node.extrasModel) return node.extrasModel;
    if (node.extrasPlacement) return modelTextOf(*node.extrasPlacement);
    return meshModelOf(node);
}

bool placesModel(const SceneNode& node, const PlacementRecord& record) {
    const auto model = modelOfNode(node);
    if (!model) return false;
    const std::string wanted = modelTextOf(record);
    if (sameModel(*model, wanted)) return true;
    return !node.extrasModel && !node.extrasPlacement &&
           sameModel(withoutCopySuffix(*model), wanted);
}

// The merge's view of a plain list of nodes: each one whole.
struct WholeNodes {
    const std::vector<SceneNode>& nodes;
    std::size_t size() const { return nodes.size(); }
    std::uint32_t heldRecord(std::size_t) const { return SceneNodeList::kWhole; }
    const std::string* heldMesh(std::size_t) const { return nullptr; }
    const SceneNode& whole(std::size_t node) const { return nodes[node]; }
    bool moved(std::size_t) const { return false; }
    const SceneNode& movedNode(std::size_t node, const PlacementRecord&) const {
        return nodes[node];
    }
};

// Which node stands for which record of the base, both ways (32 bits each: a
// placement file counts its records so).
struct Matching {
    static constexpr std::uint32_t kUnpaired = UINT32_MAX;
    std::vector<std::uint32_t> nodeOfRecord, recordOfNode;
    void pair(std::size_t node, std::size_t record) {
        nodeOfRecord[record] = static_cast<std::uint32_t>(node);
        recordOfNode[node] = static_cast<std::uint32_t>(record);
    }
    std::size_t nodeOf(std::size_t record) const {
        return nodeOfRecord[record] == kUnpaired ? kNone : nodeOfRecord[record];
    }
    bool paired(std::size_t node) const { return recordOfNode[node] != kUnpaired; }
};

// The records of the base by their 72 bytes: for a record's bytes, the
// first record that holds them, then each next one, in the base's order. An
// open table of the records' numbers keyed by their bytes' hash (a few bytes
// a record, and no copy of the bytes), so that the first pass of the
// matching is no product of nodes and records.
class RecordsByBytes {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    RecordsByBytes(const PlacementRecord* base, std::size_t count)
        : base_(base), next_(count, kNone) {
        std::size_t size = 16;
        while (size < 2 * count) size *= 2;
        slots_.assign(size, kNone);
        mask_ = size - 1;
        // From the last record to the first, each in front of the ones of
        // its bytes found already.
        for (std::size_t r = count; r-- > 0;) {
            std::uint32_t& slot = slots_[slotOf(base[r])];
            next_[r] = slot;
            slot = static_cast<std::uint32_t>(r);
        }
    }
    std::uint32_t first(const PlacementRecord& bytes) const { return slots_[slotOf(bytes)]; }
    std::uint32_t after(std::uint32_t record) const { return next_[record]; }

private:
    static std::uint64_t hashOf(const PlacementRecord& record) {
        static_assert(sizeof record % 8 == 0);
        std::uint64_t h = 0x9E3779B97F4A7C15u;
        for (std::size_t at = 0; at < sizeof record; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, reinterpret_cast<const char*>(&record) + at, 8);
            h = (h ^ word) * 0xFF51AFD7ED558CCDu;
            h ^= h >> 32;
        }
        return h;
    }
    // The slot of the bytes: the one that holds a record of them, else the
    // empty one where they would go.
    std::size_t slotOf(const PlacementRecord& bytes) const {
        for (std::size_t at = hashOf(bytes) & mask_;; at = (at + 1) & mask_) {
            const std::uint32_t slot = slots_[at];
            if (slot == kNone || std::memcmp(&base_[slot], &bytes, sizeof bytes) == 0) return at;
        }
    }

    const PlacementRecord* base_;
    std::vector<std::uint32_t> slots_, next_;
    std::size_t mask_ = 0;
};

template <class Nodes>
Matching matchNodes(const Nodes& nodes, const PlacementRecord* base, std::size_t baseCount) {
    Matching m{std::vector<std::uint32_t>(baseCount, Matching::kUnpaired),
               std::vector<std::uint32_t>(nodes.size(), Matching::kUnpaired)};
    // The number a node's name gives (unsuffixed) and its extras' number: a
    // held node's are both its record's.
    const auto namedNumber = [&](std::size_t i) -> std::size_t {
        if (nodes.heldRecord(i) != SceneNodeList::kWhole)
            return nodes.heldRecord(i) + std::size_t{1};
        const auto parsed = parseNodeName(nodes.whole(i).name);
        return parsed && !parsed->suffixed ? parsed->number : 0;
    };
    const auto extrasNumber = [&](std::size_t i) -> std::size_t {
        if (nodes.heldRecord(i) != SceneNodeList::kWhole)
            return nodes.heldRecord(i) + std::size_t{1};
        return nodes.whole(i).extrasRecord.value_or(0);
    };
    // The table of the records' bytes, made when a node first needs it: a
    // scene whose nodes all stand where their records put them needs none.
    std::optional<RecordsByBytes> recordsOfBytes;
    const auto table = [&]() -> const RecordsByBytes& {
        if (!recordsOfBytes) recordsOfBytes.emplace(base, baseCount);
        return *recordsOfBytes;
    };
    // Each whole node's first record of its extras' bytes, looked up once;
    // the array made only when some node has such a record (4 bytes a node
    // that a scene of held nodes alone does without).
    std::vector<std::uint32_t> withBytesOf;
    const auto withBytes = [&](std::size_t i) {
        return withBytesOf.empty() ? RecordsByBytes::kNone : withBytesOf[i];
    };
    const auto setWithBytes = [&](std::size_t i, std::uint32_t record) {
        if (record == RecordsByBytes::kNone && withBytesOf.empty()) return;
        if (withBytesOf.empty()) withBytesOf.assign(nodes.size(), RecordsByBytes::kNone);
        withBytesOf[i] = record;
    };
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes.heldRecord(i) == SceneNodeList::kWhole && nodes.whole(i).extrasPlacement &&
            !isViewNode(nodes.whole(i)))
            setWithBytes(i, table().first(*nodes.whole(i).extrasPlacement));
    // By the record's own bytes: first where the name or the number agrees
    // too (an original before its duplicate, which carries the same extras),
    // then any record of those bytes still free. A held node agrees with its
    // own record alone, whose bytes are its: it takes that record where it
    // is free, and looks for the others of its bytes only after.
    for (const bool agreeing : {true, false}) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (m.paired(i)) continue;
            if (const std::uint32_t held = nodes.heldRecord(i); held != SceneNodeList::kWhole) {
                if (agreeing && m.nodeOfRecord[held] == Matching::kUnpaired) {
                    m.pair(i, held);
                    continue;
                }
                if (agreeing) continue;
                setWithBytes(i, table().first(base[held]));
            }
            for (std::uint32_t r = withBytes(i); r != RecordsByBytes::kNone;
                 r = recordsOfBytes->after(r)) {
                if (m.nodeOfRecord[r] != Matching::kUnpaired) continue;
                if (agreeing && extrasNumber(i) != r + std::size_t{1} &&
                    namedNumber(i) != r + std::size_t{1})
                    continue;
                m.pair(i, r);
                break;
            }
        }
    }
    // A node whose bytes no record has: by its name, then by its number,
    // where that record places its model. (A held node's bytes are its
    // record's.)
    for (const bool byName : {true, false}) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (m.paired(i) || nodes.heldRecord(i) != SceneNodeList::kWhole ||
                withBytes(i) != RecordsByBytes::kNone)
                continue;
            const SceneNode& node = nodes.whole(i);
            if (isViewNode(node)) continue;
            const std::size_t number = byName ? namedNumber(i) : node.extrasRecord.value_or(0);
            if (number == 0 || number > baseCount ||
                m.nodeOfRecord[number - 1] != Matching::kUnpaired)
                continue;
            if (!placesModel(node, base[number - 1])) continue;
            m.pair(i, number - 1);
        }
    }
    return m;
}

// The scene's models: those of the records and the meshes the matched nodes
// use, in lower case.
template <class Nodes>
std::set<std::string> sceneModels(const Nodes& nodes, const Matching& matching,
                                  const PlacementRecord* base, std::size_t baseCount) {
    std::set<std::string> models;
    // A held node's mesh, once a mesh: its model is its name's (a mesh that
    // is a model) or its record's (the markers' mesh), which the records give.
    std::vector<const std::string*> heldMeshesSeen;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!matching.paired(i)) continue;
        if (nodes.heldRecord(i) != SceneNodeList::kWhole) {
            const std::string* mesh = nodes.heldMesh(i);
            if (!mesh || withoutCopySuffix(*mesh) == kMarkerMeshName) continue;
            if (std::find(heldMeshesSeen.begin(), heldMeshesSeen.end(), mesh) !=
                heldMeshesSeen.end())
                continue;
            heldMeshesSeen.push_back(mesh);
            models.insert(lowerCased(*mesh));
        } else if (const auto model = meshModelOf(nodes.whole(i))) {
            models.insert(lowerCased(*model));
        }
    }
    // Each record's name bytes once.
    std::unordered_set<std::string_view> names;
    for (std::size_t r = 0; r < baseCount; ++r)
        if (names.insert(std::string_view(base[r].name, sizeof base[r].name)).second)
            models.insert(lowerCased(modelTextOf(base[r])));
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // A held node's name gives its record's model, among them already.
        if (nodes.heldRecord(i) != SceneNodeList::kWhole) continue;
        const SceneNode& node = nodes.whole(i);
        const auto parsed = parseNodeName(node.name);
        const auto model = meshModelOf(node);
        if (parsed && model && sameModel(withoutCopySuffix(*model), parsed->model))
            models.insert(lowerCased(parsed->model));
    }
    return models;
}

// True when the node's rotation part is, provably, within the merge's
// tolerance of the one the scene holds for the record, found without the
// nearest rotation that the scene's transform takes: for a record whose
// matrix M is a proper rotation up to e (the size of M^T M - I), that
// transform's 3 x 3 part lies within 4e of M (the nearest rotation within
// sqrt(3) e, the scale along its axes within 2e of 1), and the node's within
// the rest of the tolerance of M. False says nothing: the whole comparison
// decides then.
bool surelySame(const Mat4& world, const PlacementRecord& record) {
    const Mat4 m = placementMatrix(record);
    double gram = 0;
    // Column after column: M^T M's entries are the columns' dot products.
    for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t b = 0; b < 3; ++b) {
            double dot = 0;
            for (std::size_t k = 0; k < 3; ++k) dot += m[a * 4 + k] * m[b * 4 + k];
            const double off = dot - (a == b ? 1 : 0);
            gram += off * off;
        }
    const double e = std::sqrt(gram);
    double apart = 0;
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t r = 0; r < 3; ++r)
            apart = std::max(apart, std::fabs(world[c * 4 + r] - m[c * 4 + r]));
    const double det = m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
                       m[8] * (m[1] * m[6] - m[5] * m[2]);
    // The comparison's bound is 1e-5 times at least 1; what the rounding of
    // these sums and of the nearest rotation's own steps may add is far
    // below the margin kept.
    return det > 0 && apart + 8 * e + 1e-9 <= 1e-5;
}

// The record's position and rotation where the node has moved or turned it;
// a component of the position that single precision still holds as it was
// stays, bytes and all (a -0 too). True when anything changed.
bool moveTo(const SceneNode& node, PlacementRecord& record) {
    PlacementRecord placed = record;
    setPlacementPosition(node.world, placed);
    bool changed = false;
    float* const was[3] = {&record.position.x, &record.position.y, &record.position.z};
    const float now[3] = {placed.position.x, placed.position.y, placed.position.z};
    for (int c = 0; c < 3; ++c) {
        if (*was[c] == now[c]) continue;
        *was[c] = now[c];
        changed = true;
    }
    if (!surelySame(node.world, record) &&
        !sameRotationPart(node.world, composed(sceneTransformOf(record)))) {
        setPlacementRotation(node.world, record);
        if (!isRotation(node.world)) warnScaled(node);
        changed = true;
    }
    return changed;
}

// Record `record` of the base as its node `node` leaves it: kept where the
// node stands as the scene holds the record, else moved or turned.
bool bringBack(const SceneNode& node, PlacementRecord& record, PlacementTotals& totals) {
    if (!isFinite(node.world)) return beyond(node);
    if (placementIsFinite(record)) {
        ++(moveTo(node, record) ? totals.moved : totals.kept);
    } else {
        // The scene never holds such a record; whatever the node says is new.
        setPlacementPosition(node.world, record);
        setPlacementRotation(node.world, record);
        ++totals.moved;
    }
    return placementIsFinite(record) || beyond(node);
}

enum class Outcome { Added, LeftOut, Refused };

// A node that stands for no record of the base, as a new placement: of the
// model its extras name, as a copy of the record its extras carry, or of the
// scene's model its mesh is.
Outcome newPlacement(const SceneNode& node, const std::set<std::string>& models,
                     const PlacementRecord* base, std::size_t baseCount, PlacementRecord& record) {
    const auto refuse = [&node] {
        beyond(node);
        return Outcome::Refused;
    };
    record = {};
    if (!isFinite(node.world)) return refuse();
    if (node.extrasModel) {
        const std::string bytes = percentDecoded(*node.extrasModel);
        if (bytes.empty() || bytes.size() > sizeof record.name) {
            reportMessage(
                "Error: node '%s' places the model '%s', whose name is longer than the %zu "
                "bytes of a placement's name.\n",
                reportedName(node.name).c_str(), reportedName(*node.extrasModel).c_str(),
                sizeof record.name);
            return Outcome::Refused;
        }
        std::memcpy(record.name, bytes.data(), bytes.size());
    } else if (node.extrasPlacement && placementIsFinite(*node.extrasPlacement)) {
        // A copy of a placement, or without a base the record itself: its
        // bytes, moved only where the node stands elsewhere.
        record = *node.extrasPlacement;
        moveTo(node, record);
        return placementIsFinite(record) ? Outcome::Added : refuse();
    } else if (node.extrasPlacement) {
        std::memcpy(record.name, node.extrasPlacement->name, sizeof record.name);
    } else {
        if (!node.mesh) return Outcome::LeftOut;
        std::string model = meshModelOf(node).value_or(*node.mesh);
        if (!models.count(lowerCased(model))) model = withoutCopySuffix(model);
        if (!models.count(lowerCased(model))) {
            reportMessage("Warning: node '%s' places no model of the track; it is left out.\n",
                          reportedName(node.name).c_str());
            return Outcome::LeftOut;
        }
        // A copy named for its original keeps the original's name bytes; else
        // the first record of the model gives them.
        const auto parsed = parseNodeName(node.name);
        const PlacementRecord* spelling = nullptr;
        if (parsed && parsed->number <= baseCount &&
            sameModel(modelTextOf(base[parsed->number - 1]), model))
            spelling = &base[parsed->number - 1];
        for (std::size_t r = 0; r < baseCount && !spelling; ++r)
            if (sameModel(modelTextOf(base[r]), model)) spelling = &base[r];
        if (spelling) {
            std::memcpy(record.name, spelling->name, sizeof record.name);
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

bool isPlacementNodeName(std::string_view name, const PlacementRecord& record, std::size_t number) {
    // " #<number>" behind the model's scene text.
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
    const std::size_t count = static_cast<std::size_t>(end - digits);
    if (error != std::errc() || name.size() < count + 2 ||
        name.compare(name.size() - count, count, digits, count) != 0 ||
        name.compare(name.size() - count - 2, 2, " #") != 0)
        return false;
    const std::string_view model = name.substr(0, name.size() - count - 2);
    // A name of printable characters but '%' is its own scene text.
    const void* zero = std::memchr(record.name, 0, sizeof record.name);
    const std::string_view bytes(
        record.name, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - record.name)
                          : sizeof record.name);
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return printable(static_cast<unsigned char>(c)); }))
        return model == bytes;
    return model == modelTextOf(record);
}

bool surelyKeepsRotation(const Mat4& world, const PlacementRecord& record) {
    return surelySame(world, record);
}

std::string placementHex(const PlacementRecord& record) { return hexOf(&record, sizeof record); }

namespace {

// Eight hex digits (either case) at once, the first in the lowest byte, into
// their four bytes; false for a character that is no hex digit. Every byte
// below 0x80 plus (0x80 - low) carries into its own top bit alone when it is
// at least `low`.
bool fourBytesOfHex(std::uint64_t word, unsigned char* out) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kTops = 0x8080808080808080u;
    if ((word & kTops) != 0) return false;
    const auto within = [word](std::uint64_t low, std::uint64_t high) {
        return (word + (0x80 - low) * kOnes) & ~(word + (0x7F - high) * kOnes) & kTops;
    };
    const std::uint64_t letters = within('a', 'f') | within('A', 'F');
    if ((within('0', '9') | letters) != kTops) return false;
    // A digit's value is its low four bits, a letter's those and 9.
    const std::uint64_t values = (word & 0x0F * kOnes) + (letters >> 7) * 9;
    constexpr std::uint64_t kLow = 0x000F000F000F000Fu;
    const std::uint64_t pairs = ((values & kLow) << 4) | ((values >> 8) & kLow);
    for (int k = 0; k < 4; ++k) out[k] = static_cast<unsigned char>(pairs >> (16 * k));
    return true;
}

}  // namespace

bool placementFromHex(std::string_view hex, PlacementRecord& record) {
    // A scene holds one such text for every placement: eight digits at a
    // time, into a copy that goes into the record only when all are digits.
    static_assert(sizeof record % 4 == 0 && std::endian::native == std::endian::little);
    if (hex.size() != 2 * sizeof record) return false;
    unsigned char bytes[sizeof record];
    for (std::size_t at = 0; at < sizeof record; at += 4) {
        std::uint64_t word;
        std::memcpy(&word, hex.data() + 2 * at, 8);
        if (!fourBytesOfHex(word, bytes + at)) return false;
    }
    std::memcpy(&record, bytes, sizeof record);
    return true;
}

namespace {

// The merge written into the base's own records: each record that stays is
// written where it is (a matched record keeps its name bytes, so the new
// placements still find their models' spellings there), the new ones into
// `added`, and the removed records' places closed up at the end.
template <class Nodes>
bool mergeInto(const Nodes& nodes, PlacementRecord* base, std::size_t baseCount, std::size_t& count,
               std::vector<PlacementRecord>& added, PlacementTotals& totals, bool keepOthers,
               bool withSources) {
    totals = {};
    count = 0;
    added.clear();
    const Matching matching = matchNodes(nodes, base, baseCount);
    const std::set<std::string> models = sceneModels(nodes, matching, base, baseCount);
    // A held node that does not take its own record reads that record's bytes
    // after it may have been moved: those records (a copy's, a few) as they
    // were, by number.
    std::vector<std::pair<std::uint32_t, PlacementRecord>> originals;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (const std::uint32_t held = nodes.heldRecord(i);
            held != SceneNodeList::kWhole && matching.recordOfNode[i] != held)
            originals.emplace_back(held, base[held]);
    const auto byNumber = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::sort(originals.begin(), originals.end(), byNumber);
    const auto originalOf = [&](std::uint32_t record) -> const PlacementRecord& {
        const auto at =
            std::lower_bound(originals.begin(), originals.end(),
                             std::pair<std::uint32_t, PlacementRecord>{record, {}}, byNumber);
        return at != originals.end() && at->first == record ? at->second : base[record];
    };

    // Each record's node, 8 bytes a record, only where the caller lists them.
    const auto source = [&](std::size_t node) {
        if (withSources) totals.sourceNode.push_back(node);
    };
    if (withSources) totals.sourceNode.reserve(baseCount);
    for (std::size_t r = 0; r < baseCount; ++r) {
        const std::size_t n = matching.nodeOf(r);
        if (n == kNone && keepOthers) {
            source(kNoNode);
            ++totals.kept;
            continue;
        }
        if (n == kNone) {
            ++totals.removed;
            totals.removedNames.push_back(placementNodeName(base[r], r + 1));
            continue;
        }
        PlacementRecord record = base[r];
        // A held node stands where its record's bytes, which are these, put
        // it: the record stays.
        if (nodes.moved(n)) {
            if (!bringBack(nodes.movedNode(n, originalOf(nodes.heldRecord(n))), record, totals))
                return false;
        } else if (nodes.heldRecord(n) != SceneNodeList::kWhole) {
            ++totals.kept;
        } else if (!bringBack(nodes.whole(n), record, totals)) {
            return false;
        }
        base[r] = record;
        source(n);
    }

    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (matching.paired(i)) continue;
        PlacementRecord record;
        const std::uint32_t held = nodes.heldRecord(i);
        if (held != SceneNodeList::kWhole && !nodes.moved(i)) {
            // A copy of its record, standing where that record does.
            record = originalOf(held);
        } else {
            std::optional<SceneNode> madeWhole;
            const SceneNode& node = nodes.moved(i)
                                        ? madeWhole.emplace(nodes.movedNode(i, originalOf(held)))
                                        : nodes.whole(i);
            if (isViewNode(node)) continue;
            if (!node.mesh && !node.extrasModel && !node.extrasPlacement) continue;
            const Outcome outcome = newPlacement(node, models, base, baseCount, record);
            if (outcome == Outcome::Refused) return false;
            if (outcome == Outcome::LeftOut) continue;
        }
        added.push_back(record);
        source(i);
        ++totals.added;
    }

    // The removed records' places closed up.
    for (std::size_t r = 0; r < baseCount; ++r)
        if (keepOthers || matching.nodeOf(r) != kNone) base[count++] = base[r];
    return true;
}

// The merge into a copy of the base, followed by the new records.
template <class Nodes>
bool mergeNodes(const Nodes& nodes, const PlacementRecord* base, std::size_t baseCount,
                std::vector<PlacementRecord>& records, PlacementTotals& totals, bool keepOthers,
                bool withSources) {
    records.assign(base, base + baseCount);
    std::vector<PlacementRecord> added;
    std::size_t count = 0;
    const bool merged =
        mergeInto(nodes, records.data(), baseCount, count, added, totals, keepOthers, withSources);
    records.resize(count);
    records.insert(records.end(), added.begin(), added.end());
    if (!merged) records.clear();
    return merged;
}

}  // namespace

bool mergePlacements(const std::vector<SceneNode>& nodes, const PlacementRecord* base,
                     std::size_t baseCount, std::vector<PlacementRecord>& records,
                     PlacementTotals& totals, bool keepOthers, bool withSources) {
    return mergeNodes(WholeNodes{nodes}, base, baseCount, records, totals, keepOthers, withSources);
}

bool mergePlacements(const SceneNodeList& nodes, const PlacementRecord* base, std::size_t baseCount,
                     std::vector<PlacementRecord>& records, PlacementTotals& totals,
                     bool keepOthers, bool withSources) {
    return mergeNodes(nodes, base, baseCount, records, totals, keepOthers, withSources);
}

bool mergePlacementsInPlace(const SceneNodeList& nodes, PlacementRecord* base,
                            std::size_t baseCount, std::size_t& count,
                            std::vector<PlacementRecord>& added, PlacementTotals& totals,
                            bool keepOthers, bool withSources) {
    return mergeInto(nodes, base, baseCount, count, added, totals, keepOthers, withSources);
}

void layOutMergedTrack(PlacementFile& base, std::size_t count, std::vector<PlacementRecord>& added,
                       PlacementFile& track) {
    track.count = static_cast<std::uint32_t>(count + added.size());
    if (added.empty()) {
        track.records = std::move(base.records);
    } else {
        track.records = makeFileArray<PlacementRecord>(count + added.size());
        if (count)
            std::memcpy(track.records.get(), base.records.get(), count * sizeof(PlacementRecord));
        std::memcpy(track.records.get() + count, added.data(),
                    added.size() * sizeof(PlacementRecord));
        base.records.reset();
        added = {};
    }
    base.count = 0;
}

std::string SceneNodeList::nameOf(std::size_t node, const PlacementRecord& record) const {
    if (heldRecord_[node] == kWhole) return whole(node).name;
    return placementNodeName(record, heldRecord_[node] + std::size_t{1});
}

Mat4 SceneNodeList::movedLocal(const Moved& moved) {
    const double translation[3] = {moved.translation[0], moved.translation[1],
                                   moved.translation[2]};
    return nodeTransform(nullptr, translation, moved.rotation, nullptr);
}

SceneNode SceneNodeList::movedNode(std::size_t node, const PlacementRecord& bytes) const {
    const std::uint32_t record = heldRecord_[node];
    SceneNode out;
    out.name = placementNodeName(bytes, record + std::size_t{1});
    if (const std::string* mesh = heldMesh(node)) out.mesh = *mesh;
    out.world = movedTransform(moved_[wholeAt_[node]]);
    out.extrasRecord = record + std::size_t{1};
    out.extrasPlacement = bytes;
    return out;
}

void SceneNodeList::clear() {
    heldRecord_.clear();
    heldMesh_.clear();
    wholeAt_.clear();
    whole_.clear();
    moved_.clear();
    meshNames_.clear();
}

void SceneNodeList::reserve(std::size_t count) {
    heldRecord_.reserve(count);
    heldMesh_.reserve(count);
    wholeAt_.reserve(count);
}

void SceneNodeList::addWhole(SceneNode node) {
    heldRecord_.push_back(kWhole);
    heldMesh_.push_back(kNoMesh);
    wholeAt_.push_back(static_cast<std::uint32_t>(whole_.size()));
    whole_.push_back(std::move(node));
}

void SceneNodeList::addHeld(std::uint32_t record, std::uint32_t mesh) {
    heldRecord_.push_back(record);
    heldMesh_.push_back(mesh);
    wholeAt_.push_back(kWhole);
}

void SceneNodeList::addMoved(std::uint32_t record, std::uint32_t mesh, std::uint32_t at) {
    heldRecord_.push_back(record);
    heldMesh_.push_back(mesh);
    wholeAt_.push_back(at);
}

namespace {

// The number of "<prefix><n><suffix>", or 0.
std::size_t pointNumber(const std::string& name, std::string_view prefix, std::string_view suffix) {
    if (name.size() <= prefix.size() + suffix.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    std::size_t number = 0;
    for (std::size_t i = prefix.size(); i < name.size() - suffix.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || number > 1000000) return 0;
        number = number * 10 + static_cast<std::size_t>(name[i] - '0');
    }
    return number;
}

// Moves `point` to where the node stands, component by component; true
// when anything changed.
bool movePoint(const SceneNode& node, Vec3& point) {
    PlacementRecord placed{};
    setPlacementPosition(node.world, placed);
    bool changed = false;
    float* const was[3] = {&point.x, &point.y, &point.z};
    const float now[3] = {placed.position.x, placed.position.y, placed.position.z};
    for (int c = 0; c < 3; ++c) {
        if (*was[c] == now[c]) continue;
        *was[c] = now[c];
        changed = true;
    }
    return changed;
}

// The scene's points of `count` nodes of `pointsPer` points each, refused
// unless each is there once.
bool nodePoints(const std::vector<SceneNode>& nodes, const std::string& path, std::size_t count,
                const char* kind, std::string_view prefix,
                const std::vector<std::string_view>& suffixes,
                std::vector<const SceneNode*>& points) {
    points.assign(count * suffixes.size(), nullptr);
    std::size_t seen = 0;
    bool fits = true;
    for (const SceneNode& node : nodes) {
        for (std::size_t k = 0; k < suffixes.size(); ++k) {
            const std::size_t number = pointNumber(node.name, prefix, suffixes[k]);
            if (number == 0) continue;
            ++seen;
            if (number > count || points[(number - 1) * suffixes.size() + k]) {
                fits = false;
                continue;
            }
            if (!isFinite(node.world)) return beyond(node);
            points[(number - 1) * suffixes.size() + k] = &node;
        }
    }
    for (const SceneNode* point : points) fits = fits && point;
    if (fits) return true;
    const std::size_t given = seen / suffixes.size() + (seen % suffixes.size() ? 1 : 0);
    reportMessage(
        "Error: The scene has %zu %s for the %zu of '%s': %s cannot be added or deleted, as the "
        "bytes beside their positions hold the game's links between them.\n",
        given, kind, count, path.c_str(), kind);
    return false;
}

}  // namespace

bool mergePosNodes(const std::vector<SceneNode>& nodes, const std::string& path, PosNodeFile& file,
                   std::size_t& moved) {
    moved = 0;
    std::vector<const SceneNode*> points;
    if (!nodePoints(nodes, path, file.recordCount(), "pos nodes", "pos node #", {""}, points))
        return false;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (movePoint(*points[i], file.nodes[i].position)) ++moved;
    return true;
}

bool mergeAiNodes(const std::vector<SceneNode>& nodes, const std::string& path, AiNodeFile& file,
                  std::size_t& moved) {
    moved = 0;
    std::vector<const SceneNode*> points;
    if (!nodePoints(nodes, path, file.recordCount(), "AI nodes", "ai node #", {" first", " second"},
                    points))
        return false;
    for (std::size_t i = 0; i < file.recordCount(); ++i) {
        const bool first = movePoint(*points[2 * i], file.nodes[i].firstPoint);
        const bool second = movePoint(*points[2 * i + 1], file.nodes[i].secondPoint);
        if (first || second) ++moved;
    }
    return true;
}

}  // namespace zo
