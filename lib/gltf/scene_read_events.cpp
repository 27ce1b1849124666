/*
 * Turns the events of a streaming JSON parser into flat arrays of nodes, meshes, scenes and roots,
 * without building the document. The last key seen and the innermost open bracket's place together
 * decide where a value goes; brackets of no interest are skipped with all they hold. A node's
 * number lists gather in one shared set until the node ends, when they are checked and stored, or
 * dropped if a base record can stand for the node. Most faults in the scene's structure are only
 * flagged, for the walk to judge if it gets there. Returning false stops the parser.
 */
#include "gltf/scene_read_events.h"

#include "zo/placement_merge.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

namespace zo {

namespace gltfparts {

namespace {

// JSON deeper than this is refused as it is read: a scene's is five levels
// deep, extras of other tools a few more.
constexpr std::size_t kMaxDepth = 64;

// A JSON number's text that is no integer as the double strtod gives;
// false when it overflows (the JSON library of the rest of the suite refuses
// such a number too).
bool readDouble(const char* text, std::size_t length, double& value) {
#if defined(__cpp_lib_to_chars)
    // The shortcut, which rounds as strtod does; what it cannot take (a
    // result out of range) goes the long way.
    const auto [stop, error] = std::from_chars(text, text + length, value);
    if (error == std::errc() && stop == text + length) return std::isfinite(value);
#endif
    // The copy gives strtod the closing 0 it needs. It tells overflow from underflow, which
    // from_chars reports as one error: 1e999 becomes infinite and is refused, 1e-999 becomes 0 and
    // is kept.
    const std::string copy(text, length);
    value = std::strtod(copy.c_str(), nullptr);
    return std::isfinite(value);
}

}  // namespace

// Accepts well-formed UTF-8 only: no overlong forms, no surrogates and nothing above U+10FFFF. An
// empty text passes.
bool SceneEvents::validText(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size) {
        // ASCII eight bytes at a time: the names and the records' hex.
        if (std::uint64_t word; at + 8 <= size) {
            std::memcpy(&word, bytes + at, 8);
            // The mask takes the top bit of each of the eight bytes; none set means all are ASCII.
            // Otherwise the code below takes one character, and the word is tried again from the
            // next one.
            if ((word & 0x8080808080808080u) == 0) {
                at += 8;
                continue;
            }
        }
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            ++at;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the second byte's range
        // The leads 0xC0 and 0xC1 are left out, as they could only begin an overlong form of an
        // ASCII character.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // After 0xE0 a lower second byte would be an overlong form, and after 0xED a higher
            // one a surrogate: ED A0 80 would be U+D800.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // Likewise 0xF0 needs at least 0x90 to be no overlong form, and 0xF4 at most 0x8F to
            // stay within U+10FFFF.
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // The length is tested first, so a character cut off by the end of the text is refused
        // before its second byte is read.
        if (size - at < length || bytes[at + 1] < low || bytes[at + 1] > high) return false;
        for (std::size_t k = 2; k < length; ++k)
            if ((bytes[at + k] & 0xC0) != 0x80) return false;
        at += length;
    }
    return true;
}

// One key serves all depths. That works because a new key comes before each value of an object,
// and the places inside lists never look at it. An unknown key becomes Other, so that no earlier
// name is left to claim its value.
bool SceneEvents::Key(const char* text, unsigned length, bool) {
    static constexpr struct {
        std::string_view text;
        KeyName name;
    } kKeys[] = {{"name", KeyName::Name},
                 {"mesh", KeyName::Mesh},
                 {"translation", KeyName::Translation},
                 {"rotation", KeyName::Rotation},
                 {"extras", KeyName::Extras},
                 {"record", KeyName::Record},
                 {"placement", KeyName::Placement},
                 {"scale", KeyName::Scale},
                 {"matrix", KeyName::Matrix},
                 {"children", KeyName::Children},
                 {"model", KeyName::Model},
                 {"nodes", KeyName::Nodes},
                 {"meshes", KeyName::Meshes},
                 {"scenes", KeyName::Scenes},
                 {"scene", KeyName::Scene}};
    const std::string_view key(text, length);
    if (!validText(key)) return false;
    key_ = KeyName::Other;
    for (const auto& known : kKeys) {
        if (known.text != key) continue;
        key_ = known.name;
        break;
    }
    return true;
}

// The way a number is written decides its type, not its value: 12 goes to whole, -3 to integer,
// but 1.0 and 1e2 to Double.
bool SceneEvents::RawNumber(const char* text, unsigned length, bool) {
    const char* const end = text + length;
    const bool integral =
        std::find_if(text, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end;
    // An integer stays one where it fits its type: a negative one signed, any
    // other unsigned; a larger one is a double.
    if (integral && *text == '-') {
        std::int64_t value = 0;
        const auto [stop, error] = std::from_chars(text, end, value);
        if (error == std::errc() && stop == end) return integer(value);
    } else if (integral) {
        std::uint64_t value = 0;
        const auto [stop, error] = std::from_chars(text, end, value);
        if (error == std::errc() && stop == end) return whole(value);
    }
    // Also reached by an integer too large for 64 bits: 18446744073709551616 is one more than the
    // largest unsigned value and goes on as a double.
    double value = 0;
    if (!readDouble(text, length, value)) return false;
    return Double(value);
}

// A null pointer stands for a list the node does not have. The others must already have their full
// 16, 3, 4 and 3 values, as nothing here counts them. On false, out is not to be used.
bool transformOfLists(const double* matrix, const double* translation, const double* rotation,
                      const double* scale, Mat4& out) {
    double unit[4];
    if (const double* q = rotation) {
        const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // Refuses the zero quaternion, which has no direction, and one whose squares overflow.
        if (!(length > 0) || !std::isfinite(length)) return false;
        for (std::size_t i = 0; i < 4; ++i) unit[i] = q[i] / length;
    }
    out = nodeTransform(matrix, translation, rotation ? unit : nullptr, scale);
    return isFinite(out);
}

// Decides how little of a node must be kept. Held means its record alone gives it, Moved that a
// rotation and a translation are needed besides, and No that it is stored whole. Any doubt ends in
// No, which costs memory but loses nothing.
SceneEvents::ByRecord SceneEvents::byRecord(const RawNode& n, SceneNodeList::Moved& kept) const {
    constexpr std::uint16_t kNot = RawNode::kTransformBad | RawNode::kModel | RawNode::kChildren;
    // Besides finding nodes that a record cannot describe, this keeps the index below in range:
    // record 0 would wrap to a huge index, and one above baseCount lies past the end.
    if (!base || !n.has(RawNode::kObject) || n.has(kNot) || !n.has(RawNode::kRecord) ||
        n.record == 0 || n.record > baseCount || n.placement == kNoIndex)
        return ByRecord::No;
    const std::size_t r = static_cast<std::size_t>(n.record - 1);
    const PlacementRecord& record = base[r];
    // The node's own copy must match the base byte for byte; a base that differs from the one the
    // scene was written with thus holds nothing.
    if (std::memcmp(&placements[n.placement], &record, sizeof record) != 0 ||
        !placementIsFinite(record))
        return ByRecord::No;
    // Its name the record's, and none that the pos nodes' merge takes.
    const std::string_view name(names.data() + n.nameAt, n.nameLength);
    if (name.substr(0, 10) == "pos node #" || !isPlacementNodeName(name, record, r + 1))
        return ByRecord::No;
    const auto listOf = [](const NumberList& l) { return l.present ? l.values : nullptr; };
    Mat4 local;
    if (!transformOfLists(listOf(numbers_.matrix), listOf(numbers_.translation),
                          listOf(numbers_.rotation), listOf(numbers_.scale), local))
        return ByRecord::No;
    // Its position exactly the record's, its rotation provably the one the
    // merge keeps.
    const Mat4 placed = placementMatrix(record);
    // The positions are compared exactly, without a tolerance, since a held node keeps no numbers
    // of its own to tell a small shift.
    if (local[12] == placed[12] && local[13] == placed[13] && local[14] == placed[14] &&
        surelyKeepsRotation(local, record))
        return ByRecord::Held;
    // Elsewhere: a translation that single precision holds as it is and a
    // rotation are all a moved node keeps, and they must give its transform
    // bit for bit.
    if (numbers_.matrix.present || numbers_.scale.present) return ByRecord::No;
    // A list the node lacks stays at no rotation and no translation.
    kept = {{0, 0, 0, 1}, {0, 0, 0}};
    if (numbers_.translation.present)
        for (std::size_t i = 0; i < 3; ++i) {
            const double t = numbers_.translation.values[i];
            kept.translation[i] = static_cast<float>(t);
            // The value must survive the way to float and back: 0.5 does, 0.1 does not, and such a
            // node is stored whole.
            if (static_cast<double>(kept.translation[i]) != t) return ByRecord::No;
        }
    if (const double* q = listOf(numbers_.rotation)) {
        // As transformOfLists takes it: the unit quaternion in its direction.
        const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // The length is neither 0 nor infinite here, because transformOfLists has accepted the
        // same values above.
        for (std::size_t i = 0; i < 4; ++i) kept.rotation[i] = q[i] / length;
    }
    const Mat4 again = SceneNodeList::movedLocal(kept);
    // Comparing bytes is stricter than ==, which takes 0.0 and -0.0 for equal.
    return std::memcmp(again.data(), local.data(), sizeof local) == 0 ? ByRecord::Moved
                                                                      : ByRecord::No;
}

// Runs when a node is complete, since its keys may come in any order and its lists can be judged
// only together. The lists are checked before byRecord, which reads their values without counting
// them.
void SceneEvents::endNode() {
    RawNode& n = node();
    const auto usable = [](const NumberList& l, std::size_t size) {
        if (!l.present) return true;
        if (l.bad || l.count != size) return false;
        for (std::size_t i = 0; i < size; ++i)
            if (!std::isfinite(l.values[i])) return false;
        return true;
    };
    if (!usable(numbers_.matrix, 16) || !usable(numbers_.translation, 3) ||
        !usable(numbers_.rotation, 4) || !usable(numbers_.scale, 3)) {
        n.flags |= RawNode::kTransformBad;
        return;
    }
    SceneNodeList::Moved kept;
    const ByRecord by = byRecord(n, kept);
    if (by != ByRecord::No) {
        // Its record says the rest: its name and bytes go again.
        n.flags |= by == ByRecord::Held ? RawNode::kHeld : RawNode::kMoved;
        // Cutting back to the earlier sizes removes just this node's text and record, because
        // nodes do not nest and its own were appended last.
        names.resize(namesBefore_);
        placements.resize(placementsBefore_);
        n.placement = kNoIndex;
        n.nameLength = 0;
        if (by == ByRecord::Moved) {
            // For a moved node numbersAt counts in moved, for a node stored whole in numbers; the
            // flags tell which.
            n.numbersAt = static_cast<std::uint32_t>(moved.size());
            moved.push_back(kept);
        }
        return;
    }
    // The lists present are stored back to back in the fixed order below, and the flags say which
    // they are. A node with translation and scale takes six numbers, its scale starting at
    // numbersAt + 3. Whoever reads them must step through in the same order.
    n.numbersAt = static_cast<std::uint32_t>(numbers.size());
    const auto keep = [&](const NumberList& l, std::size_t size, std::uint16_t flag) {
        if (!l.present) return;
        n.flags |= flag;
        numbers.insert(numbers.end(), l.values, l.values + size);
    };
    keep(numbers_.matrix, 16, RawNode::kMatrix);
    keep(numbers_.translation, 3, RawNode::kTranslation);
    keep(numbers_.rotation, 4, RawNode::kRotation);
    keep(numbers_.scale, 3, RawNode::kScale);
}

// Takes a value that is no list or object. The value itself must already be in string_, unsigned_
// or number_; kind says which of them counts.
bool SceneEvents::scalar(Value kind) {
    if (frames_.empty()) return true;  // a document that is no object
    Frame& f = frames_.back();
    switch (f.place) {
        case Place::Root:
            // A single value can be no list. The fault is only noted, and a later list under the
            // same key takes it back in open.
            if (key_ == KeyName::Nodes) hasNodes = nodesBad = true;
            if (key_ == KeyName::Scene && kind == Value::Unsigned) defaultScene = unsigned_;
            break;
        case Place::NodeList:
            return newNode(false);  // no object: refused if the scene reaches it
        case Place::Node:
            // The name is kept as a place and a length in one shared text, not as a string for
            // each node. When the key is repeated, the place moves to the later name.
            if (key_ == KeyName::Name && kind == Value::String) {
                node().nameAt = static_cast<std::uint32_t>(names.size());
                node().nameLength = static_cast<std::uint32_t>(string_.size());
                names += string_;
            }
            if (key_ == KeyName::Mesh) {
                node().flags |= RawNode::kMesh;
                // The bad flag is set or cleared with each such key, so the last one counts.
                // Beside a bad flag the stored mesh number means nothing.
                if (kind != Value::Unsigned)
                    node().flags |= RawNode::kMeshBad;
                else
                    node().flags &= static_cast<std::uint16_t>(~RawNode::kMeshBad);
                node().mesh = index32(unsigned_);
            }
            if (key_ == KeyName::Children)
                node().flags |= RawNode::kChildren | RawNode::kChildrenBad;
            if (NumberList* l = listNamed(key_)) l->present = l->bad = true;
            break;
        case Place::NodeNumbers:
            if (kind != Value::Number && kind != Value::Unsigned) f.list->bad = true;
            // Values beyond the capacity are dropped but still counted, so endNode sees a matrix
            // of 17 numbers as 17 and refuses it.
            if (f.list->count < f.list->capacity) f.list->values[f.list->count] = number_;
            ++f.list->count;
            break;
        case Place::Children:
            if (kind == Value::Unsigned) {
                // Tested before the size is narrowed to 32 bits below.
                if (!counted(children.size(), "has more nodes than a track's scene holds"))
                    return false;
                // A node's children lie in one unbroken run, as no other node is open meanwhile;
                // its start is taken at the first child.
                if (node().childCount == 0)
                    node().childrenAt = static_cast<std::uint32_t>(children.size());
                children.push_back(index32(unsigned_));
                ++node().childCount;
            } else {
                node().flags |= RawNode::kChildBad;
            }
            break;
        case Place::Extras:
            if (key_ == KeyName::Record && kind == Value::Unsigned) {
                node().flags |= RawNode::kRecord;
                node().record = unsigned_;
            }
            if (key_ == KeyName::Model && kind == Value::String) {
                node().flags |= RawNode::kModel;
                node().modelAt = static_cast<std::uint32_t>(names.size());
                node().modelLength = static_cast<std::uint32_t>(string_.size());
                names += string_;
            }
            if (key_ == KeyName::Placement && kind == Value::String) {
                // Its 72 bytes, when it is their hex; the last such key counts.
                PlacementRecord record;
                if (!placementFromHex(string_, record)) {
                    // Text that is no record also takes back an earlier good one.
                    node().placement = kNoIndex;
                } else if (node().placement != kNoIndex) {
                    placements[node().placement] = record;
                } else {
                    node().placement = static_cast<std::uint32_t>(placements.size());
                    placements.push_back(record);
                }
            }
            break;
        case Place::MeshList:
            if (!counted(meshNames.size(), "has more meshes than a track's scene holds"))
                return false;
            // A mesh that is no object still takes a place, so that the numbers of those after it
            // stay right. The same goes for nodes and scenes.
            meshNames.emplace_back();
            break;
        case Place::Mesh:
            if (key_ == KeyName::Name && kind == Value::String) meshNames.back() = string_;
            break;
        case Place::SceneList:
            if (!counted(scenes.size(), "has more scenes than a track's scene holds")) return false;
            scenes.emplace_back();
            break;
        case Place::Scene:
            if (key_ == KeyName::Nodes) scenes.back().hasNodes = scenes.back().nodesBad = true;
            break;
        case Place::SceneNodes:
            if (kind == Value::Unsigned) {
                if (!counted(roots.size(), "has more nodes than a track's scene holds"))
                    return false;
                if (scenes.back().rootCount == 0) scenes.back().rootsAt = roots.size();
                roots.push_back(index32(unsigned_));
                ++scenes.back().rootCount;
            } else {
                scenes.back().nodeBad = true;
            }
            break;
        case Place::Skip:
            break;
    }
    return true;
}

// Takes an opening bracket, object being true for a brace. It picks the place that the values
// inside will belong to; whatever no case claims stays Skip, and so does all that is nested in it.
bool SceneEvents::open(bool object) {
    // With 64 brackets open, the 65th is refused. The parser calls itself for each level, so this
    // bounds its stack too.
    if (frames_.size() + 1 > kMaxDepth) {
        tooDeep = true;
        return false;
    }
    Place place = Place::Skip;
    NumberList* list = nullptr;
    if (frames_.empty()) {
        rootObject = object;
        place = object ? Place::Root : Place::Skip;
    } else {
        const Frame& f = frames_.back();
        switch (f.place) {
            case Place::Root:
                if (key_ == KeyName::Nodes) {
                    hasNodes = true;
                    // An object under this key is a fault, as the nodes must be a list; its
                    // contents are skipped.
                    nodesBad = object;
                    if (!object) place = Place::NodeList;
                } else if (key_ == KeyName::Meshes && !object) {
                    place = Place::MeshList;
                } else if (key_ == KeyName::Scenes && !object) {
                    hasScenes = true;
                    place = Place::SceneList;
                }
                break;
            case Place::NodeList:
                // A list in place of a node is counted as a node too, but skipped inside.
                if (!newNode(object)) return false;
                place = object ? Place::Node : Place::Skip;
                break;
            case Place::Node:
                if (NumberList* l = listNamed(key_)) {
                    l->present = true;
                    l->bad = object;
                    if (!object) {
                        place = Place::NodeNumbers;
                        list = l;
                    }
                } else if (key_ == KeyName::Children) {
                    node().flags |= RawNode::kChildren;
                    if (object)
                        node().flags |= RawNode::kChildrenBad;
                    else
                        node().flags &= static_cast<std::uint16_t>(~RawNode::kChildrenBad);
                    if (!object) place = Place::Children;
                } else if (key_ == KeyName::Extras && object) {
                    place = Place::Extras;
                }
                break;
            case Place::NodeNumbers:
                // A bracket among the numbers spoils the list. Its contents land in a Skip frame,
                // so they are not taken for more numbers.
                f.list->bad = true;
                break;
            case Place::Children:
                node().flags |= RawNode::kChildBad;
                break;
            case Place::MeshList:
                if (!counted(meshNames.size(), "has more meshes than a track's scene holds"))
                    return false;
                meshNames.emplace_back();
                if (object) place = Place::Mesh;
                break;
            case Place::SceneList:
                if (!counted(scenes.size(), "has more scenes than a track's scene holds"))
                    return false;
                scenes.emplace_back().object = object;
                if (object) place = Place::Scene;
                break;
            case Place::Scene:
                if (key_ == KeyName::Nodes) {
                    scenes.back().hasNodes = true;
                    scenes.back().nodesBad = object;
                    if (!object) place = Place::SceneNodes;
                }
                break;
            case Place::SceneNodes:
                scenes.back().nodeBad = true;
                break;
            // Only the direct values of extras and of a mesh count: a record key in an object
            // deeper down is not taken for the node's.
            case Place::Extras:
            case Place::Mesh:
            case Place::Skip:
                break;
        }
    }
    // Comes last because the push may move the frames, after which the reference f above would
    // dangle.
    frames_.push_back({place, object, list});
    return true;
}

}  // namespace gltfparts

}  // namespace zo
