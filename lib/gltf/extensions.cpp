#include "gltf/extensions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "gltf/accessors.h"
#include "gltf/glb.h"

namespace zo {

namespace gltfparts {

namespace {

constexpr const char* kDraco = "KHR_draco_mesh_compression";
constexpr const char* kMeshopt = "EXT_meshopt_compression";

// What a required extension may ask of the import and it still gives the
// model the file shows: extensions of the geometry it reads, those that
// only change how a surface is shaded or how a picture is stored, and those
// that only add objects beside the meshes (lights, metadata, animations of
// properties), none of which the model holds.
bool honoured(const std::string& name) {
    static const std::set<std::string> kRead = {
        "KHR_mesh_quantization", "KHR_texture_transform",  "EXT_mesh_gpu_instancing",
        "KHR_texture_basisu",    "EXT_texture_webp",       "EXT_texture_avif",
        "KHR_lights_punctual",   "EXT_lights_image_based", "EXT_lights_ies",
        "KHR_xmp_json_ld",       "KHR_animation_pointer",
    };
    if (kRead.count(name) != 0 || name.rfind("KHR_materials_", 0) == 0) return true;
    if (name == kDraco) return decodesDraco();
    if (name == kMeshopt) return decodesMeshopt();
    return false;
}

constexpr const char* kEmptyFallback = "data:application/octet-stream;base64,AAAAAA==";

// The readier's changes for the glTF reader: meshopt's fallback buffers,
// which hold no bytes, get four (the reader wants a buffer's bytes present),
// and Draco's indices the Draco view as theirs (the reader wants indices over
// a view); their data is replaced by what the decoders make before anything
// reads it.
bool readyForReader(nlohmann::json& doc) {
    bool changed = false;
    const auto objectAt = [](nlohmann::json& parent, const char* key) -> nlohmann::json* {
        if (!parent.is_object()) return nullptr;
        const auto it = parent.find(key);
        return it != parent.end() && it->is_object() ? &*it : nullptr;
    };
    const auto arrayAt = [](nlohmann::json& parent, const char* key) -> nlohmann::json* {
        if (!parent.is_object()) return nullptr;
        const auto it = parent.find(key);
        return it != parent.end() && it->is_array() ? &*it : nullptr;
    };
    // A URI is percent-encoded only: its '+' is a '+', where the reader
    // would take it for a blank as in a form's data. Written "%2B", the
    // reader's decoding gives it back. A data URI's base64 is not decoded so.
    if (nlohmann::json* buffers = arrayAt(doc, "buffers")) {
        for (nlohmann::json& buffer : *buffers) {
            if (!buffer.is_object()) continue;
            const auto uri = buffer.find("uri");
            if (uri == buffer.end() || !uri->is_string()) continue;
            const std::string text = uri->get<std::string>();
            if (text.find('+') == std::string::npos || text.rfind("data:", 0) == 0) continue;
            std::string encoded;
            for (const char c : text) encoded += c == '+' ? std::string("%2B") : std::string(1, c);
            *uri = encoded;
            changed = true;
        }
    }
    if (nlohmann::json* buffers = arrayAt(doc, "buffers")) {
        for (nlohmann::json& buffer : *buffers) {
            nlohmann::json* extensions = objectAt(buffer, "extensions");
            nlohmann::json* meshopt = extensions ? objectAt(*extensions, kMeshopt) : nullptr;
            // The decoder asked for only where a file holds its data.
            if (!meshopt || !meshopt->value("fallback", false) || buffer.contains("uri") ||
                !decodesMeshopt())
                continue;
            buffer["uri"] = kEmptyFallback;
            buffer["byteLength"] = 4;
            changed = true;
        }
    }
    nlohmann::json* meshes = decodesDraco() ? arrayAt(doc, "meshes") : nullptr;
    nlohmann::json* accessors = arrayAt(doc, "accessors");
    if (!meshes || !accessors) return changed;
    for (nlohmann::json& mesh : *meshes) {
        nlohmann::json* primitives = arrayAt(mesh, "primitives");
        if (!primitives) continue;
        for (nlohmann::json& primitive : *primitives) {
            nlohmann::json* extensions = objectAt(primitive, "extensions");
            nlohmann::json* draco = extensions ? objectAt(*extensions, kDraco) : nullptr;
            if (!draco || !primitive.is_object()) continue;
            const auto view = draco->find("bufferView");
            const auto indices = primitive.find("indices");
            if (view == draco->end() || !view->is_number_unsigned() || indices == primitive.end() ||
                !indices->is_number_unsigned() || indices->get<std::size_t>() >= accessors->size())
                continue;
            nlohmann::json& accessor = (*accessors)[indices->get<std::size_t>()];
            if (!accessor.is_object() || accessor.contains("bufferView")) continue;
            accessor["bufferView"] = *view;
            changed = true;
        }
    }
    return changed;
}

// A range of `count` elements of `size` bytes at `offset` in view `index`:
// its first byte, or null when it does not lie inside the view and its
// buffer.
const unsigned char* rangeOf(const tinygltf::Model& model, int index, std::size_t offset,
                             std::size_t size, std::size_t count) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.bufferViews.size()) return nullptr;
    const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(index)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size())
        return nullptr;
    const std::vector<unsigned char>& bytes =
        model.buffers[static_cast<std::size_t>(view.buffer)].data;
    if (view.byteOffset > bytes.size() || view.byteLength > bytes.size() - view.byteOffset ||
        offset > view.byteLength || (size != 0 && count > (view.byteLength - offset) / size))
        return nullptr;
    return bytes.data() + view.byteOffset + offset;
}

