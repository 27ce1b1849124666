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

// True when the triangle has no area: its edges' cross product is zero.
bool flat(const Point& a, const Point& b, const Point& c) {
    const Vec3d f = edgeCross(a, b, c);
    return f.x == 0 && f.y == 0 && f.z == 0;
}

Point unitOf(const Vec3d& v, const Point& fallback) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 1e-30) || !std::isfinite(length)) return fallback;
    return {static_cast<float>(v.x / length), static_cast<float>(v.y / length),
            static_cast<float>(v.z / length)};
}

// A normal the import made, with no component -0: the sign of a zero
// depends on the order of the corners a triangle's edges start at, and the
// same normal is always written the same.
Point madeNormal(const Point& n) { return {n.x + 0.0f, n.y + 0.0f, n.z + 0.0f}; }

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

// The world transform of every node: its parents' transforms, then its own.
// A node that is no node's child is a root; the first parent counts where a
// file names more than one, and a loop of parents ends where it closes.
std::vector<Matrix> worldTransforms(const tinygltf::Model& model) {
    const std::size_t n = model.nodes.size();
    constexpr int kNone = -1;
    std::vector<int> parent(n, kNone);
    for (std::size_t i = 0; i < n; ++i)
        for (const int child : model.nodes[i].children)
            if (child >= 0 && static_cast<std::size_t>(child) < n &&
                parent[static_cast<std::size_t>(child)] == kNone &&
                static_cast<std::size_t>(child) != i)
                parent[static_cast<std::size_t>(child)] = static_cast<int>(i);
    std::vector<Matrix> world(n, kIdentityMat4);
    std::vector<char> state(n, 0);  // 0 not yet, 1 on the chain being worked out, 2 done
    std::vector<std::size_t> chain;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t at = i;
        while (state[at] == 0) {
            state[at] = 1;
            chain.push_back(at);
            if (parent[at] == kNone || state[static_cast<std::size_t>(parent[at])] == 1) break;
            at = static_cast<std::size_t>(parent[at]);
        }
        // The chain from its top (a root, a node done, or the loop's close) down.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const int up = parent[*it];
            const bool above = up != kNone && state[static_cast<std::size_t>(up)] == 2;
            world[*it] = above ? multiply(world[static_cast<std::size_t>(up)],
                                          localTransform(model.nodes[*it]))
                               : localTransform(model.nodes[*it]);
            state[*it] = 2;
        }
        chain.clear();
    }
    return world;
}

// The morph targets a placement weighs: each target's positions and normals
// with its weight (the node's weights, else its mesh's; none for a weight of
// zero).
struct WeightedTarget {
    double weight;
    Elements position, normal;
    bool hasPosition = false, hasNormal = false;
};

// Applying a morph target costs a read of each of its vertices a placement
// uses; the import does at most so many in all, 64 targets at every corner a
// model may have.
constexpr std::size_t kMaxMorphReads = 64 * kMaxCorners;

bool weightedTargets(const tinygltf::Model& model, const PlacedPrimitive& p, const PrimitiveData& d,
                     const std::string& path, std::vector<WeightedTarget>& out) {
    out.clear();
    const std::vector<double>* weights = &p.node->weights;
    if (weights->empty() && p.node->mesh >= 0 &&
        static_cast<std::size_t>(p.node->mesh) < model.meshes.size())
        weights = &model.meshes[static_cast<std::size_t>(p.node->mesh)].weights;
    const auto& targets = p.primitive->targets;
    for (std::size_t t = 0; t < targets.size() && t < weights->size(); ++t) {
        const double w = (*weights)[t];
        if (!std::isfinite(w)) return refuse(path, kNotFinite);
        if (w == 0) continue;
        WeightedTarget target{w, {}, {}};
        std::string why;
        for (const auto& [name, index] : targets[t]) {
            const bool position = name == "POSITION";
            if (!position && (name != "NORMAL" || !d.hasNormal)) continue;
            Elements& e = position ? target.position : target.normal;
            if (!viewAccessor(model, index, e, why)) return refuse(path, why);
            if (e.components != 3 || e.count != d.vertexCount)
                return refuse(path, "has a morph target of the wrong shape");
            (position ? target.hasPosition : target.hasNormal) = true;
        }
        if (target.hasPosition || target.hasNormal) out.push_back(target);
    }
    return true;
}

