#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "gltf/accessors.h"
#include "gltf/import.h"
#include "gltf/import_scene.h"

namespace zo {

namespace gltfparts {

namespace {

// The sheet a material's name gives: sheetLabel's "sheet A" to "sheet Z", or "sheet" and a
// number, followed by nothing, a space or a '.' (as modellers add ".001").
std::optional<int> sheetOfName(const std::string& name) {
    if (name.rfind("sheet ", 0) != 0 || name.size() < 7) return std::nullopt;
    const auto endsWord = [&](std::size_t at) {
        return at == name.size() || name[at] == ' ' || name[at] == '.';
    };
    const char c = name[6];
    if (c >= 'A' && c < sheetLetter(kLabelLetters) && endsWord(7)) return c - 'A';
    std::size_t at = 6;
    long value = 0;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && value <= 32767)
        value = value * 10 + (name[at++] - '0');
    if (at > 6 && value <= 32767 && endsWord(at)) return static_cast<int>(value);
    return std::nullopt;
}

// KHR_texture_transform's offset, rotation and scale of texture
// coordinates, as the matrix that applies them in that order from the last.
struct UvTransform {
    double m[2][3] = {{1, 0, 0}, {0, 1, 0}};
    TexCoord operator()(const TexCoord& uv) const {
        return {static_cast<float>(m[0][0] * uv.u + m[0][1] * uv.v + m[0][2]),
                static_cast<float>(m[1][0] * uv.u + m[1][1] * uv.v + m[1][2])};
    }
};

struct MaterialTraits {
    std::int16_t texture;
    std::uint16_t flags;
    int uvSet = 0;  // the texture coordinates its base colour texture reads
    UvTransform uvTransform;
};

// The numbers of a JSON array of `n` numbers into `out`; false, `out`
// untouched, for anything else.
bool numbersOf(const tinygltf::Value& object, const char* key, double* out, int n) {
    if (!object.Has(key)) return false;
    const tinygltf::Value& v = object.Get(key);
    if (!v.IsArray() || v.ArrayLen() != static_cast<std::size_t>(n)) return false;
    for (int i = 0; i < n; ++i)
        if (!v.Get(i).IsNumber()) return false;
    for (int i = 0; i < n; ++i) out[i] = v.Get(i).GetNumberAsDouble();
    return true;
}

// Which coordinates a base colour texture reads, and how they are moved.
void readTextureInfo(const tinygltf::TextureInfo& info, MaterialTraits& traits) {
    traits.uvSet = info.texCoord >= 0 ? info.texCoord : 0;
    const auto it = info.extensions.find("KHR_texture_transform");
    if (it == info.extensions.end() || !it->second.IsObject()) return;
    const tinygltf::Value& t = it->second;
    double offset[2] = {0, 0}, scale[2] = {1, 1}, rotation = 0;
    numbersOf(t, "offset", offset, 2);
    numbersOf(t, "scale", scale, 2);
    if (t.Has("rotation") && t.Get("rotation").IsNumber())
        rotation = t.Get("rotation").GetNumberAsDouble();
    if (t.Has("texCoord") && t.Get("texCoord").IsInt() && t.Get("texCoord").Get<int>() >= 0)
        traits.uvSet = t.Get("texCoord").Get<int>();
    const double c = std::cos(rotation), s = std::sin(rotation);
    traits.uvTransform.m[0][0] = c * scale[0];
    traits.uvTransform.m[0][1] = s * scale[1];
    traits.uvTransform.m[0][2] = offset[0];
    traits.uvTransform.m[1][0] = -s * scale[0];
    traits.uvTransform.m[1][1] = c * scale[1];
    traits.uvTransform.m[1][2] = offset[1];
}

// Texture value and flags of the polygons of a material other tools made.
class MaterialTable {
public:
    explicit MaterialTable(const tinygltf::Model& model) : model_(model) {}

