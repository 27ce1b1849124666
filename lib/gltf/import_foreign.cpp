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
#include "gltf/import_deform.h"
#include "gltf/import_materials.h"
#include "gltf/import_quads.h"
#include "gltf/import_scene.h"
#include "gltf/import_snap.h"
#include "gltf/import_vertices.h"

namespace zo {

namespace gltfparts {

namespace {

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