// Accessor `index`, sparse, made a plain one over a buffer of its own: its
// elements (those of its view, or zeros) with the sparse part's written over
// them.
bool densify(tinygltf::Model& model, std::size_t index, const std::string& path,
             std::size_t& budget) {
    tinygltf::Accessor& accessor = model.accessors[index];
    const int components =
        tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type));
    const int size =
        tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(accessor.componentType));
    if (components < 1 || components > 16 || size < 1 || size > 4)
        return refuse(path, "holds an accessor of an unknown type");
    const std::size_t elementSize = static_cast<std::size_t>(size * components);
    // Without a view its elements take no room in the file: only the model
    // bounds their number, as for any accessor without data.
    if (accessor.bufferView < 0 && accessor.count > kMaxCorners)
        return refuse(path, "holds an accessor of " + std::to_string(accessor.count) +
                                " elements without data; a model uses at most " +
                                std::to_string(kMaxCorners));
    if (accessor.count > budget / elementSize) return refuse(path, "is too large for a model");
    std::vector<unsigned char> dense(accessor.count * elementSize, 0);
    std::string why;
    if (accessor.bufferView >= 0) {
        accessor.sparse.isSparse = false;
        Elements base;
        if (!viewAccessor(model, static_cast<int>(index), base, why)) return refuse(path, why);
        for (std::size_t i = 0; i < base.count; ++i)
            std::memcpy(dense.data() + i * elementSize, base.data + i * base.stride, elementSize);
    }
    const auto& sparse = accessor.sparse;
    const int indexType = sparse.indices.componentType;
    const std::size_t indexSize = indexType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? 1
                                  : indexType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2
                                  : indexType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT   ? 4
                                                                                        : 0;
    if (sparse.count < 0 || static_cast<std::size_t>(sparse.count) > accessor.count ||
        indexSize == 0 || sparse.indices.byteOffset < 0 || sparse.values.byteOffset < 0)
        return refuse(path, "has a sparse accessor that does not fit its elements");
    const auto count = static_cast<std::size_t>(sparse.count);
    const unsigned char* indices =
        rangeOf(model, sparse.indices.bufferView,
                static_cast<std::size_t>(sparse.indices.byteOffset), indexSize, count);
    const unsigned char* values =
        rangeOf(model, sparse.values.bufferView, static_cast<std::size_t>(sparse.values.byteOffset),
                elementSize, count);
    if (count != 0 && (!indices || !values))
        return refuse(path, "is truncated: an accessor reaches beyond its buffer");
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t at = 0;
        std::memcpy(&at, indices + i * indexSize, indexSize);  // little-endian, as glTF's
        if (at >= accessor.count)
            return refuse(path, "has a sparse accessor that does not fit its elements");
        std::memcpy(dense.data() + at * elementSize, values + i * elementSize, elementSize);
    }
    budget -= dense.size();
    const int view = addPlainView(model, std::move(dense));
    tinygltf::Accessor& plain = model.accessors[index];
    plain.bufferView = view;
    plain.byteOffset = 0;
    plain.sparse.isSparse = false;
    return true;
}

}  // namespace