    MaterialTraits traitsOf(int material) {
        if (material < 0 || static_cast<std::size_t>(material) >= model_.materials.size())
            return MaterialTraits{MeshPolygon::kTextureSolid, 0, 0, {}};
        const tinygltf::Material& m = model_.materials[static_cast<std::size_t>(material)];
        MaterialTraits traits{MeshPolygon::kTextureSolid, 0, 0, {}};
        if (m.pbrMetallicRoughness.baseColorTexture.index >= 0)
            readTextureInfo(m.pbrMetallicRoughness.baseColorTexture, traits);
        if (m.doubleSided) traits.flags |= MeshPolygon::kDoubleSided;
        if (m.alphaMode == "BLEND") traits.flags |= MeshPolygon::kTransparent;
        long sheet;
        if (hasNumber(m.extras, "sheet", sheet) && sheet >= 0 && sheet <= 32767) {
            traits.texture = static_cast<std::int16_t>(sheet);
        } else if (const auto named = sheetOfName(m.name)) {
            traits.texture = static_cast<std::int16_t>(*named);
        } else if (m.pbrMetallicRoughness.baseColorTexture.index >= 0) {
            const auto [it, added] = firstUse_.try_emplace(material, nextSheet_);
            if (added) ++nextSheet_;
            traits.texture = static_cast<std::int16_t>(std::min(it->second, 32767));
        }
        return traits;
    }

private:
    const tinygltf::Model& model_;
    std::map<int, int> firstUse_;
    int nextSheet_ = 0;
};

struct VertexKey {
    std::array<std::uint32_t, 6> bits;
    bool operator==(const VertexKey&) const = default;
};
struct VertexKeyHash {
    std::size_t operator()(const VertexKey& k) const {
        std::uint64_t h = 0xCBF29CE484222325ull;
        for (const std::uint32_t b : k.bits) h = (h ^ b) * 0x100000001B3ull;
        return static_cast<std::size_t>(h ^ (h >> 31));
    }
};
std::uint32_t keyBits(float f) {
    if (f == 0) f = 0;  // -0 and 0 are one position
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

Point transformPoint(const Matrix& m, const Point& p) {
    return {static_cast<float>(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]),
            static_cast<float>(m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]),
            static_cast<float>(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14])};
}

// The determinant of the transform's 3 x 3 part: below zero, it mirrors.
double determinant(const Matrix& m) {
    return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
           m[8] * (m[1] * m[6] - m[5] * m[2]);
}

// Normals follow the inverse transpose of the transform's 3 x 3 part, which
// is its matrix of cofactors over the determinant; only the direction
// matters, so the cofactors with the determinant's sign. (The inverse itself
// would turn them the other way round, and a scale's effect the wrong way.)
Vec3d transformNormal(const Matrix& m, const Vec3d& n) {
    const double a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6],
                 i = m[10];
    // c_rk: the cofactor of row r, column k.
    const double c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
    const double c10 = c * h - b * i, c11 = a * i - c * g, c12 = b * g - a * h;
    const double c20 = b * f - c * e, c21 = c * d - a * f, c22 = a * e - b * d;
    const double sign = a * c00 + b * c01 + c * c02 < 0 ? -1 : 1;
    return {sign * (c00 * n.x + c01 * n.y + c02 * n.z), sign * (c10 * n.x + c11 * n.y + c12 * n.z),
            sign * (c20 * n.x + c21 * n.y + c22 * n.z)};
}

// True when the triangle has no area: its edges' cross product is zero.
bool flat(const Point& a, const Point& b, const Point& c) {
    const Vec3d e1{double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const Vec3d e2{double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    return e1.y * e2.z - e1.z * e2.y == 0 && e1.z * e2.x - e1.x * e2.z == 0 &&
           e1.x * e2.y - e1.y * e2.x == 0;
}

Point unitOf(const Vec3d& v, const Point& fallback) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 1e-30) || !std::isfinite(length)) return fallback;
    return {static_cast<float>(v.x / length), static_cast<float>(v.y / length),
            static_cast<float>(v.z / length)};
}

// Slots for the glTF vertices one placement's corners use: a table over all
// of a primitive's vertices while they are few beside its corners, else a
// hash of the used ones, so that a placement costs what its corners cost.
class VertexSlots {
public:
    VertexSlots(std::size_t vertexCount, std::size_t corners) : dense_(vertexCount <= 4 * corners) {
        if (dense_) table_.assign(vertexCount, kNone);
    }

