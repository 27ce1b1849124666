/*
 * Turns a glTF primitive into checked views of its attributes and indices, without copying their
 * bytes. Each accessor is followed through its buffer view to its buffer, and every step is
 * bounded, because the readers of Elements make no checks of their own. The views point into the
 * model's buffers, so the model must stay alive and unchanged while they are used. Positions are
 * resolved first: their count becomes the vertex count that the other attributes must match.
 */
#include "gltf/accessors.h"

namespace zo {

namespace gltfparts {

namespace {

// An accessor without a buffer view holds zeros: every element reads this.
const unsigned char kZeros[64] = {};  // a matrix of four-byte numbers

// Elements takes any type it does not list for a four-byte unsigned integer, so unknown types have
// to be stopped here.
bool componentTypeKnown(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool viewAccessor(const tinygltf::Model& model, int index, Elements& out, std::string& why) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) {
        why = "refers to an accessor it does not have";
        return false;
    }
    const tinygltf::Accessor& accessor = model.accessors[static_cast<std::size_t>(index)];
    // The import makes every accessor it reads plain first (makePlain).
    if (accessor.sparse.isSparse) {
        why = "holds a sparse accessor it cannot read";
        return false;
    }
    const int components =
        tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type));
    // The upper bound also keeps the largest element, 16 components of 4 bytes, within the 64
    // bytes of kZeros.
    if (!componentTypeKnown(accessor.componentType) || components < 1 || components > 16) {
        why = "holds an accessor of an unknown type";
        return false;
    }
    // From here on `out` is written even if a later check refuses the accessor, so its contents
    // count only when the result is true.
    out.componentType = accessor.componentType;
    out.components = components;
    out.normalized = accessor.normalized;
    out.count = accessor.count;
    const std::size_t elementSize =
        Elements::componentSize(accessor.componentType) * static_cast<std::size_t>(components);
    if (accessor.bufferView < 0) {
        // Its elements take no room in the file, so only the model bounds
        // their number: more than a model's corners are refused before the
        // import allocates anything for them.
        if (accessor.count > kMaxCorners) {
            why = "holds an accessor of " + std::to_string(accessor.count) +
                  " elements without data; a model uses at most " + std::to_string(kMaxCorners);
            return false;
        }
        out.data = kZeros;
        // With a stride of zero every element starts at the same zeros, whatever the count.
        out.stride = 0;
        return true;
    }
    if (static_cast<std::size_t>(accessor.bufferView) >= model.bufferViews.size()) {
        why = "refers to a buffer view it does not have";
        return false;
    }
    const tinygltf::BufferView& view =
        model.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size()) {
        why = "refers to a buffer it does not have";
        return false;
    }
    const std::vector<unsigned char>& bytes =
        model.buffers[static_cast<std::size_t>(view.buffer)].data;
    // A byteStride of zero means tightly packed elements: three floats give a stride of 12.
    const std::size_t stride = view.byteStride != 0 ? view.byteStride : elementSize;
    // Each extent is held against what is left of the one around it, never
    // added to an offset that the file chose: no sum can wrap.
    const auto fits = [&]() {
        // The offset is tested first, so that the subtraction after it cannot go below zero.
        if (view.byteOffset > bytes.size() || view.byteLength > bytes.size() - view.byteOffset)
            return false;
        if (accessor.byteOffset > view.byteLength) return false;
        const std::size_t room = view.byteLength - accessor.byteOffset;
        // An empty accessor needs no room, and count - 1 below would wrap.
        if (out.count == 0) return true;
        // Keeps room - elementSize from wrapping. With 100 bytes of room, elements of 12 and a
        // stride of 16, (100 - 12) / 16 = 5, so up to 6 elements fit: the last starts at 80 and
        // ends at 92.
        if (elementSize > room) return false;
        // The last element starts stride * (count - 1) bytes in; stride is at
        // least elementSize, so not zero.
        return out.count - 1 <= (room - elementSize) / stride;
    };
    // The stride is tested before fits() runs, because fits() divides by it.
    if (stride < elementSize || !fits()) {
        why = "is truncated: an accessor reaches beyond its buffer";
        return false;
    }
    out.data = bytes.data() + view.byteOffset + accessor.byteOffset;
    out.stride = stride;
    return true;
}

