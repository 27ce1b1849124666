// zocheck's findings of a track: its placements (names, rotations, the start
// position, placements twice), the models they name and the node files
// beside it.
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "check_private.h"
#include "zo/check.h"
#include "zo/file_access.h"
#include "zo/file_array.h"
#include "zo/platform.h"
#include "zo/report.h"
#include "zo/track.h"

namespace zo {

using namespace check_detail;

namespace check_detail {

double Extent::margin() const {
    const double side =
        std::max({double{high.x} - low.x, double{high.y} - low.y, double{high.z} - low.z});
    return std::max(side, 100.0);
}

std::string Extent::text() const {
    return "x " + shortNumber(low.x) + " to " + shortNumber(high.x) + ", y " + shortNumber(low.y) +
           " to " + shortNumber(high.y) + ", z " + shortNumber(low.z) + " to " +
           shortNumber(high.z);
}

}  // namespace check_detail

namespace {

// Rows of a rotation may be off by this much, relative, and still make one:
// far more than the rounding of a matrix stored in 32-bit floats.
constexpr double kRotationTolerance = 1e-4;

// A placement's name: its text (up to the first zero byte, or all 24 bytes)
// and its 24 bytes as three words with those past the text cleared, which
// are equal for two names exactly when the names are, and which its hash
// takes.
struct PlacementName {
    std::string_view text;
    std::size_t length;
    bool terminated;
    std::uint64_t words[3];
};

PlacementName nameOf(const PlacementRecord& record) {
    PlacementName out;
    static_assert(sizeof out.words == sizeof record.name);
    std::size_t length = sizeof record.name;
    if constexpr (std::endian::native == std::endian::little) {
        // The first zero byte, a word at a time: the lowest byte of a word
        // that the bit trick marks is its first zero (those above it may be
        // marked wrongly).
        std::memcpy(out.words, record.name, sizeof out.words);
        constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint64_t zero = (out.words[k] - kOnes) & ~out.words[k] & kHigh;
            if (zero != 0) {
                length = 8 * k + static_cast<std::size_t>(std::countr_zero(zero)) / 8;
                break;
            }
        }
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t kept = length > 8 * k ? std::min<std::size_t>(length - 8 * k, 8) : 0;
            out.words[k] &= kept == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * kept)) - 1;
        }
    } else {
        const void* end = std::memchr(record.name, 0, sizeof record.name);
        if (end) length = static_cast<std::size_t>(static_cast<const char*>(end) - record.name);
        std::memset(out.words, 0, sizeof out.words);
        std::memcpy(out.words, record.name, length);
    }
    out.length = length;
    out.terminated = length < sizeof record.name;
    out.text = std::string_view(record.name, length);
    return out;
}

bool sameName(const PlacementName& a, const PlacementName& b) {
    return a.words[0] == b.words[0] && a.words[1] == b.words[1] && a.words[2] == b.words[2];
}

bool isStartName(std::string_view name) {
    constexpr std::string_view kStart = "startpos";
    if (name.size() != kStart.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kStart[i]) return false;
    }
    return true;
}

// The first byte of `name` that no file name can hold on the systems the
// game runs on: control characters and those Windows reserves.
struct BadNameBytes {
    bool bad[256] = {};
    constexpr BadNameBytes() {
        for (int b = 0; b < 0x20; ++b) bad[b] = true;
        bad[0x7F] = true;
        for (const char c : std::string_view("<>:\"/\\|?*"))
            bad[static_cast<unsigned char>(c)] = true;
    }
};
constexpr BadNameBytes kBadNameBytes;

int badNameByte(std::string_view name) {
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (kBadNameBytes.bad[b]) return b;
    }
    return -1;
}