    // The slot of glTF vertex `v`, a new one at its first use.
    std::uint32_t slotOf(std::uint32_t v) {
        const auto next = static_cast<std::uint32_t>(used_.size());
        std::uint32_t slot;
        if (dense_) {
            if (table_[v] == kNone) table_[v] = next;
            slot = table_[v];
        } else {
            slot = hash_.try_emplace(v, next).first->second;
        }
        if (slot == next) used_.push_back(v);
        return slot;
    }
    // The glTF vertex of each slot.
    const std::vector<std::uint32_t>& vertices() const { return used_; }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    bool dense_;
    std::vector<std::uint32_t> table_;
    std::unordered_map<std::uint32_t, std::uint32_t> hash_;
    std::vector<std::uint32_t> used_;
};

// A triangle of a primitive as part of a quad: the first of its two
// triangles (with the quad's corners), the second, or neither.
struct QuadCorners {
    static constexpr int kNone = 0, kFirst = 1, kSecond = 2;
    int role = kNone;
    std::uint32_t corner[4] = {};
};

// The quads a primitive's extras name ("quads": runs of a first triangle and
// a number of triangle pairs), where each pair still shares the diagonal from
// the first corner: the two triangles (a, b, c) and (a, c, d), either of
// them turned, make the quad a, b, c, d again. A pair that no longer fits
// stays two triangles.
std::vector<QuadCorners> quadsOf(const tinygltf::Primitive& primitive, const PrimitiveData& d) {
    std::vector<QuadCorners> quads(d.triangleCount);
    if (!primitive.extras.IsObject() || !primitive.extras.Has("quads")) return quads;
    const tinygltf::Value& runs = primitive.extras.Get("quads");
    if (!runs.IsArray()) return quads;
    const auto number = [&runs](std::size_t i, std::size_t& out) {
        const tinygltf::Value& v = runs.Get(static_cast<int>(i));
        if (!v.IsInt() || v.Get<int>() < 0) return false;
        out = static_cast<std::size_t>(v.Get<int>());
        return true;
    };
    for (std::size_t r = 0; r + 1 < runs.ArrayLen(); r += 2) {
        std::size_t first, count;
        if (!number(r, first) || !number(r + 1, count)) continue;
        for (std::size_t q = 0; q < count && first + 2 * q + 1 < d.triangleCount; ++q) {
            const std::size_t t = first + 2 * q;
            if (quads[t].role != QuadCorners::kNone || quads[t + 1].role != QuadCorners::kNone)
                continue;
            const std::uint32_t one[3] = {cornerIndex(d, 3 * t), cornerIndex(d, 3 * t + 1),
                                          cornerIndex(d, 3 * t + 2)};
            const std::uint32_t two[3] = {cornerIndex(d, 3 * t + 3), cornerIndex(d, 3 * t + 4),
                                          cornerIndex(d, 3 * t + 5)};
            // The second triangle holds the first corner, one of the other
            // two (the diagonal's end) and a corner of its own.
            const auto holds = [&two](std::uint32_t v) {
                return v == two[0] || v == two[1] || v == two[2];
            };
            if (one[0] != two[0] || one[0] == one[1] || one[0] == one[2] || one[1] == one[2])
                continue;
            const bool endIsSecond = holds(one[2]) && !holds(one[1]);
            const bool endIsFirst = holds(one[1]) && !holds(one[2]);
            if (!endIsSecond && !endIsFirst) continue;
            const std::uint32_t end = endIsSecond ? one[2] : one[1];
            const std::uint32_t side = endIsSecond ? one[1] : one[2];
            const std::uint32_t own = two[1] == end ? two[2] : two[1];
            if (own == one[0] || own == end || own == side || (two[1] != end && two[2] != end))
                continue;
            quads[t].role = QuadCorners::kFirst;
            quads[t].corner[0] = one[0];
            quads[t].corner[1] = side;
            quads[t].corner[2] = end;
            quads[t].corner[3] = own;
            quads[t + 1].role = QuadCorners::kSecond;
        }
    }
    return quads;
}

}  // namespace

