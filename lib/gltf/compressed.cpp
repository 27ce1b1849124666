// Compressed geometry made plain: meshopt's buffer views through
// meshoptimizer's decoders, Draco's primitives through Draco's. A build
// without one of the libraries (the Windows and browser builds) decodes none
// of that kind: a file that requires it was refused before, and one that
// merely uses it holds plain data beside it, which is read instead.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "gltf/extensions.h"

#ifdef ZO_GLTF_MESHOPT
#include <dlfcn.h>
#include <meshoptimizer.h>
#endif
#ifdef ZO_GLTF_DRACO
#include <draco/attributes/attribute_quantization_transform.h>
#include <draco/compression/config/compression_shared.h>
#include <draco/compression/decode.h>
#include <draco/compression/point_cloud/point_cloud_decoder.h>
#include <draco/core/varint_decoding.h>
#include <draco/metadata/geometry_metadata.h>
#include <draco/metadata/metadata_decoder.h>
#endif

namespace zo {

namespace gltfparts {

// Answers from the same macro that compiles the body of decodeDracoPrimitives, so the answer and
// the decoder cannot disagree within one build.
bool decodesDraco() {
#ifdef ZO_GLTF_DRACO
    return true;
#else
    return false;
#endif
}

namespace {

#ifdef ZO_GLTF_MESHOPT
// The meshopt decoder's functions, from its shared library, loaded the first
// time a file holds meshopt data: the library is built on the C++ runtime's
// shared library, which would otherwise be loaded and bound at every start
// of a program that never needs it. Its functions take and give plain bytes,
// so that the two copies of the runtime never share an object.
struct MeshoptDecoder {
    // The codecs' functions, as the library's header declares them.
    using Codec = int (*)(void*, std::size_t, std::size_t, const unsigned char*, std::size_t);
    using Filter = void (*)(void*, std::size_t, std::size_t);
    Codec vertexBuffer = nullptr;
    Codec indexBuffer = nullptr;
    Codec indexSequence = nullptr;
    Filter filterOct = nullptr;
    Filter filterQuat = nullptr;
    Filter filterExp = nullptr;
};

template <typename F>
bool bind(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

// The decoder, or null where the system lacks its library (its files are
// then refused as in a build without it).
const MeshoptDecoder* meshoptDecoder() {
    static const MeshoptDecoder decoder = [] {
        MeshoptDecoder d;
        void* library = dlopen(ZO_GLTF_MESHOPT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) return d;
        if (!bind(library, "meshopt_decodeVertexBuffer", d.vertexBuffer) ||
            !bind(library, "meshopt_decodeIndexBuffer", d.indexBuffer) ||
            !bind(library, "meshopt_decodeIndexSequence", d.indexSequence) ||
            !bind(library, "meshopt_decodeFilterOct", d.filterOct) ||
            !bind(library, "meshopt_decodeFilterQuat", d.filterQuat) ||
            !bind(library, "meshopt_decodeFilterExp", d.filterExp))
            return MeshoptDecoder{};
        return d;
    }();
    return decoder.vertexBuffer ? &decoder : nullptr;
}
#endif

}  // namespace

bool decodesMeshopt() {
#ifdef ZO_GLTF_MESHOPT
    return meshoptDecoder() != nullptr;
#else
    return false;
#endif
}

namespace {

// Gives back refuse's false, so a decoder can report and fail in one return statement. With
// neither library built in nothing calls it, hence the attribute.
[[maybe_unused]] bool notDecodable(const std::string& path, const char* kind) {
    return refuse(path, std::string("holds ") + kind + " data it cannot decode");
}

// An absent key is no error: it yields `fallback`. A key that is there but is negative or no whole
// number gives false and leaves `out` unset. Callers pass SIZE_MAX as the fallback of a required
// number, which their range checks then reject.
[[maybe_unused]] bool numberOf(const tinygltf::Value& object, const char* key, std::size_t& out,
                               std::size_t fallback) {
    long v;
    if (!object.IsObject() || !object.Has(key)) {
        out = fallback;
        return true;
    }
    if (!hasNumber(object, key, v) || v < 0) return false;
    out = static_cast<std::size_t>(v);
    return true;
}

[[maybe_unused]] std::string textOf(const tinygltf::Value& object, const char* key,
                                    const char* fallback) {
    if (!object.IsObject() || !object.Has(key)) return fallback;
    const tinygltf::Value& v = object.Get(key);
    return v.IsString() ? v.Get<std::string>() : std::string();
}

#ifdef ZO_GLTF_DRACO
// A count of a Draco stream's connectivity: a plain 32-bit number before
// `plainBefore` of the stream's version, a varint from it on.
bool dracoCount(draco::DecoderBuffer& in, const draco::DracoHeader& header,
                std::uint16_t plainBefore, std::uint32_t& out) {
    const std::uint16_t version =
        static_cast<std::uint16_t>(header.version_major << 8 | header.version_minor);
    return version < plainBefore ? in.Decode(&out) : draco::DecodeVarint(&out, &in);
}

// Draco's decoder sizes its tables from the counts its stream claims, before
// it has read the data that would bear them out, so they are read here first
// and held against what a model can use: at most kMaxTriangles faces and
// kMaxCorners points (every corner a vertex of its own). Empty when the
// stream's claims fit; the refusal's cause when not.
std::string dracoClaims(const unsigned char* bytes, std::size_t length, bool& decodable) {
    decodable = true;
    draco::DecoderBuffer in;
    in.Init(reinterpret_cast<const char*>(bytes), length);
    draco::DracoHeader header;
    if (!draco::PointCloudDecoder::DecodeHeader(&in, &header).ok() ||
        header.encoder_type != draco::TRIANGULAR_MESH) {
        decodable = false;
        return {};
    }
    if (header.flags & METADATA_FLAG_MASK) {
        draco::GeometryMetadata metadata;
        if (!draco::MetadataDecoder().DecodeGeometryMetadata(&in, &metadata)) {
            decodable = false;
            return {};
        }
    }
    std::uint32_t faces = 0, points = 0, splits = 0, newVertices = 0;
    bool read;
    if (header.encoder_method == draco::MESH_SEQUENTIAL_ENCODING) {
        read = dracoCount(in, header, 0x0202, faces) && dracoCount(in, header, 0x0202, points);
    } else if (header.encoder_method == draco::MESH_EDGEBREAKER_ENCODING) {
        std::uint8_t traversal;
        std::uint32_t symbols = 0;
        std::uint8_t attributeData;
        const std::uint16_t version =
            static_cast<std::uint16_t>(header.version_major << 8 | header.version_minor);
        read = in.Decode(&traversal) && (version >= 0x0202 || in.Decode(&newVertices)) &&
               dracoCount(in, header, 0x0200, points) && dracoCount(in, header, 0x0200, faces) &&
               in.Decode(&attributeData) && dracoCount(in, header, 0x0200, symbols) &&
               dracoCount(in, header, 0x0200, splits);
    } else {
        read = false;
    }
    if (!read) {
        decodable = false;
        return {};
    }
    if (faces > kMaxTriangles)
        return "holds a Draco mesh of " + std::to_string(faces) +
               " triangles; a model uses at most " + std::to_string(kMaxTriangles);
    // The corner table also makes room for a vertex of each split symbol, and
    // the older streams name their new vertices apart.
    const std::uint64_t claimed =
        std::max(std::uint64_t{points} + splits, std::uint64_t{newVertices});
    if (claimed > kMaxCorners)
        return "holds a Draco mesh of " + std::to_string(claimed) +
               " points; a model uses at most " + std::to_string(kMaxCorners);
    return {};
}
#endif

}  // namespace

bool decodeMeshoptViews([[maybe_unused]] tinygltf::Model& model,
                        [[maybe_unused]] const std::string& path,
                        [[maybe_unused]] std::size_t& budget) {
#ifdef ZO_GLTF_MESHOPT
    constexpr const char* kMeshopt = "EXT_meshopt_compression";
    for (std::size_t v = 0; v < model.bufferViews.size(); ++v) {
        const auto it = model.bufferViews[v].extensions.find(kMeshopt);
        if (it == model.bufferViews[v].extensions.end()) continue;
        // Without the decoder's library the file is read as a build without
        // the decoder reads it: its plain data, where it has some.
        const MeshoptDecoder* const meshopt = meshoptDecoder();
        if (!meshopt) return true;
        const tinygltf::Value& e = it->second;
        std::size_t buffer, offset, length, stride, count;
        if (!numberOf(e, "buffer", buffer, SIZE_MAX) || !numberOf(e, "byteOffset", offset, 0) ||
            !numberOf(e, "byteLength", length, SIZE_MAX) || !numberOf(e, "byteStride", stride, 0) ||
            !numberOf(e, "count", count, SIZE_MAX) || buffer >= model.buffers.size() ||
            stride == 0 || count == SIZE_MAX)
            return notDecodable(path, "meshopt");
        const std::vector<unsigned char>& source = model.buffers[buffer].data;
        if (offset > source.size() || length > source.size() - offset)
            return refuse(path, "is truncated: an accessor reaches beyond its buffer");
        // One view serves one accessor, and none a model can use has more
        // elements than a model has corners.
        if (count > kMaxCorners)
            return refuse(path, "holds a meshopt buffer view of " + std::to_string(count) +
                                    " elements; a model uses at most " +
                                    std::to_string(kMaxCorners));
        if (count > budget / stride) return refuse(path, "is too large for a model");
        const std::string mode = textOf(e, "mode", "");
        const std::string filter = textOf(e, "filter", "NONE");
        // What so many bytes can decode to at most, held before anything is
        // allocated: the vertex codec spends at least two bits on a byte of
        // sixteen vertices, the index codec a byte on a triangle, the
        // sequence codec a byte on an index.
        const bool fits = mode == "ATTRIBUTES"  ? count * stride / 64 <= length + 64
                          : mode == "TRIANGLES" ? count / 3 <= length
                                                : count <= length;
        if (!fits) return notDecodable(path, "meshopt");
        std::vector<unsigned char> out(count * stride);
        const unsigned char* in = source.data() + offset;
        // Each decoder asserts its sizes; a file's are checked here first.
        int result = -1;
        if (mode == "ATTRIBUTES" && stride % 4 == 0 && stride <= 256) {
            result = meshopt->vertexBuffer(out.data(), count, stride, in, length);
        } else if (mode == "TRIANGLES" && count % 3 == 0 && (stride == 2 || stride == 4)) {
            result = meshopt->indexBuffer(out.data(), count, stride, in, length);
        } else if (mode == "INDICES" && (stride == 2 || stride == 4)) {
            result = meshopt->indexSequence(out.data(), count, stride, in, length);
        }
        if (result == 0 && filter != "NONE") {
            if (mode != "ATTRIBUTES") {
                result = -1;
            } else if (filter == "OCTAHEDRAL" && (stride == 4 || stride == 8)) {
                meshopt->filterOct(out.data(), count, stride);
            } else if (filter == "QUATERNION" && stride == 8) {
                meshopt->filterQuat(out.data(), count, stride);
            } else if (filter == "EXPONENTIAL") {
                meshopt->filterExp(out.data(), count, stride);
            } else {
                result = -1;
            }
        }
        if (result != 0) return notDecodable(path, "meshopt");
        budget -= out.size();
        const std::size_t size = out.size();
        tinygltf::Buffer decoded;
        decoded.data = std::move(out);
        model.buffers.push_back(std::move(decoded));
        tinygltf::BufferView& view = model.bufferViews[v];
        view.buffer = static_cast<int>(model.buffers.size() - 1);
        view.byteOffset = 0;
        view.byteLength = size;
        view.extensions.erase(kMeshopt);
    }
#endif
    return true;
}

bool decodeDracoPrimitives([[maybe_unused]] tinygltf::Model& model,
                           [[maybe_unused]] const std::string& path,
                           [[maybe_unused]] std::size_t& budget,
                           [[maybe_unused]] PositionSteps& steps) {
#ifdef ZO_GLTF_DRACO
    constexpr const char* kDraco = "KHR_draco_mesh_compression";
    for (tinygltf::Mesh& mesh : model.meshes) {
        for (tinygltf::Primitive& primitive : mesh.primitives) {
            const auto it = primitive.extensions.find(kDraco);
            if (it == primitive.extensions.end()) continue;
            const tinygltf::Value& e = it->second;
            std::size_t view;
            if (!numberOf(e, "bufferView", view, SIZE_MAX) || view >= model.bufferViews.size() ||
                !e.Has("attributes") || !e.Get("attributes").IsObject())
                return notDecodable(path, "Draco");
            const tinygltf::BufferView& compressed = model.bufferViews[view];
            const std::vector<unsigned char>* bytes =
                compressed.buffer >= 0 &&
                        static_cast<std::size_t>(compressed.buffer) < model.buffers.size()
                    ? &model.buffers[static_cast<std::size_t>(compressed.buffer)].data
                    : nullptr;
            if (!bytes || compressed.byteOffset > bytes->size() ||
                compressed.byteLength > bytes->size() - compressed.byteOffset)
                return refuse(path, "is truncated: an accessor reaches beyond its buffer");
            const unsigned char* stream = bytes->data() + compressed.byteOffset;
            bool decodable;
            if (const std::string cause = dracoClaims(stream, compressed.byteLength, decodable);
                !cause.empty())
                return refuse(path, cause);
            if (!decodable) return notDecodable(path, "Draco");
            draco::DecoderBuffer in;
            in.Init(reinterpret_cast<const char*>(stream), compressed.byteLength);
            draco::Decoder decoder;
            // Quantized positions come as Draco's integers and its steps.
            decoder.SetSkipAttributeTransform(draco::GeometryAttribute::POSITION);
            auto result = decoder.DecodeMeshFromBuffer(&in);
            if (!result.ok()) return notDecodable(path, "Draco");
            const std::unique_ptr<draco::Mesh> decoded = std::move(result).value();
            const std::size_t faces = decoded->num_faces();
            const std::size_t points = decoded->num_points();
            if (faces > budget / 12) return refuse(path, "is too large for a model");
            std::vector<unsigned char> indices(faces * 12);
            for (std::size_t f = 0; f < faces; ++f) {
                const draco::Mesh::Face& face =
                    decoded->face(draco::FaceIndex(static_cast<std::uint32_t>(f)));
                for (std::size_t k = 0; k < 3; ++k) {
                    const std::uint32_t corner = face[k].value();
                    if (corner >= points) return notDecodable(path, "Draco");
                    std::memcpy(indices.data() + 12 * f + 4 * k, &corner, 4);
                }
            }
            budget -= indices.size();
            tinygltf::Accessor plainIndices;
            plainIndices.bufferView = addPlainView(model, std::move(indices));
            plainIndices.byteOffset = 0;
            plainIndices.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
            plainIndices.type = TINYGLTF_TYPE_SCALAR;
            plainIndices.count = faces * 3;
            model.accessors.push_back(plainIndices);
            primitive.indices = static_cast<int>(model.accessors.size() - 1);

            const tinygltf::Value& attributes = e.Get("attributes");
            for (const std::string& name : attributes.Keys()) {
                const tinygltf::Value& id = attributes.Get(name);
                const auto used = primitive.attributes.find(name);
                if (used == primitive.attributes.end()) continue;
                if (!id.IsInt() || id.Get<int>() < 0 || used->second < 0 ||
                    static_cast<std::size_t>(used->second) >= model.accessors.size())
                    return notDecodable(path, "Draco");
                const draco::PointAttribute* attribute =
                    decoded->GetAttributeByUniqueId(static_cast<std::uint32_t>(id.Get<int>()));
                const int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(
                    model.accessors[static_cast<std::size_t>(used->second)].type));
                if (!attribute || components < 1 || components > 4 ||
                    attribute->num_components() != components)
                    return notDecodable(path, "Draco");
                tinygltf::Accessor& accessor =
                    model.accessors[static_cast<std::size_t>(used->second)];
                // The values as the accessor declares them: its component
                // type, normalized where it says so (the stream holds the
                // integers as they are). Positions Draco quantized come back
                // from its own steps, which are kept for the import.
                const draco::AttributeTransformData* transform =
                    attribute->GetAttributeTransformData();
                draco::AttributeQuantizationTransform quantization;
                const bool quantized =
                    attribute->attribute_type() == draco::GeometryAttribute::POSITION &&
                    transform &&
                    transform->transform_type() == draco::ATTRIBUTE_QUANTIZATION_TRANSFORM &&
                    quantization.InitFromAttribute(*attribute) &&
                    quantization.quantization_bits() >= 1 && quantization.quantization_bits() <= 30;
                if (!quantized &&
                    attribute->attribute_type() == draco::GeometryAttribute::POSITION && transform)
                    return notDecodable(path, "Draco");
                const int type = quantized ? TINYGLTF_COMPONENT_TYPE_FLOAT : accessor.componentType;
                const std::size_t size = type == TINYGLTF_COMPONENT_TYPE_BYTE ||
                                                 type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE
                                             ? 1
                                         : type == TINYGLTF_COMPONENT_TYPE_SHORT ||
                                                 type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT
                                             ? 2
                                             : 4;
                const std::size_t elementSize = size * static_cast<std::size_t>(components);
                if (points > budget / elementSize) return refuse(path, "is too large for a model");
                std::vector<unsigned char> values(points * elementSize);
                // Draco's dequantization: its step as a float, then the
                // minimum added.
                const float step =
                    quantized ? quantization.range() /
                                    static_cast<float>((1u << quantization.quantization_bits()) - 1)
                              : 0.0f;
                for (std::size_t p = 0; p < points; ++p) {
                    const draco::AttributeValueIndex at =
                        attribute->mapped_index(draco::PointIndex(static_cast<std::uint32_t>(p)));
                    unsigned char* out = values.data() + p * elementSize;
                    const auto put = [&](auto value) {
                        using T = std::remove_reference_t<decltype(value[0])>;
                        if (!attribute->ConvertValue<T>(at, static_cast<std::int8_t>(components),
                                                        value))
                            return false;
                        std::memcpy(out, value, elementSize);
                        return true;
                    };
                    bool read;
                    if (quantized) {
                        std::int32_t q[4] = {};
                        read = attribute->ConvertValue<std::int32_t>(
                            at, static_cast<std::int8_t>(components), q);
                        float value[4] = {};
                        for (int c = 0; c < components; ++c)
                            value[c] = static_cast<float>(q[c]) * step + quantization.min_value(c);
                        std::memcpy(out, value, elementSize);
                    } else if (type == TINYGLTF_COMPONENT_TYPE_BYTE) {
                        std::int8_t value[4] = {};
                        read = put(value);
                    } else if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
                        std::uint8_t value[4] = {};
                        read = put(value);
                    } else if (type == TINYGLTF_COMPONENT_TYPE_SHORT) {
                        std::int16_t value[4] = {};
                        read = put(value);
                    } else if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
                        std::uint16_t value[4] = {};
                        read = put(value);
                    } else if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
                        std::uint32_t value[4] = {};
                        read = put(value);
                    } else {
                        float value[4] = {};
                        read = put(value);
                    }
                    if (!read) return notDecodable(path, "Draco");
                }
                budget -= values.size();
                accessor.bufferView = addPlainView(model, std::move(values));
                accessor.byteOffset = 0;
                accessor.componentType = type;
                if (quantized) {
                    accessor.normalized = false;
                    steps[used->second] = step;
                }
                accessor.count = points;
                accessor.sparse.isSparse = false;
            }
            primitive.extensions.erase(kDraco);
        }
    }
#endif
    return true;
}

}  // namespace gltfparts

}  // namespace zo