// What is wrong with a rotation, or nothing.
const char* rotationFault(const float* m, std::string& detail) {
    double r[3][3];
    for (int i = 0; i < 9; ++i) r[i / 3][i % 3] = m[i];
    // Most placements are rotations: told from the rows' products alone,
    // within bounds a little inside those below, so that both agree.
    {
        auto dot = [&](int i, int j) {
            return r[i][0] * r[j][0] + r[i][1] * r[j][1] + r[i][2] * r[j][2];
        };
        const double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                           r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                           r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
        constexpr double kLength = 1.9 * kRotationTolerance, kAngle = 0.99 * kRotationTolerance;
        if (det > 0.5 && std::fabs(dot(0, 0) - 1) <= kLength &&
            std::fabs(dot(1, 1) - 1) <= kLength && std::fabs(dot(2, 2) - 1) <= kLength &&
            std::fabs(dot(0, 1)) <= kAngle && std::fabs(dot(0, 2)) <= kAngle &&
            std::fabs(dot(1, 2)) <= kAngle)
            return nullptr;
    }
    double length[3];
    for (int i = 0; i < 3; ++i)
        length[i] = std::sqrt(r[i][0] * r[i][0] + r[i][1] * r[i][1] + r[i][2] * r[i][2]);
    const double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                       r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                       r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    const double volume = length[0] * length[1] * length[2];
    if (volume == 0 || std::fabs(det) <= 1e-6 * volume) {
        return "the rotation is singular: it flattens the model onto a plane, a line or a point";
    }
    if (det < 0) return "the rotation mirrors the model (its determinant is negative)";
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            const double dot = r[i][0] * r[j][0] + r[i][1] * r[j][1] + r[i][2] * r[j][2];
            if (std::fabs(dot) > kRotationTolerance * length[i] * length[j]) {
                detail = " (rows " + std::to_string(i) + " and " + std::to_string(j) +
                         " are not at right angles)";
                return "the rotation shears the model";
            }
        }
    }
    for (double l : length) {
        if (std::fabs(l - 1) > kRotationTolerance) {
            detail = " (its rows' lengths are " + shortNumber(length[0]) + ", " +
                     shortNumber(length[1]) + " and " + shortNumber(length[2]) + ")";
            return "the rotation scales the model";
        }
    }
    return nullptr;
}

// The numbers that make two placements of one model the same: position
// and rotation, a -0 as 0, as six words of two numbers each, taken from the
// record straight into registers (a copy through an array of twelve would
// be read back across its stores, which the processor cannot forward).
struct PlacementWords {
    std::uint64_t words[6];
};
static_assert(offsetof(PlacementRecord, rotation) == offsetof(PlacementRecord, position) + 12 &&
                  sizeof(PlacementRecord) - offsetof(PlacementRecord, position) ==
                      sizeof(PlacementWords),
              "a record's numbers follow its name, position then rotation");

PlacementWords wordsOf(const PlacementRecord& record) {
    PlacementWords out;
    std::memcpy(out.words, &record.position, sizeof out.words);
    dropNegativeZeros(out.words);
    return out;
}

bool samePlacement(const PlacementRecord& a, const PlacementRecord& b) {
    if (!sameName(nameOf(a), nameOf(b))) return false;
    const PlacementWords x = wordsOf(a), y = wordsOf(b);
    return std::memcmp(x.words, y.words, sizeof x.words) == 0;
}

// A 64-bit hash of a placement's model name, position and rotation: equal
// for placements twice, and almost never for others. It sums a term of each
// word of the name and of the numbers (a -0 as 0), then mixes the sum; the
// name's share and the rotation's are the same for every record of that
// name or turn, so that a record of a name and a turn seen just before adds
// only its position's.
std::uint64_t nameHashShare(const PlacementName& name) {
    return hashTerm(name.words[0], 7) + hashTerm(name.words[1], 8) + hashTerm(name.words[2], 9);
}
std::uint64_t positionHashShare(const PlacementRecord& record) {
    std::uint64_t xy;
    std::uint32_t z;
    std::memcpy(&xy, &record.position.x, sizeof xy);
    std::memcpy(&z, &record.position.z, sizeof z);
    return hashTerm(withoutNegativeZeros(xy), 0) + hashTerm(z == 0x80000000u ? 0 : z, 1);
}
std::uint64_t rotationHashShare(const PlacementRecord& record) {
    std::uint32_t first;
    std::uint64_t rest[4];
    std::memcpy(&first, &record.rotation[0], sizeof first);
    std::memcpy(rest, &record.rotation[1], sizeof rest);
    std::uint64_t sum = hashTerm(first == 0x80000000u ? 0 : first, 2);
    for (std::size_t k = 0; k < 4; ++k) sum += hashTerm(withoutNegativeZeros(rest[k]), 3 + k);
    return sum;
}
std::uint64_t placementHash(const PlacementRecord& record, std::uint64_t nameShare) {
    return hashMix(nameShare + rotationHashShare(record) + positionHashShare(record));
}
std::uint64_t placementHash(const PlacementRecord& record) {
    return placementHash(record, nameHashShare(nameOf(record)));
}