// A primitive's skin: the matrix of each joint its vertices use (the
// joint's world transform times its inverse bind matrix), worked out at its
// first use, and the joints and weights of its vertices.
struct Skin {
    const std::vector<int>* joints = nullptr;
    const std::vector<Matrix>* world = nullptr;
    Elements inverse;
    bool hasInverse = false;
    std::unordered_map<std::size_t, Matrix> matrices;
    std::vector<std::pair<Elements, Elements>> sets;  // JOINTS_n, WEIGHTS_n

    const Matrix& matrixOf(std::size_t joint) {
        const auto [it, added] = matrices.try_emplace(joint);
        if (added) {
            Matrix bind = kIdentityMat4;
            if (hasInverse)
                for (int k = 0; k < 16; ++k)
                    bind[static_cast<std::size_t>(k)] = inverse.real(joint, k);
            it->second = multiply((*world)[static_cast<std::size_t>((*joints)[joint])], bind);
        }
        return it->second;
    }
};

// The most sets of joints and weights a vertex may have: each costs a read
// of its vertices, and models that tools make have one or two.
constexpr int kMaxJointSets = 16;

bool skinOf(const tinygltf::Model& model, const PlacedPrimitive& p, const PrimitiveData& d,
            const std::vector<Matrix>& world, const std::string& path, Skin& out, bool& skinned) {
    out = Skin{};
    skinned = false;
    if (p.node->skin < 0 || p.primitive->attributes.count("JOINTS_0") == 0) return true;
    if (static_cast<std::size_t>(p.node->skin) >= model.skins.size())
        return refuse(path, "refers to a skin it does not have");
    const tinygltf::Skin& skin = model.skins[static_cast<std::size_t>(p.node->skin)];
    std::string why;
    out.joints = &skin.joints;
    out.world = &world;
    out.hasInverse = skin.inverseBindMatrices >= 0;
    if (out.hasInverse) {
        if (!viewAccessor(model, skin.inverseBindMatrices, out.inverse, why))
            return refuse(path, why);
        if (out.inverse.components != 16 || out.inverse.count < skin.joints.size())
            return refuse(path, "has a skin of the wrong shape");
    }
    for (const int node : skin.joints)
        if (node < 0 || static_cast<std::size_t>(node) >= model.nodes.size())
            return refuse(path, "has a skin of the wrong shape");
    for (int set = 0;; ++set) {
        const auto joints = p.primitive->attributes.find("JOINTS_" + std::to_string(set));
        const auto weights = p.primitive->attributes.find("WEIGHTS_" + std::to_string(set));
        if (joints == p.primitive->attributes.end() && weights == p.primitive->attributes.end())
            break;
        if (set == kMaxJointSets)
            return refuse(path, "has more than " + std::to_string(kMaxJointSets) +
                                    " sets of joints and weights");
        Elements j, w;
        if (joints == p.primitive->attributes.end() || weights == p.primitive->attributes.end() ||
            !viewAccessor(model, joints->second, j, why) ||
            !viewAccessor(model, weights->second, w, why) || j.components != 4 ||
            w.components != 4 || j.count != d.vertexCount || w.count != d.vertexCount ||
            (j.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
             j.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT))
            return refuse(path, why.empty() ? "has joints or weights of the wrong shape" : why);
        out.sets.emplace_back(j, w);
    }
    skinned = true;
    return true;
}

// The skin's transform of vertex `v`: its joints' matrices by their weights
// (taken over their sum, which glTF makes 1; a vertex of no weight follows
// its first joint). False for a joint the skin does not have, or a weight
// that is not finite.
bool skinMatrix(Skin& skin, std::uint32_t v, Matrix& out) {
    out.fill(0);
    double total = 0;
    long first = -1;
    for (const auto& [joints, weights] : skin.sets)
        for (int k = 0; k < 4; ++k) {
            const double w = weights.component(v, k);
            const auto joint = static_cast<std::size_t>(joints.component(v, k));
            if (!std::isfinite(w)) return false;
            if (first < 0) first = static_cast<long>(joint);
            if (w == 0) continue;
            if (joint >= skin.joints->size()) return false;
            total += w;
            const Matrix& m = skin.matrixOf(joint);
            for (std::size_t i = 0; i < 16; ++i) out[i] += w * m[i];
        }
    if (total == 0) {
        if (first < 0 || static_cast<std::size_t>(first) >= skin.joints->size()) return false;
        out = skin.matrixOf(static_cast<std::size_t>(first));
        return true;
    }
    for (double& m : out) m /= total;
    return std::isfinite(total);
}

