// zocheck's findings of a track: its placements (names, rotations, the start
// position, placements twice), the models they name and the node files
// beside it.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "check_private.h"
#include "zo/check.h"
#include "zo/file_access.h"
#include "zo/platform.h"
#include "zo/report.h"
#include "zo/track_scene.h"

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

std::string_view nameOf(const PlacementRecord& record, bool& terminated) {
    const void* end = std::memchr(record.name, 0, sizeof record.name);
    terminated = end != nullptr;
    return std::string_view(
        record.name, end ? static_cast<std::size_t>(static_cast<const char*>(end) - record.name)
                         : sizeof record.name);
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
int badNameByte(std::string_view name) {
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || std::strchr("<>:\"/\\|?*", c) != nullptr) return b;
    }
    return -1;
}

// What is wrong with a rotation, or nothing.
const char* rotationFault(const float* m, std::string& detail) {
    double r[3][3];
    for (int i = 0; i < 9; ++i) r[i / 3][i % 3] = m[i];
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

// The bytes that make two placements the same: the name up to its zero,
// the position and the rotation (a -0 as 0).
struct PlacementKey {
    std::array<char, 24> name{};
    std::array<std::uint32_t, 12> numbers{};
    bool operator==(const PlacementKey&) const = default;
};

PlacementKey keyOf(const PlacementRecord& record) {
    PlacementKey key;
    bool terminated = false;
    const std::string_view name = nameOf(record, terminated);
    std::memcpy(key.name.data(), name.data(), name.size());
    float numbers[12];
    std::memcpy(numbers, &record.position, sizeof numbers);
    for (float& f : numbers)
        if (f == 0) f = 0;
    std::memcpy(key.numbers.data(), numbers, sizeof numbers);
    return key;
}

std::uint64_t hashOf(const PlacementKey& key) {
    // FNV-1a over the key's words.
    std::uint64_t h = 1469598103934665603ull;
    std::uint64_t words[3];
    std::memcpy(words, key.name.data(), sizeof words);
    for (const std::uint64_t w : words) h = (h ^ w) * 1099511628211ull;
    for (const std::uint32_t w : key.numbers) h = (h ^ w) * 1099511628211ull;
    return h ^ (h >> 29);
}

// Two placements of one model at one place and one turn, by a pass of its
// own: the placements sorted by a hash of their keys, and each run of equal
// hashes compared by the keys themselves.
void findDuplicates(const PlacementFile& file, const std::vector<bool>& finiteRecord,
                    FileReport& report) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> hashes;
    hashes.reserve(file.count);
    for (std::uint32_t i = 0; i < file.count; ++i) {
        if (finiteRecord[i]) hashes.emplace_back(hashOf(keyOf(file.records[i])), i);
    }
    std::sort(hashes.begin(), hashes.end());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> found;  // (placement, its first)
    for (std::size_t start = 0; start < hashes.size();) {
        std::size_t end = start + 1;
        while (end < hashes.size() && hashes[end].first == hashes[start].first) ++end;
        for (std::size_t k = start + 1; k < end; ++k) {
            const PlacementKey key = keyOf(file.records[hashes[k].second]);
            for (std::size_t j = start; j < k; ++j) {
                if (keyOf(file.records[hashes[j].second]) == key) {
                    found.emplace_back(hashes[k].second, hashes[j].second);
                    break;
                }
            }
        }
        start = end;
    }
    std::sort(found.begin(), found.end());
    for (const auto& pair : found) {
        const std::uint32_t placement = pair.first, first = pair.second;
        report.add("track-duplicate", [&](std::string& place, std::string& message) {
            place = numbered("placement", placement);
            bool terminated = false;
            message = "the same model '" + std::string(nameOf(file.records[first], terminated)) +
                      "' at the same place and turn as placement " + std::to_string(first);
        });
    }
}

// The models named so far, found by name: the last few names first, as a
// track names a handful of models again and again.
class ModelNames {
public:
    explicit ModelNames(std::vector<NamedModel>& models) : models_(models) {}

    void named(std::string_view name, std::size_t placement) {
        for (const Recent& recent : recent_) {
            if (recent.name == name) {
                ++models_[recent.index].placements;
                return;
            }
        }
        auto [it, added] = byName_.try_emplace(name, models_.size());
        if (added) models_.push_back({std::string(name), placement, 0});
        ++models_[it->second].placements;
        recent_[next_] = {name, it->second};
        next_ = (next_ + 1) % recent_.size();
    }

private:
    struct Recent {
        std::string_view name;  // in the file's records, which outlive this
        std::size_t index = SIZE_MAX;
    };
    std::vector<NamedModel>& models_;
    std::unordered_map<std::string_view, std::size_t> byName_;
    std::array<Recent, 8> recent_{};
    std::size_t next_ = 0;
};

}  // namespace