// Whether a record's position and rotation are finite, `raw` its numbers'
// bits as six words. A number is not finite when its exponent's bits are
// all set: then, and only then, one more in the exponent reaches the sign
// bit. Two numbers a word where both are of the position or both of the
// rotation (the low one's sum never reaches the high one).
inline void finiteParts(const PlacementRecord& record, const std::uint64_t (&raw)[6],
                        bool& finitePosition, bool& finiteRotation) {
    std::uint32_t z, turn;
    std::memcpy(&z, &record.position.z, sizeof z);
    std::memcpy(&turn, &record.rotation[0], sizeof turn);
    constexpr std::uint64_t kExponent = 0x7F8000007F800000ull, kOne = 0x0080000000800000ull;
    constexpr std::uint64_t kSigns = 0x8000000080000000ull;
    const std::uint64_t position = ((raw[0] & kExponent) + kOne) | ((z & kExponent) + kOne);
    std::uint64_t rotation = (turn & kExponent) + kOne;
    for (std::size_t k = 2; k < 6; ++k) rotation |= (raw[k] & kExponent) + kOne;
    finitePosition = !(position & kSigns);
    finiteRotation = !(rotation & kSigns);
}

// The position's part of that.
inline bool finitePosition(const PlacementRecord& record) {
    std::uint64_t xy;
    std::uint32_t z;
    std::memcpy(&xy, &record.position.x, sizeof xy);
    std::memcpy(&z, &record.position.z, sizeof z);
    constexpr std::uint64_t kExponent = 0x7F8000007F800000ull, kOne = 0x0080000000800000ull;
    constexpr std::uint64_t kSigns = 0x8000000080000000ull;
    return !((((xy & kExponent) + kOne) | ((z & kExponent) + kOne)) & kSigns);
}

// What the checks of a name found, kept for the last few names, as a track
// names a handful of models again and again.
struct NameFacts {
    PlacementName name;
    std::uint64_t hashShare;
    int badByte;        // the first byte a file name cannot hold, or -1
    bool start;         // the start position's marker
    std::size_t model;  // in the models named; SIZE_MAX: none
    bool quiet;         // none of the name's findings, and not the start
};

// The checks of the placements, a block of records at a time, so that a
// track of any length takes little memory: what each record holds at once,
// what the whole file holds (the start position, placements twice) at the
// end.
class PlacementChecks {
public:
    // For about `expected` records (0: not known).
    PlacementChecks(FileReport& report, std::vector<NamedModel>* models, std::size_t expected)
        : report_(report), models_(models), hashes_(expected) {}

    void check(const PlacementRecord* records, std::size_t count);
    // The findings of the whole file; `reread` hands every record again,
    // in order, to its argument, and is called only when some placements
    // may be there twice. False when it fails (its finding made).
    template <class Reread>
    bool finish(Reread&& reread);

    const Extent& extent() const { return extent_; }

private:
    void checkOne(const PlacementRecord& record, std::size_t i);

    // The facts of the name of `record`, placement `i`; their text is not
    // set when they are another record's.
    const NameFacts& factsOf(const PlacementRecord& record, std::size_t i);
    struct KnownName {
        bool any = false;
        std::uint64_t raw[3] = {};
        NameFacts facts{};
    };
    static constexpr int kNameSlotBits = 4;
    static std::size_t nameSlot(const std::uint64_t (&raw)[3]) {
        return static_cast<std::size_t>(((raw[0] ^ (raw[1] >> 1) ^ (raw[2] >> 2)) * kHashOdd[0]) >>
                                        (64 - kNameSlotBits));
    }

    FileReport& report_;
    std::vector<NamedModel>* models_;
    std::unordered_map<std::string, std::size_t> modelOfName_;
    std::array<KnownName, std::size_t{1} << kNameSlotBits> known_{};
    // The bits of the last rotation found to be one, and its hash's share.
    std::uint32_t rotation_[9] = {};
    std::uint64_t rotationShare_ = 0;
    bool anyRotation_ = false;
    Extent extent_;
    std::vector<std::size_t> starts_;
    // The hashes of the finite records, for the pass over placements twice.
    RepeatedHashes hashes_;
    std::size_t done_ = 0;
};

