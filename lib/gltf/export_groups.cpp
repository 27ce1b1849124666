#include <algorithm>
#include <cstdint>
#include <vector>

#include "gltf/export.h"

namespace zo {

namespace gltfparts {

namespace {

// True when the triangle's corners, in this order, turn counter-clockwise as
// seen from where the stored normals of its vertices point. The half turn to
// glTF's space keeps this.
bool facesItsNormals(const InstanceMesh& mesh, const std::uint16_t corner[3]) {
    const Point a = positionOf(mesh.vertices[corner[0]]);
    const Point b = positionOf(mesh.vertices[corner[1]]);
    const Point c = positionOf(mesh.vertices[corner[2]]);
    const Vec3d face = edgeCross(a, b, c);
    Vec3d sum{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const Point n = normalOf(mesh.vertices[corner[k]]);
        sum.x += n.x;
        sum.y += n.y;
        sum.z += n.z;
    }
    return face.x * sum.x + face.y * sum.y + face.z * sum.z >= 0;
}

// The group of each material key seen: open addressing over a power of two
// of slots, at least twice as many as there are groups, each slot a key and
// its group's index.
class GroupOfKey {
public:
    // The group of `key`, or `added` when it has none yet (which it then has).
    std::size_t find(std::uint32_t key, std::size_t added) {
        if (2 * (count_ + 1) > slots_.size()) grow();
        std::size_t at = slotOf(key);
        while (slots_[at].used) {
            if (slots_[at].key == key) return slots_[at].group;
            at = (at + 1) & (slots_.size() - 1);
        }
        slots_[at] = {true, key, static_cast<std::uint32_t>(added)};
        ++count_;
        return added;
    }

private:
    struct Slot {
        bool used = false;
        std::uint32_t key = 0;
        std::uint32_t group = 0;
    };
    std::size_t slotOf(std::uint32_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B1u) >> 8) & (slots_.size() - 1);
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
        for (const Slot& slot : old) {
            if (!slot.used) continue;
            std::size_t at = slotOf(slot.key);
            while (slots_[at].used) at = (at + 1) & (slots_.size() - 1);
            slots_[at] = slot;
        }
    }
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

}  // namespace

std::vector<Group> groupPolygons(const InstanceMesh& mesh, BigVector<PolygonRecord>& records) {
    std::vector<Group> groups;
    // The polygons sorted by group with one count and one placing pass: each
    // polygon's group found once, kept, then its place in one shared list.
    // Each key packed into one word: the kind, the sheet (0 to 32767), the
    // two flags.
    GroupOfKey groupOf;
    std::vector<std::uint32_t> groupOfPolygon(mesh.polygonCount);
    std::vector<std::uint32_t> count;
    for (std::size_t i = 0; i < mesh.polygonCount; ++i) {
        const MaterialKey key = materialKeyOf(mesh.polygons[i]);
        const std::uint32_t packed = static_cast<std::uint32_t>(key.kind) << 20 |
                                     static_cast<std::uint32_t>(key.sheet) << 2 |
                                     static_cast<std::uint32_t>(key.doubleSided) << 1 |
                                     static_cast<std::uint32_t>(key.transparent);
        const std::size_t group = groupOf.find(packed, groups.size());
        if (group == groups.size()) {
            groups.push_back(Group{key, {}, {}, {}});
            count.push_back(0);
        }
        groupOfPolygon[i] = static_cast<std::uint32_t>(group);
        ++count[group];
    }
    // The visible groups first, each side in order of first use.
    std::vector<std::uint32_t> placeOf(groups.size());
    {
        std::vector<Group> ordered;
        ordered.reserve(groups.size());
        for (const bool invisible : {false, true}) {
            for (std::size_t g = 0; g < groups.size(); ++g) {
                if ((groups[g].key.kind == Kind::Invisible) != invisible) continue;
                placeOf[g] = static_cast<std::uint32_t>(ordered.size());
                ordered.push_back(std::move(groups[g]));
            }
        }
        groups = std::move(ordered);
    }
    // Where each group's polygons start in `sorted`, and past its last.
    std::vector<std::uint32_t> firstOf(groups.size() + 1, 0);
    for (std::size_t g = 0; g < placeOf.size(); ++g) firstOf[placeOf[g] + 1] = count[g];
    for (std::size_t g = 0; g < groups.size(); ++g) firstOf[g + 1] += firstOf[g];
    std::vector<std::uint32_t> sorted(mesh.polygonCount);
    {
        std::vector<std::uint32_t> at(firstOf.begin(), firstOf.end() - 1);
        for (std::size_t i = 0; i < mesh.polygonCount; ++i) {
            const std::uint32_t g = placeOf[groupOfPolygon[i]];
            sorted[at[g]++] = static_cast<std::uint32_t>(i);
        }
    }

    // A group's uses of one game vertex are a chain through `next`, its head
    // in `head` (valid for the group `headGroup` names): few uses each, so a
    // short walk finds a use again.
    constexpr std::uint32_t kNone = 0xFFFFFFFF;
    std::vector<std::uint32_t> head(mesh.vertexCount, kNone);
    std::vector<std::uint32_t> headGroup(mesh.vertexCount, kNone);
    BigVector<std::uint32_t> next;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        Group& group = groups[g];
        const std::uint32_t* const begin = sorted.data() + firstOf[g];
        const std::uint32_t* const end = sorted.data() + firstOf[g + 1];
        const auto polygonCount = static_cast<std::size_t>(end - begin);
        next.clear();
        // Room for every corner as a vertex of its own and two triangles per
        // polygon, taken once: memory never touched costs nothing, and the
        // arrays are not copied as they grow.
        next.reserve(polygonCount * 4);
        group.vertices.reserve(polygonCount * 4);
        group.indices.reserve(polygonCount * 6);
        const auto vertexOf = [&](const CornerUse& use) {
            if (headGroup[use.vertex] != g) {
                headGroup[use.vertex] = static_cast<std::uint32_t>(g);
                head[use.vertex] = kNone;
            }
            for (std::uint32_t at = head[use.vertex]; at != kNone; at = next[at])
                if (group.vertices[at] == use) return at;
            const auto at = static_cast<std::uint32_t>(group.vertices.size());
            group.vertices.push_back(use);
            next.push_back(head[use.vertex]);
            head[use.vertex] = at;
            return at;
        };
        for (const std::uint32_t* it = begin; it != end; ++it) {
            const std::uint32_t i = *it;
            const MeshPolygon& p = mesh.polygons[i];
            PolygonRecord& r = records[i];
            r = PolygonRecord{};
            r.flags = p.flags;
            r.texture = p.texture;
            r.extraValue = mesh.extraValue[i];
            r.surfaceType = mesh.surfaceType[i];
            r.primitive = static_cast<std::uint16_t>(g);
            const int corners = p.cornerCount();
            for (int k = 0; k < corners; ++k) {
                r.corner[k] = vertexOf({p.vertexIndex[k], p.color[k], uvBitsOf(p.uv[k])});
            }
            if (corners == 3) {
                r.spareIndex = p.vertexIndex[3];
                r.spareColor = p.color[3];
                r.spareUv = p.uv[3];
            }
            if (corners == 4) {
                const auto first = static_cast<std::uint32_t>(group.indices.size() / 3);
                std::vector<std::uint32_t>& runs = group.quadRuns;
                if (!runs.empty() && runs[runs.size() - 2] + 2 * runs.back() == first) {
                    ++runs.back();
                } else {
                    runs.push_back(first);
                    runs.push_back(1);
                }
            }
            const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (int t = 0; t < corners - 2; ++t) {
                int order[3] = {triangles[t][0], triangles[t][1], triangles[t][2]};
                const std::uint16_t gameCorners[3] = {
                    p.vertexIndex[order[0]], p.vertexIndex[order[1]], p.vertexIndex[order[2]]};
                if (!facesItsNormals(mesh, gameCorners)) std::swap(order[1], order[2]);
                for (const int k : order) group.indices.push_back(r.corner[k]);
            }
        }
    }
    return groups;
}

}  // namespace gltfparts

}  // namespace zo
