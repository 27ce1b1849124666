/*
 * Loads a track from its files: the placements, the models they name and, if asked for, its two
 * kinds of nodes. TrackFiles::load runs the steps in turn and publishes the result in track_ once
 * they have all succeeded. loadTrackModels ties records to models by index, asking a ModelFolder
 * for the file behind a name. ModelFolder::open must come before find, because find consults the
 * listing that open took and not the disk.
 */
#include "zo/track.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "zo/ascii.h"
#include "zo/file_access.h"
#include "zo/placement_dump.h"
#include "zo/platform.h"
#include "zo/report.h"
#include "zo/transform.h"

namespace zo {

// Reads the folder once and groups its file names by their lower-case form. A separator is added
// where needed: "tracks" becomes "tracks/", while "C:" and an empty folder stay as they are, since
// a slash would turn them into a root.
bool ModelFolder::open(const std::string& folder) {
    shown_ = folder.empty() ? std::string(".") : folder;
    prefix_ = folder;
    if (!prefix_.empty() && prefix_.back() != '/' && prefix_.back() != '\\' &&
        prefix_.back() != ':')
        prefix_ += '/';
    byFoldedName_.clear();
    warned_.clear();
    std::vector<std::string> names;
    if (!platform::listFolder(folder, names)) {
        reportSystemError("Cannot read folder", shown_);
        return false;
    }
    for (const std::string& name : names) {
        std::string folded = name;
        for (char& c : folded) c = asciiLower(c);
        byFoldedName_[folded].push_back(name);
    }
    // Sorted, so that the fallback choice in find() does not depend on the order in which the
    // system lists files.
    for (auto& [folded, list] : byFoldedName_) std::sort(list.begin(), list.end());
    return true;
}

std::optional<std::string> ModelFolder::find(const std::string& model) {
    const std::string wanted = model + ".prm";
    std::string folded = wanted;
    for (char& c : folded) c = asciiLower(c);
    const auto it = byFoldedName_.find(folded);
    if (it == byFoldedName_.end()) return std::nullopt;
    const std::vector<std::string>& list = it->second;
    // The exact spelling wins; otherwise the first in byte order does. Asked for "Tree" with
    // "TREE.prm" and "tree.prm" present, the result is "TREE.prm", as capitals sort first.
    const bool exact = std::find(list.begin(), list.end(), wanted) != list.end();
    const std::string& chosen = exact ? wanted : list.front();
    // Remembered by the spelling asked for, so repeated lookups of one spelling warn once.
    if (list.size() > 1 && !warned_[model]) {
        warned_[model] = true;
        std::string names;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i > 0) names += i + 1 == list.size() ? " and " : ", ";
            names += '\'';
            names += reportedName(list[i]);
            names += '\'';
        }
        reportMessage("Warning: model files %s in '%s' differ only in letter case; '%s' is used.\n",
                      names.c_str(), shown_.c_str(), reportedName(chosen).c_str());
    }
    return prefix_ + chosen;
}

namespace {

// A track of a million names without a file would otherwise print a million
// lines.
void reportMissingModels(const TrackModels& models, const std::string& folder) {
    // The first kMissingModelsNamed names get a line apiece; the rest are summed up in one closing
    // line.
    std::size_t named = 0, more = 0, morePlacements = 0;
    for (const TrackModels::Model& model : models.models) {
        // The start position is no model to look for: it is drawn as the
        // start marker.
        if (model.mesh || equalIgnoringCase(model.name, kStartModel)) continue;
        if (named == kMissingModelsNamed) {
            ++more;
            morePlacements += model.placements;
            continue;
        }
        ++named;
        reportMessage(
            "Warning: no model file '%s.prm' in '%s'; its %zu placements are drawn as markers.\n",
            reportedName(model.name).c_str(), folder.c_str(), model.placements);
    }
    if (more > 0)
        reportMessage(
            "Warning: no model file for %zu more names in '%s'; their %zu placements are drawn "
            "as markers.\n",
            more, folder.c_str(), morePlacements);
}

}  // namespace