void PlacementChecks::check(const PlacementRecord* records, std::size_t count) {
    // Most records of a track give no finding: a name among the last few
    // seen and of no finding, numbers all finite, the last turn found to be
    // one. They are told here, with the extent in registers, and counted as
    // checkOne counts them; the others go through checkOne.
    Extent extent = extent_;
    std::vector<NamedModel>* const models = models_;
    for (std::size_t k = 0; k < count; ++k) {
        const PlacementRecord& record = records[k];
        std::uint64_t raw[3];
        std::memcpy(raw, record.name, sizeof raw);
        const KnownName& known = known_[nameSlot(raw)];
        // The last turn found to be one is finite: only the position is
        // told so here.
        if (!(known.any && known.facts.quiet && known.raw[0] == raw[0] && known.raw[1] == raw[1] &&
              known.raw[2] == raw[2] && anyRotation_ &&
              std::memcmp(record.rotation, rotation_, sizeof rotation_) == 0 &&
              finitePosition(record))) {
            extent_ = extent;
            checkOne(record, done_ + k);
            extent = extent_;
            continue;
        }
        if (known.facts.model != SIZE_MAX) ++(*models)[known.facts.model].placements;
        hashes_.add(hashMix(known.facts.hashShare + rotationShare_ + positionHashShare(record)));
        const Vec3& p = record.position;
        extent.low = {std::min(extent.low.x, p.x), std::min(extent.low.y, p.y),
                      std::min(extent.low.z, p.z)};
        extent.high = {std::max(extent.high.x, p.x), std::max(extent.high.y, p.y),
                       std::max(extent.high.z, p.z)};
    }
    extent_ = extent;
    done_ += count;
}

const NameFacts& PlacementChecks::factsOf(const PlacementRecord& record, std::size_t i) {
    // By the name's 24 bytes as they are (those behind its end included): a
    // slot of a few, found by the bytes' hash.
    std::uint64_t raw[3];
    std::memcpy(raw, record.name, sizeof raw);
    KnownName& known = known_[nameSlot(raw)];
    if (known.any && known.raw[0] == raw[0] && known.raw[1] == raw[1] && known.raw[2] == raw[2])
        return known.facts;
    const PlacementName name = nameOf(record);
    NameFacts facts{
        name, nameHashShare(name), badNameByte(name.text), isStartName(name.text), SIZE_MAX, false};
    facts.quiet = name.terminated && name.length > 0 && facts.badByte < 0 && !facts.start;
    if (models_ && !facts.start && !name.text.empty()) {
        const auto [it, added] = modelOfName_.try_emplace(std::string(name.text), models_->size());
        if (added) models_->push_back({std::string(name.text), i, 0});
        facts.model = it->second;
    }
    known.any = true;
    std::memcpy(known.raw, raw, sizeof raw);
    known.facts = facts;
    // The text seen by later records of the same bytes is their own.
    known.facts.name.text = {};
    return known.facts;
}

void PlacementChecks::checkOne(const PlacementRecord& record, std::size_t i) {
    const NameFacts& facts = factsOf(record, i);
    const std::string_view name(record.name, facts.name.length);
    if (!facts.name.terminated) {
        report_.add("track-name-unterminated", numbered("placement", i),
                    "the name fills all 24 bytes with no closing zero byte; the suite does not "
                    "know how the game reads it");
    }
    if (name.empty()) {
        report_.add("track-name-bytes", numbered("placement", i),
                    "the name is empty: no model file has it");
    } else if (const int bad = facts.badByte; bad >= 0) {
        report_.add("track-name-bytes", [&](std::string& place, std::string& message) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(bad) & 0xFFu);
            place = numbered("placement", i);
            message = "the name '" + std::string(name) + "' holds the byte " + byte +
                      ", which a file name cannot hold";
        });
    }
    if (facts.start) starts_.push_back(i);
    if (facts.model != SIZE_MAX) ++(*models_)[facts.model].placements;
    std::uint64_t raw[6];
    std::memcpy(raw, &record.position, sizeof raw);
    bool finitePosition, finiteRotation;
    finiteParts(record, raw, finitePosition, finiteRotation);
    if (!finitePosition || !finiteRotation) {
        report_.add("not-finite", numbered("placement", i),
                    std::string(!finitePosition ? "the position" : "the rotation") +
                        (!finitePosition && !finiteRotation ? " and the rotation are" : " is") +
                        " not finite");
        return;
    }
    hashes_.add(placementHash(record, facts.hashShare));
    const Vec3& p = record.position;
    if (!extent_.any) {
        extent_.low = extent_.high = p;
        extent_.any = true;
    } else {
        extent_.low = {std::min(extent_.low.x, p.x), std::min(extent_.low.y, p.y),
                       std::min(extent_.low.z, p.z)};
        extent_.high = {std::max(extent_.high.x, p.x), std::max(extent_.high.y, p.y),
                        std::max(extent_.high.z, p.z)};
    }
    // Most placements of a track share a handful of turns.
    if (anyRotation_ && std::memcmp(record.rotation, rotation_, sizeof rotation_) == 0) return;
    std::string detail;
    if (const char* fault = rotationFault(record.rotation, detail)) {
        report_.add("track-rotation", numbered("placement", i), fault + detail);
        return;
    }
    std::memcpy(rotation_, record.rotation, sizeof rotation_);
    rotationShare_ = rotationHashShare(record);
    anyRotation_ = true;
}