// Where Draco's quantization set corners apart that were one: each corner
// of a primitive whose positions Draco quantized is taken as one already
// kept from another placement that lies within both their half steps on
// every axis, as the two came from one point.
class CornerSnap {
public:
    explicit CornerSnap(double cell) : cell_(cell) {}

    Point snap(const Point& p, const Vec3d& tolerance, std::size_t source) {
        const double cx = cellOf(p.x), cy = cellOf(p.y), cz = cellOf(p.z);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const auto it = cells_.find(key(cx + dx, cy + dy, cz + dz));
                    if (it == cells_.end()) continue;
                    for (const Kept& k : it->second) {
                        if (k.source == source) {
                            if (k.p.x == p.x && k.p.y == p.y && k.p.z == p.z) return k.p;
                            continue;
                        }
                        if (std::fabs(double(k.p.x) - p.x) <= k.tolerance.x + tolerance.x &&
                            std::fabs(double(k.p.y) - p.y) <= k.tolerance.y + tolerance.y &&
                            std::fabs(double(k.p.z) - p.z) <= k.tolerance.z + tolerance.z)
                            return k.p;
                    }
                }
        cells_[key(cx, cy, cz)].push_back({p, tolerance, source});
        return p;
    }

private:
    struct Kept {
        Point p;
        Vec3d tolerance;
        std::size_t source;
    };
    // A cell's number on one axis, kept as a double: far out, where
    // neighbouring numbers are one double, distinct floats still fall in
    // distinct cells, as they lie further apart than a cell there.
    double cellOf(float v) const { return std::floor(v / cell_) + 0.0; }
    static std::uint64_t key(double x, double y, double z) {
        std::uint64_t h = 0xCBF29CE484222325ull;
        for (const double v : {x, y, z}) {
            std::uint64_t bits;
            std::memcpy(&bits, &v, 8);
            h = (h ^ bits) * 0x100000001B3ull;
        }
        return h;
    }
    double cell_;
    std::unordered_map<std::uint64_t, std::vector<Kept>> cells_;
};

// Half a quantization step of `step` on every axis, through the 3 x 3 part
// of `m`.
Vec3d toleranceOf(const Matrix& m, double step) {
    const auto row = [&](std::size_t r) {
        return 0.5 * step * (std::fabs(m[r]) + std::fabs(m[4 + r]) + std::fabs(m[8 + r]));
    };
    return {row(0), row(1), row(2)};
}

// How a gathering goes: done, refused (reported), or past a model's
// vertices (not reported, for the caller to try again otherwise).
enum class Gathered { Done, Refused, TooManyVertices };

// What a gathering of the triangles makes.
struct Gathering {
    std::vector<MeshPolygon> polygons;
    std::vector<MeshVertex> vertices;
    std::size_t flatTriangles = 0;
    bool madeNormals = false;  // a primitive without normals was placed
};