int addPlainView(tinygltf::Model& model, std::vector<unsigned char>&& data) {
    tinygltf::BufferView view;
    view.buffer = static_cast<int>(model.buffers.size());
    view.byteLength = data.size();
    model.buffers.emplace_back();
    model.buffers.back().data = std::move(data);
    model.bufferViews.push_back(view);
    return static_cast<int>(model.bufferViews.size() - 1);
}

bool prepareDocument(std::string_view bytes, GltfForm form, const std::string& path,
                     std::string& readied) {
    std::string_view json = bytes;
    if (form == GltfForm::Binary) {
        const GlbParts parts = splitGlb(bytes);
        if (!parts.magic || !parts.jsonFirst || !parts.complete) return true;
        json = parts.json;
    }
    if (json.find("extensionsRequired") == json.npos && json.find(kDraco) == json.npos &&
        json.find(kMeshopt) == json.npos && json.find('+') == json.npos)
        return true;
    nlohmann::json doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return true;
    const auto required = doc.find("extensionsRequired");
    if (required != doc.end() && required->is_array()) {
        for (const nlohmann::json& name : *required) {
            if (name.is_string() && !honoured(name.get<std::string>()))
                return refuse(path, "requires the extension " +
                                        reportedName(name.get<std::string>()) +
                                        ", which this build does not read");
        }
    }
    if (!readyForReader(doc)) return true;
    std::string text = doc.dump();
    if (form == GltfForm::Text) {
        readied = std::move(text);
        return true;
    }
    // The container again, with the new JSON chunk and every chunk after it
    // as it was.
    std::optional<std::string> glb = glbWithJson(bytes, text);
    if (!glb) return refuse(path, "is too large for a model");
    readied = std::move(*glb);
    return true;
}

bool makePlain(tinygltf::Model& model, const std::string& path, std::size_t budget,
               PositionSteps& steps) {
    // Sparse parts may lie in compressed views, and Draco's accessors are
    // never sparse: views first, then primitives, then sparse accessors.
    if (!decodeMeshoptViews(model, path, budget)) return false;
    if (!decodeDracoPrimitives(model, path, budget, steps)) return false;
    std::set<std::size_t> used;
    const auto use = [&](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < model.accessors.size())
            used.insert(static_cast<std::size_t>(index));
    };
    for (const tinygltf::Mesh& mesh : model.meshes)
        for (const tinygltf::Primitive& primitive : mesh.primitives) {
            use(primitive.indices);
            for (const auto& [name, index] : primitive.attributes) use(index);
            for (const auto& target : primitive.targets)
                for (const auto& [name, index] : target) use(index);
        }
    for (const tinygltf::Skin& skin : model.skins) use(skin.inverseBindMatrices);
    for (const tinygltf::Node& node : model.nodes) {
        const auto it = node.extensions.find("EXT_mesh_gpu_instancing");
        if (it == node.extensions.end() || !it->second.Has("attributes")) continue;
        const tinygltf::Value& attributes = it->second.Get("attributes");
        for (const std::string& key : attributes.Keys()) {
            const tinygltf::Value& v = attributes.Get(key);
            if (v.IsInt()) use(v.Get<int>());
        }
    }
    for (const std::size_t index : used)
        if (model.accessors[index].sparse.isSparse && !densify(model, index, path, budget))
            return false;
    return true;
}

}  // namespace gltfparts

}  // namespace zo