template <class Reread>
bool PlacementChecks::finish(Reread&& reread) {
    if (starts_.empty()) {
        report_.add("track-start-none", "",
                    "no placement of the start position's marker startpos: zostart finds no start");
    }
    for (std::size_t k = 1; k < starts_.size(); ++k) {
        report_.add("track-start-many", [&](std::string& place, std::string& message) {
            place = numbered("placement", starts_[k]);
            message = "another start position: placement " + std::to_string(starts_[0]) +
                      " is one already";
        });
    }
    // Placements twice, by a pass of their own: the hashes that repeat, then
    // the records read once more, each of those hashes' told the first
    // finite record of its hash and compared with it.
    if (!hashes_.find()) return true;
    struct First {
        std::size_t placement;
        PlacementRecord record;
    };
    std::unordered_map<std::uint64_t, First> firsts;
    std::vector<std::pair<std::size_t, const First*>> twice;
    std::size_t at = 0;
    const bool read = reread([&](const PlacementRecord* records, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k, ++at) {
            const PlacementRecord& record = records[k];
            if (!finite(record.position) ||
                !std::all_of(std::begin(record.rotation), std::end(record.rotation),
                             [](float f) { return std::isfinite(f); }))
                continue;
            const std::uint64_t hash = placementHash(record);
            if (!hashes_.repeats(hash)) continue;
            const auto [it, added] = firsts.try_emplace(hash, First{at, record});
            if (!added && samePlacement(record, it->second.record))
                twice.emplace_back(at, &it->second);
        }
    });
    if (!read) return false;
    for (const auto& pair : twice) {
        // Named, not bound: a lambda may not capture a structured binding
        // in every compiler the suite is built with.
        const auto placement = pair.first;
        const auto* first = pair.second;
        report_.add("track-duplicate", [&](std::string& place, std::string& message) {
            place = numbered("placement", placement);
            message = "the same model '" + std::string(nameOf(first->record).text) +
                      "' at the same place and turn as placement " +
                      std::to_string(first->placement);
        });
    }
    return true;
}

// Reads the records of `stream`, after its header, a block at a time into
// `block`, each block handed to `take`; false, after the finding file-read,
// when the reading fails.
template <class Take>
bool readPlacementBlocks(std::FILE* stream, const std::string& path, std::uint64_t count,
                         FileReport& report, Take&& take) {
    constexpr std::size_t kBlock = 4096;
    std::vector<PlacementRecord> block(kBlock);
    ReportCapture capture;
    for (std::uint64_t done = 0; done < count;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, count - done));
        if (!readBlock(block.data(), sizeof(PlacementRecord), n, stream, path)) {
            addReadFailure(report, capture.take(), "cannot be read");
            return false;
        }
        take(block.data(), n);
        done += n;
    }
    return true;
}

}  // namespace