// One gathering of every placed triangle into polygons and vertices.
// `steps` are the quantization steps of the positions Draco decoded; with
// `snap`, the corners they set apart are taken as one (CornerSnap). Normals
// a primitive lacks are flat (each triangle's own), or with `smooth` the
// sum of the area-weighted normals of the triangles at a position.
Gathered gather(const tinygltf::Model& model, const std::string& path, const PositionSteps& steps,
                bool snap, bool smooth, Gathering& g) {
    g = Gathering{};
    bool anyMesh;
    PlacedEnd end;
    const std::vector<PlacedPrimitive> placed = placedPrimitives(model, anyMesh, end);
    const auto tooManyPlacements = [&path]() {
        refuse(path, "places primitives more than " + std::to_string(kMaxPlacements) +
                         " times; a model holds at most 65535 polygons");
        return Gathered::Refused;
    };
    if (end == PlacedEnd::NoSuchNode)
        return refuse(path, "names a node it does not have"), Gathered::Refused;
    if (end == PlacedEnd::Beyond) return tooManyPlacements();
    if (!anyMesh) return refuse(path, "holds no mesh"), Gathered::Refused;
    // The world transforms of the nodes, for the joints of skins.
    const std::vector<Matrix> world =
        model.skins.empty() ? std::vector<Matrix>{} : worldTransforms(model);
    MaterialTable materials(model);
    std::unordered_map<VertexKey, std::uint16_t, VertexKeyHash> known;
    GatherLimit limit(path);
    std::size_t placements = 0;  // every instance one
    std::size_t morphReads = 0;
    const tinygltf::Node* instancedNode = nullptr;
    std::vector<Matrix> instances;
    std::vector<WeightedTarget> targets;
    Skin skin;
    std::optional<CornerSnap> snapper;
    if (snap) {
        // The snap's cells are twice the largest tolerance: two corners
        // within tolerance of each other lie in neighbouring cells.
        double largest = 0;
        std::vector<Matrix> moves;
        for (const PlacedPrimitive& p : placed) {
            const auto it = p.primitive->attributes.find("POSITION");
            const auto quantized =
                it == p.primitive->attributes.end() ? steps.end() : steps.find(it->second);
            if (quantized == steps.end()) continue;
            if (!instancesOf(model, *p.node, path, moves)) return Gathered::Refused;
            const bool skinned =
                p.node->skin >= 0 && p.primitive->attributes.count("JOINTS_0") != 0;
            if (moves.empty() || skinned) moves.assign(1, kIdentityMat4);
            for (const Matrix& move : moves) {
                const Vec3d t = toleranceOf(skinned ? kIdentityMat4 : multiply(p.transform, move),
                                            quantized->second);
                largest = std::max({largest, t.x, t.y, t.z});
            }
        }
        snapper.emplace(2 * largest * 1.000001 + 1e-30);
    }
    std::size_t source = 0;  // the placement a corner comes from, for the snap
    bool gotVertices = true;
    for (const PlacedPrimitive& p : placed) {
        const MaterialTraits traits = materials.traitsOf(p.primitive->material);
        PrimitiveData d;
        if (!readPrimitive(model, *p.primitive, path, limit, d, traits.uvSet))
            return Gathered::Refused;
        if (!d.hasNormal) g.madeNormals = true;
        bool skinned;
        if (!weightedTargets(model, p, d, path, targets) ||
            !skinOf(model, p, d, world, path, skin, skinned))
            return Gathered::Refused;
        if (p.node != instancedNode) {
            instancedNode = p.node;
            if (!instancesOf(model, *p.node, path, instances)) return Gathered::Refused;
        }
        // A skinned mesh is where its joints put it: its node's transform
        // (and so its instances) play no part.
        static const std::vector<Matrix> kNoInstances;
        const std::vector<Matrix>& ownInstances = skinned ? kNoInstances : instances;
        // Each instance past the first places the primitive once more.
        const std::size_t copies = std::max<std::size_t>(ownInstances.size(), 1);
        if (copies > kMaxPlacements - placements) return tooManyPlacements();
        placements += copies;
        if (copies > 1 && !limit.admit(d.triangleCount, copies - 1)) return Gathered::Refused;
        // The glTF vertices the corners use, each given a slot in order of
        // first use; only those are read.
        const std::size_t cornerCount = 3 * d.triangleCount;
        VertexSlots slots(d.vertexCount, cornerCount);
        std::vector<std::uint32_t> cornerSlot(cornerCount);
        for (std::size_t c = 0; c < cornerCount; ++c)
            cornerSlot[c] = slots.slotOf(cornerIndex(d, c));
        const std::vector<std::uint32_t> used = slots.vertices();
        const std::vector<QuadCorners> quads = quadsOf(*p.primitive, d);
        if (!targets.empty()) {
            // Held by a division, as a file may weigh any number of targets.
            const std::uint64_t each = std::uint64_t{used.size()} * copies;
            if (each != 0 && targets.size() > (kMaxMorphReads - morphReads) / each)
                return refuse(path, "weighs more morph targets than the import applies: at most " +
                                        std::to_string(kMaxMorphReads) +
                                        " vertices in all, each counted for each of its targets"),
                       Gathered::Refused;
            morphReads += static_cast<std::size_t>(each * targets.size());
        }
        const auto quantized = steps.find(p.primitive->attributes.at("POSITION"));
        const double step = quantized == steps.end() ? 0 : quantized->second;

        // One placement of the primitive: its triangles, moved by `transform`.
        const auto place = [&](const Matrix& transform) {
            // Positions and normals in glTF's world, one per slot; the
            // transform of each (the skin's differs by vertex).
            std::vector<Point> positions(used.size());
            std::vector<Point> normals(used.size());
            std::vector<char> mirrors(used.size(), 0);
            ++source;
            // The snap's tolerance: half a step of the positions, through
            // the placement's transform.
            const Vec3d tolerance = toleranceOf(skinned ? kIdentityMat4 : transform, step);
            for (std::size_t s = 0; s < used.size(); ++s) {
                const Point base = readPoint(d.position, used[s]);
                if (!finite(base)) return refuse(path, kNotFinite);
                Vec3d local{base.x, base.y, base.z};
                Vec3d normal{0, 1, 0};
                if (d.hasNormal) {
                    const Point n = readPoint(d.normal, used[s]);
                    normal = {n.x, n.y, n.z};
                }
                for (const WeightedTarget& t : targets) {
                    if (t.hasPosition) {
                        const Point o = readPoint(t.position, used[s]);
                        local.x += t.weight * o.x;
                        local.y += t.weight * o.y;
                        local.z += t.weight * o.z;
                    }
                    if (t.hasNormal) {
                        const Point o = readPoint(t.normal, used[s]);
                        normal.x += t.weight * o.x;
                        normal.y += t.weight * o.y;
                        normal.z += t.weight * o.z;
                    }
                }
                Matrix vertexTransform;
                if (skinned && !skinMatrix(skin, used[s], vertexTransform))
                    return refuse(path, "has a joint or a weight its skin cannot take");
                const Matrix& m = skinned ? vertexTransform : transform;
                positions[s] = pointOf(transformedPoint(m, local));
                if (!finite(positions[s]) || !std::isfinite(normal.x) || !std::isfinite(normal.y) ||
                    !std::isfinite(normal.z))
                    return refuse(path, kNotFinite);
                if (snapper && step > 0)
                    positions[s] = snapper->snap(positions[s], tolerance, source);
                normals[s] = unitOf(transformedNormal(m, normal), {0, 1, 0});
                mirrors[s] = determinant(partOf(m)) < 0;
            }
            // Made normals, smooth: the sum of the area-weighted front
            // normals of the triangles at each position.
            std::unordered_map<VertexKey, Vec3d, VertexKeyHash> sums;
            const auto positionKey = [&](std::uint32_t slot) {
                const Point& q = positions[slot];
                return VertexKey{{keyBits(q.x), keyBits(q.y), keyBits(q.z), 0, 0, 0}};
            };
            // A triangle's front normal: glTF's front turns counter-clockwise,
            // and clockwise where its transform mirrors.
            const auto frontNormal = [&](std::size_t t) {
                const std::uint32_t a = cornerSlot[3 * t], b = cornerSlot[3 * t + 1],
                                    c = cornerSlot[3 * t + 2];
                Vec3d f = edgeCross(positions[a], positions[b], positions[c]);
                if (mirrors[a]) f = {-f.x, -f.y, -f.z};
                return f;
            };
            if (!d.hasNormal && smooth) {
                for (std::size_t t = 0; t < d.triangleCount; ++t) {
                    const Vec3d f = frontNormal(t);
                    for (std::size_t k = 0; k < 3; ++k) {
                        Vec3d& sum = sums[positionKey(cornerSlot[3 * t + k])];
                        sum.x += f.x;
                        sum.y += f.y;
                        sum.z += f.z;
                    }
                }
            }
            // A model's polygon lists its corners the other way round from
            // glTF's front (as zoexport reads them), so a triangle's last two
            // corners change places unless its placement mirrors.
            std::vector<int> gameIndex(used.size(), -1);
            for (std::size_t t = 0; t < d.triangleCount; ++t) {
                if (quads[t].role == QuadCorners::kSecond) continue;
                const bool quad = quads[t].role == QuadCorners::kFirst;
                const bool mirrored = mirrors[cornerSlot[3 * t]] != 0;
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
                        ++g.flatTriangles;
                        continue;
                    }
                }
                // Made flat normals: the triangle's own (a quad's, its first
                // triangle's), at each of its corners.
                const bool ownNormal = !d.hasNormal && !smooth;
                const Point faceNormal =
                    ownNormal ? madeNormal(unitOf(frontNormal(t), {0, 1, 0})) : Point{};
                MeshPolygon polygon{};
                polygon.flags =
                    static_cast<std::uint16_t>(traits.flags | (quad ? MeshPolygon::kQuad : 0));
                polygon.texture = p.invisible ? MeshPolygon::kTextureInvisible : traits.texture;
                for (int k = 0; k < (quad ? 4 : 3); ++k) {
                    const std::uint32_t s = slot[k];
                    if (ownNormal || gameIndex[s] < 0) {
                        Point normal = normals[s];
                        if (ownNormal) {
                            normal = faceNormal;
                        } else if (!d.hasNormal) {
                            normal = madeNormal(unitOf(sums[positionKey(s)], {0, 1, 0}));
                        }
                        const Point position = turned(positions[s]);
                        normal = turned(normal);
                        VertexKey key{{keyBits(position.x), keyBits(position.y),
                                       keyBits(position.z), keyBits(normal.x), keyBits(normal.y),
                                       keyBits(normal.z)}};
                        const auto [it, added] =
                            known.try_emplace(key, static_cast<std::uint16_t>(g.vertices.size()));
                        if (added) {
                            if (g.vertices.size() >= kMaxCount) {
                                gotVertices = false;
                                return false;
                            }
                            g.vertices.emplace_back();
                            setVertex(g.vertices.back(), position, normal);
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
                if (g.polygons.size() >= kMaxCount) return refuse(path, tooMany("polygons"));
                g.polygons.push_back(polygon);
            }
            return true;
        };

        const auto failed = [&gotVertices]() {
            return gotVertices ? Gathered::Refused : Gathered::TooManyVertices;
        };
        if (ownInstances.empty()) {
            if (!place(skinned ? kIdentityMat4 : p.transform)) return failed();
        } else {
            // An instance's transform applies first, then its node's.
            for (const Matrix& instance : ownInstances)
                if (!place(multiply(p.transform, instance))) return failed();
        }
    }
    return Gathered::Done;
}

}  // namespace