bool importForeign(const tinygltf::Model& model, const std::string& path, InstanceMesh& mesh) {
    bool anyMesh;
    PlacedEnd end;
    const std::vector<PlacedPrimitive> placed = placedPrimitives(model, anyMesh, end);
    const auto tooManyPlacements = [&path]() {
        return refuse(path, "places primitives more than " + std::to_string(kMaxPlacements) +
                                " times; a model holds at most 65535 polygons");
    };
    if (end == PlacedEnd::NoSuchNode) return refuse(path, "names a node it does not have");
    if (end == PlacedEnd::Beyond) return tooManyPlacements();
    if (!anyMesh) return refuse(path, "holds no mesh");
    MaterialTable materials(model);
    std::vector<MeshPolygon> polygons;
    std::vector<MeshVertex> vertices;
    std::unordered_map<VertexKey, std::uint16_t, VertexKeyHash> known;
    GatherLimit limit(path);
    std::size_t flatTriangles = 0;
    std::size_t placements = 0;  // every instance one
    const tinygltf::Node* instancedNode = nullptr;
    std::vector<Matrix> instances;
    for (const PlacedPrimitive& p : placed) {
        const MaterialTraits traits = materials.traitsOf(p.primitive->material);
        PrimitiveData d;
        if (!readPrimitive(model, *p.primitive, path, limit, d, traits.uvSet)) return false;
        if (p.node != instancedNode) {
            instancedNode = p.node;
            if (!instancesOf(model, *p.node, path, instances)) return false;
        }
        // Each instance past the first places the primitive once more.
        const std::size_t copies = std::max<std::size_t>(instances.size(), 1);
        if (copies > kMaxPlacements - placements) return tooManyPlacements();
        placements += copies;
        if (copies > 1 && !limit.admit(d.triangleCount, copies - 1)) return false;
        // The glTF vertices the corners use, each given a slot in order of
        // first use; only those are read.
        const std::size_t cornerCount = 3 * d.triangleCount;
        VertexSlots slots(d.vertexCount, cornerCount);
        std::vector<std::uint32_t> cornerSlot(cornerCount);
        for (std::size_t c = 0; c < cornerCount; ++c)
            cornerSlot[c] = slots.slotOf(cornerIndex(d, c));
        const std::vector<std::uint32_t> used = slots.vertices();
        const std::vector<QuadCorners> quads = quadsOf(*p.primitive, d);

        // One placement of the primitive: its triangles, moved by `transform`.
        const auto place = [&](const Matrix& transform) {
            // Positions and normals in the game's space, one per slot.
            std::vector<Point> positions(used.size());
            std::vector<Point> normals(used.size());
            for (std::size_t s = 0; s < used.size(); ++s) {
                const Point local = readPoint(d.position, used[s]);
                if (!finite(local)) return refuse(path, kNotFinite);
                positions[s] = transformPoint(transform, local);
                if (!finite(positions[s])) return refuse(path, kNotFinite);
            }
            std::vector<Vec3d> sums;
            if (!d.hasNormal) {
                // Each vertex gets the sum of its triangles' area-weighted normals.
                sums.assign(used.size(), Vec3d{0, 0, 0});
                for (std::size_t t = 0; t < d.triangleCount; ++t) {
                    const std::uint32_t c[3] = {cornerSlot[3 * t], cornerSlot[3 * t + 1],
                                                cornerSlot[3 * t + 2]};
                    const Point& a = positions[c[0]];
                    const Point& b = positions[c[1]];
                    const Point& e = positions[c[2]];
                    const Vec3d e1{double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
                    const Vec3d e2{double(e.x) - a.x, double(e.y) - a.y, double(e.z) - a.z};
                    const Vec3d f{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                                  e1.x * e2.y - e1.y * e2.x};
                    for (const std::uint32_t k : c) {
                        sums[k].x += f.x;
                        sums[k].y += f.y;
                        sums[k].z += f.z;
                    }
                }
            }
            for (std::size_t s = 0; s < used.size(); ++s) {
                Vec3d n;
                if (d.hasNormal) {
                    const Point local = readPoint(d.normal, used[s]);
                    if (!finite(local)) return refuse(path, kNotFinite);
                    n = transformNormal(transform, {local.x, local.y, local.z});
                } else {
                    n = sums[s];
                }
                normals[s] = unitOf(n, {0, 1, 0});
            }
            // glTF's front face turns counter-clockwise, and clockwise where
            // the transform mirrors; a model's polygon lists its corners the
            // other way round (as zoexport reads them), so a triangle's last
            // two corners change places unless its placement mirrors.
            const bool mirrored = determinant(transform) < 0;
            std::vector<int> gameIndex(used.size(), -1);
            for (std::size_t t = 0; t < d.triangleCount; ++t) {
                if (quads[t].role == QuadCorners::kSecond) continue;
                const bool quad = quads[t].role == QuadCorners::kFirst;
                std::uint32_t corner[4];  // glTF vertices
                std::uint32_t slot[4];
                if (quad) {
                    // In the model's order already, as zoexport wrote them.
                    for (int k = 0; k < 4; ++k) {
                        corner[k] = quads[t].corner[k];
                        slot[k] = slots.slotOf(corner[k]);
                    }
                    if (mirrored) {
                        std::swap(corner[1], corner[3]);
                        std::swap(slot[1], slot[3]);
                    }
                } else {
                    const std::size_t order[3] = {0, mirrored ? 1u : 2u, mirrored ? 2u : 1u};
                    for (int k = 0; k < 3; ++k) {
                        corner[k] = cornerIndex(d, 3 * t + order[k]);
                        slot[k] = cornerSlot[3 * t + order[k]];
                    }
                    // A triangle of no area shows nothing; the game's own files
                    // have none.
                    if (flat(positions[slot[0]], positions[slot[1]], positions[slot[2]])) {
                        ++flatTriangles;
                        continue;
                    }
                }
                MeshPolygon polygon{};
                polygon.flags =
                    static_cast<std::uint16_t>(traits.flags | (quad ? MeshPolygon::kQuad : 0));
                polygon.texture = p.invisible ? MeshPolygon::kTextureInvisible : traits.texture;
                for (int k = 0; k < (quad ? 4 : 3); ++k) {
                    const std::uint32_t s = slot[k];
                    if (gameIndex[s] < 0) {
                        const Point position = turned(positions[s]);
                        const Point normal = turned(normals[s]);
                        VertexKey key{{keyBits(position.x), keyBits(position.y),
                                       keyBits(position.z), keyBits(normal.x), keyBits(normal.y),
                                       keyBits(normal.z)}};
                        const auto [it, added] =
                            known.try_emplace(key, static_cast<std::uint16_t>(vertices.size()));
                        if (added) {
                            if (vertices.size() >= kMaxCount)
                                return refuse(path, tooMany("vertices"));
                            vertices.emplace_back();
                            setVertex(vertices.back(), position, normal);
                        }
                        gameIndex[s] = it->second;
                    }
                    polygon.vertexIndex[k] = static_cast<std::uint16_t>(gameIndex[s]);
                    const auto color = readColor(d, corner[k]);
                    const TexCoord uv = traits.uvTransform(readUv(d, corner[k]));
                    if (!color || !std::isfinite(uv.u) || !std::isfinite(uv.v))
                        return refuse(path, kNotFinite);
                    polygon.color[k] = *color;
                    polygon.uv[k] = uv;
                }
                if (polygons.size() >= kMaxCount) return refuse(path, tooMany("polygons"));
                polygons.push_back(polygon);
            }
            return true;
        };

        if (instances.empty()) {
            if (!place(p.transform)) return false;
        } else {
            // An instance's transform applies first, then its node's.
            for (const Matrix& instance : instances)
                if (!place(multiply(p.transform, instance))) return false;
        }
    }
    mesh.polygonCount = static_cast<std::uint16_t>(polygons.size());
    mesh.vertexCount = static_cast<std::uint16_t>(vertices.size());
    mesh.allocate();
    std::copy(polygons.begin(), polygons.end(), mesh.polygons.get());
    std::fill_n(mesh.extraValue.get(), mesh.polygonCount, 0u);
    std::fill_n(mesh.surfaceType.get(), mesh.polygonCount, 0);
    std::copy(vertices.begin(), vertices.end(), mesh.vertices.get());
    if (flatTriangles == 1) {
        reportMessage("Warning: File '%s' holds 1 triangle of no area; it is left out.\n",
                      path.c_str());
    } else if (flatTriangles > 1) {
        reportMessage("Warning: File '%s' holds %zu triangles of no area; they are left out.\n",
                      path.c_str(), flatTriangles);
    }
    return true;
}

}  // namespace gltfparts

}  // namespace zo