namespace check_detail {

bool checkPlacements(const std::string& path, FileReport& report, std::vector<NamedModel>* models,
                     Extent& extent) {
    PlacementHeader header{};
    std::int64_t remaining = 0;
    const platform::FileHandle stream =
        openMeasured(path, &header, sizeof header, remaining, report);
    if (!stream) return false;
    const std::uint64_t needed = std::uint64_t{header.count} * kPlacementRecordSize;
    if (!checkSize(sizeof header, remaining, needed, "the last placement", report)) return false;
    PlacementChecks checks(report, models, remaining >= 0 ? header.count : 0);
    if (!readPlacementBlocks(
            stream.get(), path, header.count, report,
            [&](const PlacementRecord* records, std::size_t n) { checks.check(records, n); }))
        return false;
    extent = checks.extent();
    return checks.finish([&](auto&& take) {
        const platform::FileHandle again = platform::openForReading(path);
        PlacementHeader repeated{};
        if (!again || std::fread(&repeated, sizeof repeated, 1, again.get()) != 1) {
            report.add("file-read", "",
                       std::string("cannot be read again: ") + std::strerror(errno));
            return false;
        }
        return readPlacementBlocks(again.get(), path, header.count, report, take);
    });
}

}  // namespace check_detail

namespace {

std::string leafOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when a file of that name can be opened, or fails for another reason
// than not being there (which its check then reports).
bool isThere(const std::string& path) {
    // Asked of the name, not by opening it: a named pipe would wait.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return status.type() != std::filesystem::file_type::not_found ||
           (error && error != std::errc::no_such_file_or_directory);
}

}  // namespace

std::vector<FileReport> checkTrack(const std::string& finPath, const CheckOptions& options) {
    std::vector<FileReport> reports;
    reports.emplace_back(finPath);
    if (fileKindOf(finPath) != FileKind::Placements) {
        reports[0].add("file-kind", "", "a track is checked by its placement file (.fin)");
        return reports;
    }
    std::vector<NamedModel> models;
    Extent extent;
    if (!checkPlacements(finPath, reports[0], &models, extent)) return reports;

    for (const FileKind kind : {FileKind::PosNodes, FileKind::AiNodes}) {
        const std::string path = replaceExtension(finPath, extensionOf(kind));
        if (path == finPath || !isThere(path)) continue;
        FileReport nodes(path);
        checkNodes(path, kind, &extent, nodes);
        reports.push_back(std::move(nodes));
    }

    const std::string folderName = options.models ? *options.models : platform::folderOf(finPath);
    ModelFolder folder;
    bool opened = false;
    {
        ReportCapture capture;
        opened = folder.open(folderName);
        if (!opened)
            addReadFailure(reports[0], capture.take(), "the models' folder cannot be read");
    }
    if (!opened) return reports;

    std::map<std::string, std::size_t> reportOfPath;
    SheetVerdicts verdicts;
    for (const NamedModel& model : models) {
        const std::string placement = numbered("placement", model.firstPlacement);
        const std::string count = std::to_string(model.placements) +
                                  (model.placements == 1 ? " placement" : " placements");
        std::optional<std::string> path;
        {
            ReportCapture capture;
            path = folder.find(model.name);
            for (const ReportLine& line : capture.take()) {
                std::string text = withoutLineEnd(line.text);
                if (text.rfind("Warning: ", 0) == 0) text.erase(0, 9);
                reports[0].add("track-model-twins", placement, text);
            }
        }
        if (!path) {
            reports[0].add("track-model-missing", placement,
                           "the model '" + model.name + "' (" + count + ") has no file '" +
                               model.name + ".prm' in '" + folder.shownName() + "'");
            continue;
        }
        if (leafOf(*path) != model.name + ".prm") {
            reports[0].add("track-model-case", placement,
                           "the model '" + model.name + "' is found as '" + leafOf(*path) +
                               "' only with letter case ignored, as on Windows; a system that "
                               "tells letter case apart finds no file");
        }
        auto known = reportOfPath.find(*path);
        if (known == reportOfPath.end()) {
            FileReport modelReport(*path);
            std::vector<int> sheets;
            if (checkMesh(*path, modelReport, sheets) && options.sheetImages)
                checkSheetPictures(sheets, *options.sheetImages, verdicts, modelReport);
            known = reportOfPath.emplace(*path, reports.size()).first;
            reports.push_back(std::move(modelReport));
        }
        const std::size_t errors = reports[known->second].count(Severity::Error);
        if (errors > 0) {
            reports[0].add("track-model-errors", placement,
                           "the model '" + model.name + "' (" + count +
                               ") fails its own checks with " + std::to_string(errors) +
                               (errors == 1 ? " error" : " errors") + ", listed under '" + *path +
                               "'");
        }
    }
    return reports;
}

}  // namespace zo