namespace check_detail {

Extent checkPlacementRecords(const PlacementFile& file, FileReport& report,
                             std::vector<NamedModel>* models) {
    Extent extent;
    std::vector<bool> finiteRecord(file.count, false);
    std::vector<std::size_t> starts;
    std::vector<NamedModel> unused;
    ModelNames names(models ? *models : unused);
    for (std::size_t i = 0; i < file.count; ++i) {
        const PlacementRecord& record = file.records[i];
        bool terminated = false;
        const std::string_view name = nameOf(record, terminated);
        if (!terminated) {
            report.add("track-name-unterminated", numbered("placement", i),
                       "the name fills all 24 bytes with no closing zero byte; the suite does not "
                       "know how the game reads it");
        }
        if (name.empty()) {
            report.add("track-name-bytes", numbered("placement", i),
                       "the name is empty: no model file has it");
        } else if (const int bad = badNameByte(name); bad >= 0) {
            report.add("track-name-bytes", [&](std::string& place, std::string& message) {
                char byte[8];
                std::snprintf(byte, sizeof byte, "0x%02X", bad);
                place = numbered("placement", i);
                message = "the name '" + std::string(name) + "' holds the byte " + byte +
                          ", which a file name cannot hold";
            });
        }
        const bool start = isStartName(name);
        if (start) starts.push_back(i);
        if (models && !start && !name.empty()) names.named(name, i);
        const bool finitePosition = finite(record.position);
        bool finiteRotation = true;
        for (const float f : record.rotation) finiteRotation = finiteRotation && std::isfinite(f);
        if (!finitePosition || !finiteRotation) {
            report.add("not-finite", numbered("placement", i),
                       std::string(!finitePosition ? "the position" : "the rotation") +
                           (!finitePosition && !finiteRotation ? " and the rotation are" : " is") +
                           " not finite");
            continue;
        }
        finiteRecord[i] = true;
        const Vec3& p = record.position;
        if (!extent.any) {
            extent.low = extent.high = p;
            extent.any = true;
        } else {
            extent.low = {std::min(extent.low.x, p.x), std::min(extent.low.y, p.y),
                          std::min(extent.low.z, p.z)};
            extent.high = {std::max(extent.high.x, p.x), std::max(extent.high.y, p.y),
                           std::max(extent.high.z, p.z)};
        }
        std::string detail;
        if (const char* fault = rotationFault(record.rotation, detail)) {
            report.add("track-rotation", numbered("placement", i), fault + detail);
        }
    }
    if (starts.empty()) {
        report.add("track-start-none", "",
                   "no placement of the start position's marker startpos: zostart finds no start");
    }
    for (std::size_t k = 1; k < starts.size(); ++k) {
        report.add("track-start-many", [&](std::string& place, std::string& message) {
            place = numbered("placement", starts[k]);
            message = "another start position: placement " + std::to_string(starts[0]) +
                      " is one already";
        });
    }
    findDuplicates(file, finiteRecord, report);
    return extent;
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
    const platform::FileHandle stream = platform::openForReading(path);
    return stream || errno != ENOENT;
}

}  // namespace

std::vector<FileReport> checkTrack(const std::string& finPath, const CheckOptions& options) {
    std::vector<FileReport> reports;
    reports.emplace_back(finPath);
    if (fileKindOf(finPath) != FileKind::Placements) {
        reports[0].add("file-kind", "", "a track is checked by its placement file (.fin)");
        return reports;
    }
    PlacementFile file;
    if (!loadCheckedPlacements(finPath, file, reports[0])) return reports;
    std::vector<NamedModel> models;
    const Extent extent = checkPlacementRecords(file, reports[0], &models);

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
        if (!opened) {
            const auto lines = capture.take();
            reports[0].add("file-read", "",
                           lines.empty() ? std::string("the models' folder cannot be read")
                                         : withoutLineEnd(lines.back().text));
        }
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
            InstanceMesh mesh;
            if (loadCheckedMesh(*path, mesh, modelReport)) {
                checkMeshContent(mesh, modelReport);
                if (options.sheetImages)
                    checkSheetPictures(mesh, *options.sheetImages, verdicts, modelReport);
            }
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