bool loadTrackModels(const PlacementRecord* records, std::size_t count, const std::string& finPath,
                     const std::string& folder, TrackModels& out) {
    // After a false return `out` may be partly filled and must not be used.
    out = {};
    for (std::size_t i = 0; i < count; ++i) {
        if (!placementIsFinite(records[i])) {
            reportMessage(
                "Error: Placement %zu of '%s' has a position or rotation that is not finite.\n",
                i + 1, finPath.c_str());
            return false;
        }
    }
    ModelFolder files;
    if (!files.open(folder)) return false;
    // Each name is looked up once; names that find the same file share it.
    std::map<std::string, std::uint32_t> byName, byPath;
    // The last model found for a record's name bytes, by a hash of them: a
    // track of a few models takes each record's model from here, without
    // making its name and looking it up.
    constexpr std::size_t kRecent = 256;
    // A slot holds the raw name bytes, including those after a terminating zero. Equal names with
    // different bytes there miss this cache but still meet in byName. An index of UINT32_MAX marks
    // an empty slot.
    struct Recent {
        char name[sizeof(PlacementRecord::name)];
        std::uint32_t index = UINT32_MAX;
    };
    std::vector<Recent> recent(kRecent);
    out.modelOfRecord.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char* bytes = records[i].name;
        std::uint64_t words[3];
        static_assert(sizeof words == sizeof records[i].name);
        std::memcpy(words, bytes, sizeof words);
        const std::uint64_t mixed =
            (words[0] * 0x9E3779B97F4A7C15u ^ words[1]) * 0xC2B2AE3D27D4EB4Fu ^ words[2];
        // The shift leaves the top 8 bits, 0 to 255, which matches kRecent; change one and the
        // other must follow. Names that share a slot replace one another, which costs a lookup but
        // not a wrong model, because the bytes are compared.
        Recent& slot = recent[(mixed * 0x9E3779B97F4A7C15u) >> 56];
        if (slot.index != UINT32_MAX && std::memcmp(slot.name, bytes, sizeof slot.name) == 0) {
            out.modelOfRecord[i] = slot.index;
            ++out.models[slot.index].placements;
            continue;
        }
        const std::string name = placementModelName(records[i]);
        auto known = byName.find(name);
        if (known == byName.end()) {
            const std::optional<std::string> path = files.find(name);
            std::uint32_t index;
            // "tree" and "TREE" may find one file. The second then takes the first's index, and
            // the mesh is not loaded again.
            const auto samePath = path ? byPath.find(*path) : byPath.end();
            if (samePath != byPath.end()) {
                index = samePath->second;
            } else {
                index = static_cast<std::uint32_t>(out.models.size());
                TrackModels::Model& model = out.models.emplace_back();
                model.name = name;
                if (path) {
                    model.path = *path;
                    model.mesh = std::make_unique<InstanceMesh>();
                    // A missing file leaves the mesh null and loading goes on, but a file that is
                    // there and cannot be loaded fails the whole track.
                    if (!model.mesh->loadRegularFile(*path, MeshForm::Prm)) return false;
                    byPath[*path] = index;
                }
            }
            known = byName.emplace(name, index).first;
        }
        out.modelOfRecord[i] = known->second;
        ++out.models[known->second].placements;
        std::memcpy(slot.name, bytes, sizeof slot.name);
        slot.index = known->second;
    }
    reportMissingModels(out, files.shownName());
    return true;
}

bool TrackFiles::load(const std::string& finPath, const std::string& modelFolder,
                      const std::optional<std::string>& posNodesPath,
                      const std::optional<std::string>& aiNodesPath, std::size_t mostPlacements) {
    // Emptied first and filled last, so a failed load leaves no pointers to half-loaded data. The
    // pointers lead into this object's own members, and so hold only while it stays in place and
    // is not loaded again.
    track_ = {};
    if (!placements_.load(finPath)) return false;
    // Checked before any model is loaded, so an oversized track is refused early.
    if (placements_.recordCount() > mostPlacements) {
        reportMessage("Error: Track '%s' has %zu placements; a scene holds at most %zu.\n",
                      finPath.c_str(), placements_.recordCount(), mostPlacements);
        return false;
    }
    if (!loadTrackModels(placements_.recordData(), placements_.recordCount(), finPath, modelFolder,
                         models_))
        return false;
    if (posNodesPath && !posNodes_.load(*posNodesPath)) return false;
    if (aiNodesPath && !aiNodes_.load(*aiNodesPath)) return false;
    track_.path = finPath;
    track_.records = placements_.recordData();
    track_.recordCount = placements_.recordCount();
    track_.models = &models_;
    if (posNodesPath) {
        track_.posNodes = posNodes_.recordData();
        track_.posNodeCount = posNodes_.recordCount();
        track_.posNodesPath = *posNodesPath;
    }
    if (aiNodesPath) {
        track_.aiNodes = aiNodes_.recordData();
        track_.aiNodeCount = aiNodes_.recordCount();
        track_.aiNodesPath = *aiNodesPath;
    }
    return true;
}

bool loadPlacementsIfAny(const std::string& path, PlacementFile& file, bool& exists) {
    // No file is no error: the result is true, `exists` is false and `file` is left untouched.
    exists = !platform::holdsNoFileToReplace(path);
    return !exists || file.load(path);
}

}  // namespace zo
