// Making a mesh from nothing and changing its size: the arrays are made anew
// at their new lengths, and the old ones replaced only once all of it holds.
#include <algorithm>
#include <cstring>
#include <new>

#include "zo/instance_mesh.h"
#include "zo/report.h"

namespace zo {

namespace {

// Testing `added` against `most` first keeps the subtraction from wrapping. With most 100, held 90
// and added 20, 90 exceeds 80 and the message names 110.
bool withinLimit(std::size_t held, std::size_t added, std::size_t most, const char* what) {
    if (added > most || held > most - added) {
        // The sum in the message stops at SIZE_MAX instead of wrapping round.
        reportMessage("Error: A model holds at most %llu %s; this one would hold %llu.\n",
                      static_cast<unsigned long long>(most), what,
                      static_cast<unsigned long long>(held + std::min(added, SIZE_MAX - held)));
        return false;
    }
    return true;
}

// Compares count with what is left after `first`, as first + count could overflow. With 10 held,
// first 8 and count 3, 3 exceeds 2 and the message names 10, the first index past the end. An
// empty model refuses every range, even one of count 0.
bool inModel(std::size_t first, std::size_t count, std::size_t held, const char* what) {
    if (first >= held || count > held - first) {
        reportMessage("Error: %s %llu is not in the model; it holds %llu.\n", what,
                      static_cast<unsigned long long>(first < held ? held : first),
                      static_cast<unsigned long long>(held));
        return false;
    }
    return true;
}

}  // namespace

// Builds the new arrays in `into` and leaves this mesh untouched, so a caller can still give up.
// The kept counts must not exceed either the old or the new totals, and the totals must fit 16
// bits, or the casts would cut them. Polygons and vertices past the kept ones are left for the
// caller to fill.
bool InstanceMesh::resized(std::size_t polygonTotal, std::size_t vertexTotal,
                           std::size_t keptPolygons, std::size_t keptVertices,
                           InstanceMesh& into) const {
    into.polygonCount = static_cast<std::uint16_t>(polygonTotal);
    into.vertexCount = static_cast<std::uint16_t>(vertexTotal);
    try {
        into.allocate();
    } catch (const std::bad_alloc&) {
        reportMessage("Error: Not enough memory for a model of %llu polygons and %llu vertices.\n",
                      static_cast<unsigned long long>(polygonTotal),
                      static_cast<unsigned long long>(vertexTotal));
        return false;
    }
    if (keptPolygons > 0) {
        std::copy_n(polygons.get(), keptPolygons, into.polygons.get());
        std::copy_n(extraValue.get(), keptPolygons, into.extraValue.get());
        std::copy_n(surfaceType.get(), keptPolygons, into.surfaceType.get());
    }
    // New polygons start with zeros in both side arrays; removePolygons overwrites these with the
    // values of the polygons that move down.
    std::fill(into.extraValue.get() + keptPolygons, into.extraValue.get() + polygonTotal, 0u);
    std::fill(into.surfaceType.get() + keptPolygons, into.surfaceType.get() + polygonTotal, 0);
    if (keptVertices > 0) std::copy_n(vertices.get(), keptVertices, into.vertices.get());
    return true;
}

// Takes over the arrays without allocating. Callers do this last, when `from` is completely
// filled; loadedForm stays as it was.
void InstanceMesh::adopt(InstanceMesh& from) {
    polygonCount = from.polygonCount;
    vertexCount = from.vertexCount;
    polygons = std::move(from.polygons);
    extraValue = std::move(from.extraValue);
    surfaceType = std::move(from.surfaceType);
    vertices = std::move(from.vertices);
}

bool InstanceMesh::make(std::span<const MeshPolygon> newPolygons,
                        std::span<const MeshVertex> newVertices) {
    if (!withinLimit(0, newPolygons.size(), kMaxPolygons, "polygons") ||
        !withinLimit(0, newVertices.size(), kMaxVertices, "vertices"))
        return false;
    InstanceMesh made;
    if (!resized(newPolygons.size(), newVertices.size(), 0, 0, made)) return false;
    // The old arrays live until adopt, so the spans may even view this mesh's own data.
    std::copy(newPolygons.begin(), newPolygons.end(), made.polygons.get());
    std::copy(newVertices.begin(), newVertices.end(), made.vertices.get());
    adopt(made);
    return true;
}

bool InstanceMesh::appendPolygons(std::span<const MeshPolygon> added) {
    // Without arrays the counts may be left over from a failed load, so the mesh is made afresh
    // instead of grown.
    if (!isValid()) return make(added, {});
    if (!withinLimit(polygonCount, added.size(), kMaxPolygons, "polygons")) return false;
    InstanceMesh grown;
    if (!resized(polygonCount + added.size(), vertexCount, polygonCount, vertexCount, grown))
        return false;
    // polygonCount is still the old count here, and so the index of the first new polygon.
    std::copy(added.begin(), added.end(), grown.polygons.get() + polygonCount);
    adopt(grown);
    return true;
}

bool InstanceMesh::appendVertices(std::span<const MeshVertex> added) {
    if (!isValid()) return make({}, added);
    if (!withinLimit(vertexCount, added.size(), kMaxVertices, "vertices")) return false;
    InstanceMesh grown;
    if (!resized(polygonCount, vertexCount + added.size(), polygonCount, vertexCount, grown))
        return false;
    std::copy(added.begin(), added.end(), grown.vertices.get() + vertexCount);
    adopt(grown);
    return true;
}

// Vertices all stay, including those that no polygon uses afterwards. Removing 4 of 10 polygons
// from 3 on keeps 0 to 2 and moves 7 to 9 down to 3 to 5.
bool InstanceMesh::removePolygons(std::size_t first, std::size_t count) {
    const std::size_t held = isValid() ? polygonCount : 0;
    if (!inModel(first, count, held, "Polygon")) return false;
    InstanceMesh kept;
    if (!resized(held - count, vertexCount, first, vertexCount, kept)) return false;
    const std::size_t after = held - first - count;
    std::copy_n(polygons.get() + first + count, after, kept.polygons.get() + first);
    std::copy_n(extraValue.get() + first + count, after, kept.extraValue.get() + first);
    std::copy_n(surfaceType.get() + first + count, after, kept.surfaceType.get() + first);
    adopt(kept);
    return true;
}

// Refuses the whole removal if any polygon uses a vertex in the range, and checks this before
// allocating anything.
bool InstanceMesh::removeVertices(std::size_t first, std::size_t count) {
    const std::size_t held = isValid() ? vertexCount : 0;
    if (!inModel(first, count, held, "Vertex")) return false;
    const std::size_t end = first + count;
    for (std::size_t p = 0; p < polygonCount; ++p) {
        const MeshPolygon& polygon = polygons[p];
        // Goes by cornerCount(), so an index entry beyond a polygon's corners does not count as a
        // use.
        for (int c = 0; c < polygon.cornerCount(); ++c) {
            const std::size_t v = polygon.vertexIndex[c];
            if (v >= first && v < end) {
                reportMessage(
                    "Error: Vertex %llu is used by polygon %llu; a vertex that polygons use is "
                    "not removed.\n",
                    static_cast<unsigned long long>(v), static_cast<unsigned long long>(p));
                return false;
            }
        }
    }
    InstanceMesh kept;
    if (!resized(polygonCount, held - count, polygonCount, first, kept)) return false;
    std::copy_n(vertices.get() + end, held - end, kept.vertices.get() + first);
    for (std::size_t p = 0; p < polygonCount; ++p) {
        // Indices past the gap move down with their vertices: removing 2 vertices from 5 on turns
        // index 9 into 7 and leaves 4 alone. The change is made in the copied polygons, before
        // adopt, so indices and vertices change over together.
        for (std::uint16_t& v : kept.polygons[p].vertexIndex) {
            if (v >= end) v = static_cast<std::uint16_t>(v - count);
        }
    }
    adopt(kept);
    return true;
}

}  // namespace zo