// Dividing what is left avoids a product that could overflow. With 10 triangles left and 3 copies,
// 10 / 3 = 3: a primitive of 3 triangles passes and adds 9, one of 4 is refused. A refusal leaves
// the total as it was, so it never passes kMaxTriangles and the subtraction cannot wrap.
bool GatherLimit::admit(std::size_t triangles, std::size_t copies) {
    if (copies != 0 && triangles > (kMaxTriangles - triangles_) / copies)
        return refuse(path_, tooMany("polygons"));
    triangles_ += triangles * copies;
    return true;
}

bool readPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive,
                   const std::string& path, GatherLimit& limit, PrimitiveData& d, int uvSet) {
    if (primitive.mode != TINYGLTF_MODE_TRIANGLES &&
        primitive.mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
        primitive.mode != TINYGLTF_MODE_TRIANGLE_FAN) {
        return refuse(path, "holds primitives that are not triangles (mode " +
                                std::to_string(primitive.mode) + ")");
    }
    d.mode = primitive.mode;
    std::string why;
    // A missing attribute is no failure: it only leaves `has` false. One that is present must have
    // exactly one element per vertex, so that an index checked against vertexCount is good for
    // every attribute.
    const auto attribute = [&](const char* name, Elements& e, bool& has, int minComponents,
                               int maxComponents) {
        const auto it = primitive.attributes.find(name);
        has = it != primitive.attributes.end();
        if (!has) return true;
        if (!viewAccessor(model, it->second, e, why)) return refuse(path, why);
        if (e.components < minComponents || e.components > maxComponents ||
            e.count != d.vertexCount)
            return refuse(path, std::string("has a ") + name + " attribute of the wrong shape");
        return true;
    };
    const auto positions = primitive.attributes.find("POSITION");
    if (positions == primitive.attributes.end())
        return refuse(path, "has a primitive without positions");
    if (!viewAccessor(model, positions->second, d.position, why)) return refuse(path, why);
    if (d.position.components != 3) return refuse(path, "has positions that are not 3-D");
    // Must be set before `attribute` is first called, which compares each count with it.
    d.vertexCount = d.position.count;
    bool ignored;
    if (!attribute("POSITION", d.position, ignored, 3, 3) ||
        !attribute("NORMAL", d.normal, d.hasNormal, 3, 3) ||
        !attribute(("TEXCOORD_" + std::to_string(uvSet)).c_str(), d.uv, d.hasUv, 2, 2) ||
        !attribute("COLOR_0", d.color, d.hasColor, 3, 4))
        return false;
    // A list's every three corners make a triangle; a strip's or a fan's
    // every corner from the third on ends one.
    const auto trianglesOf = [&d](std::size_t corners) {
        // Seven corners make 2 triangles in a list and 5 in a strip or fan; fewer than three make
        // none, and without that test corners - 2 would wrap.
        if (d.mode == TINYGLTF_MODE_TRIANGLES) return corners / 3;
        return corners < 3 ? 0 : corners - 2;
    };
    // A negative value means the primitive has no indices and its vertices are taken in order.
    if (primitive.indices >= 0) {
        d.hasIndices = true;
        if (!viewAccessor(model, primitive.indices, d.indices, why)) return refuse(path, why);
        // Signed and float types are refused because index() casts to an unsigned number, which
        // cannot carry a negative value.
        if (d.indices.components != 1 ||
            (d.indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
             d.indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
             d.indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
            return refuse(path, "has indices of a wrong type");
        // Admitted before the scan below, so that a primitive over the limit costs no pass over
        // its indices.
        if (!limit.admit(trianglesOf(d.indices.count))) return false;
        // cornerIndex hands out these values unchecked, so each one is tested here.
        for (std::size_t i = 0; i < d.indices.count; ++i)
            if (d.indices.index(i) >= d.vertexCount)
                return refuse(path, "has an index beyond its vertices");
    } else {
        if (!limit.admit(trianglesOf(d.vertexCount))) return false;
    }
    const std::size_t corners = d.hasIndices ? d.indices.count : d.vertexCount;
    // Seven corners in a list would count as 2 triangles with one corner left over. Strips and
    // fans may have any length; a short one just gives no triangles.
    if (d.mode == TINYGLTF_MODE_TRIANGLES && corners % 3 != 0)
        return refuse(path, "has a triangle list with a partial triangle");
    d.triangleCount = trianglesOf(corners);
    return true;
}

}  // namespace gltfparts

}  // namespace zo
