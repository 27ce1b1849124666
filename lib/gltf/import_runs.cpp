#include "gltf/import_runs.h"

#include <array>
#include <cstddef>
#include <utility>

#include "gltf/files.h"

namespace zo {

namespace gltfparts {

namespace {

// Where the parser is, for the six levels of meshes[m].primitives[p].extras
// .quads: the kind of each container open at a level and the name the last
// member there was given.
enum class Name : unsigned char { Other, Meshes, Primitives, Extras, Quads };

Name nameOf(const std::string& key) {
    if (key == "meshes") return Name::Meshes;
    if (key == "primitives") return Name::Primitives;
    if (key == "extras") return Name::Extras;
    if (key == "quads") return Name::Quads;
    return Name::Other;
}

}  // namespace

// Names the buffers of `document`, all of which the binary chunk (of
// `chunkLength` bytes) holds, by glbChunkUri; false, with none named, where
// one is not plain or has a URI of its own (which, decoded, might read as
// one of those names).
bool nameChunkBuffers(nlohmann::json& document, std::uint64_t chunkLength) {
    const auto buffers = document.find("buffers");
    if (buffers == document.end() || !buffers->is_array() || buffers->empty()) return false;
    for (const nlohmann::json& buffer : *buffers) {
        if (!buffer.is_object() || buffer.contains("uri")) return false;
        const auto length = buffer.find("byteLength");
        if (length == buffer.end() || !length->is_number_unsigned() ||
            length->get<std::uint64_t>() == 0 || length->get<std::uint64_t>() > chunkLength)
            return false;
    }
    for (nlohmann::json& buffer : *buffers)
        buffer["uri"] = glbChunkUri(buffer["byteLength"].get<std::uint64_t>());
    return true;
}

std::optional<std::string> setRunsAside(std::string_view json, RunsAside& aside,
                                        std::uint64_t chunkLength, bool* chunkNamed) {
    aside.clear();
    if (chunkNamed) *chunkNamed = false;
    if (json.find("\"zotools\"") == std::string_view::npos) return std::nullopt;
    constexpr int kRunsLevel = 6;
    std::array<bool, kRunsLevel> isObject{};
    std::array<Name, kRunsLevel + 1> names{};
    const auto atRuns = [&] {
        return isObject[0] && names[1] == Name::Meshes && !isObject[1] && isObject[2] &&
               names[3] == Name::Primitives && !isObject[3] && isObject[4] &&
               names[5] == Name::Extras && isObject[5] && names[6] == Name::Quads;
    };
    using Event = nlohmann::json::parse_event_t;
    nlohmann::json document = nlohmann::json::parse(
        json.begin(), json.end(),
        [&](int depth, Event event, nlohmann::json& parsed) {
            if (depth > kRunsLevel) return true;
            const auto level = static_cast<std::size_t>(depth);
            switch (event) {
                case Event::object_start:
                case Event::array_start:
                    if (depth < kRunsLevel) isObject[level] = event == Event::object_start;
                    // A member's own container: the names below it are its own.
                    for (std::size_t d = level + 1; d < names.size(); ++d) names[d] = Name::Other;
                    return true;
                case Event::key:
                    names[level] = nameOf(parsed.get_ref<const std::string&>());
                    return true;
                case Event::object_end:
                case Event::array_end:
                case Event::value:
                    // A value of the runs' member ends: its place takes its index.
                    if (depth == kRunsLevel && atRuns()) {
                        aside.push_back(std::move(parsed));
                        parsed = aside.size() - 1;
                    }
                    return true;
            }
            return true;
        },
        false);
    if (document.is_discarded()) {
        aside.clear();
        return std::nullopt;
    }
    if (chunkNamed && chunkLength != 0 && json.find(kGlbChunkUri) == std::string_view::npos)
        *chunkNamed = nameChunkBuffers(document, chunkLength);
    return document.dump();
}

void putRunsBack(tinygltf::Model& model, RunsAside& aside) {
    if (aside.empty()) return;
    for (tinygltf::Mesh& mesh : model.meshes) {
        for (tinygltf::Primitive& primitive : mesh.primitives) {
            if (!primitive.extras.IsObject() || !primitive.extras.Has("quads")) continue;
            auto& members = primitive.extras.Get<tinygltf::Value::Object>();
            const tinygltf::Value& index = members["quads"];
            // Every value there is an index: each runs' member was given one.
            if (!index.IsInt() || index.Get<int>() < 0 ||
                static_cast<std::size_t>(index.Get<int>()) >= aside.size())
                continue;
            tinygltf::Value runs = gltfValueOf(aside[static_cast<std::size_t>(index.Get<int>())]);
            // The reader keeps no member without a value, and no extras
            // without a member.
            if (runs.Type() == tinygltf::NULL_TYPE) {
                members.erase("quads");
                if (members.empty()) primitive.extras = tinygltf::Value();
            } else {
                members["quads"] = std::move(runs);
            }
        }
    }
    aside.clear();
}

}  // namespace gltfparts

}  // namespace zo