bool importForeign(const tinygltf::Model& model, const std::string& path,
                   const PositionSteps& steps, InstanceMesh& mesh) {
    Gathering g;
    // As the file holds its corners first; where that passes what a model
    // holds, with the corners Draco's quantization set apart taken as one,
    // then with made normals smooth rather than flat.
    bool snapped = false, smoothed = false;
    Gathered result = gather(model, path, steps, false, false, g);
    if (result == Gathered::TooManyVertices && !steps.empty()) {
        snapped = true;
        result = gather(model, path, steps, true, false, g);
    }
    if (result == Gathered::TooManyVertices && g.madeNormals) {
        smoothed = true;
        result = gather(model, path, steps, snapped, true, g);
    }
    if (result == Gathered::TooManyVertices) {
        return refuse(path, std::string("holds more than 65535 vertices") +
                                (snapped ? ", also with the corners that Draco's quantization set "
                                           "apart taken as one"
                                         : "") +
                                "; a model holds at most 65535");
    }
    if (result != Gathered::Done) return false;
    mesh.polygonCount = static_cast<std::uint16_t>(g.polygons.size());
    mesh.vertexCount = static_cast<std::uint16_t>(g.vertices.size());
    mesh.allocate();
    std::copy(g.polygons.begin(), g.polygons.end(), mesh.polygons.get());
    std::fill_n(mesh.extraValue.get(), mesh.polygonCount, 0u);
    std::fill_n(mesh.surfaceType.get(), mesh.polygonCount, 0);
    std::copy(g.vertices.begin(), g.vertices.end(), mesh.vertices.get());
    if (smoothed) {
        reportMessage(
            "Warning: File '%s' has triangles without normals, whose flat normals would take "
            "more than 65535 vertices; they are made smooth.\n",
            path.c_str());
    }
    if (g.flatTriangles == 1) {
        reportMessage("Warning: File '%s' holds 1 triangle of no area; it is left out.\n",
                      path.c_str());
    } else if (g.flatTriangles > 1) {
        reportMessage("Warning: File '%s' holds %zu triangles of no area; they are left out.\n",
                      path.c_str(), g.flatTriangles);
    }
    return true;
}

}  // namespace gltfparts

}  // namespace zo
