// zocheck's findings of a model by itself: its size against its counts, its
// polygons and vertices, and the pictures of the sheets it uses.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "check_private.h"
#include "zo/check.h"
#include "zo/file_access.h"
#include "zo/file_array.h"
#include "zo/instance_mesh.h"
#include "zo/platform.h"
#include "zo/report.h"
#include "zo/sheet_image.h"

namespace zo {

using namespace check_detail;

namespace {

constexpr double kNormalTolerance = 0.01;
// A polygon has no area below this times the square of its longest side.
constexpr double kNoArea = 1e-9;

const char* const kCornerNames[] = {"corner 0", "corner 1", "corner 2", "corner 3"};

double lengthOf(const Vec3& v) {
    return std::sqrt(double{v.x} * v.x + double{v.y} * v.y + double{v.z} * v.z);
}

// Twice the area of the polygon's used corners (a quad as two triangles),
// and the square of its longest side, in double precision.
void areaOf(const MeshPolygon& polygon, const MeshVertex* vertices, double& area, double& longest) {
    area = 0;
    longest = 0;
    const int corners = polygon.cornerCount();
    double p[4][3];
    for (int c = 0; c < corners; ++c) {
        const Vec3& v = vertices[polygon.vertexIndex[c]].position;
        p[c][0] = v.x;
        p[c][1] = v.y;
        p[c][2] = v.z;
    }
    for (int c = 0; c < corners; ++c) {
        const int n = c + 1 == corners ? 0 : c + 1;
        double side = 0;
        for (int k = 0; k < 3; ++k) side += (p[n][k] - p[c][k]) * (p[n][k] - p[c][k]);
        longest = std::max(longest, side);
    }
    double squares[2] = {0, 0};
    for (int t = 1; t + 1 < corners; ++t) {
        double a[3], b[3];
        for (int k = 0; k < 3; ++k) {
            a[k] = p[t][k] - p[0][k];
            b[k] = p[t + 1][k] - p[0][k];
        }
        const double x = a[1] * b[2] - a[2] * b[1];
        const double y = a[2] * b[0] - a[0] * b[2];
        const double z = a[0] * b[1] - a[1] * b[0];
        squares[t - 1] = x * x + y * y + z * z;
    }
    // The roots only near the bound: the sum of the parts is at least the
    // root of the sum of their squares.
    const double bound = kNoArea * kNoArea * longest * longest;
    area = squares[0] + squares[1] > bound ? std::sqrt(squares[0] + squares[1])
                                           : std::sqrt(squares[0]) + std::sqrt(squares[1]);
}

// Whether the polygon's area passes areaOf's test by far, told from its
// first triangle alone (a quad's second only adds to the sum) and with no
// side's length: with a, b (and a quad's d) the corners less corner 0, every
// side is one of them or the difference of two, so its square is at most
// 4 times the largest of theirs, M. A square of the triangle's doubled area
// above 128 kNoArea^2 M^2 is then above 8 kNoArea^2 times the longest
// side's square to the fourth, so its root is above twice what the test
// asks (whatever the roundings, a few parts in 2^53 of each number).
// Corners not finite give no finding of the area (their vertices have one
// of their own), and fail here or pass, both rightly; finite ones keep every
// number finite: a float's square, squared again, is far inside a double's
// range.
template <int Corners>
bool clearlyHasArea(const MeshVertex* vertices, const std::uint16_t* index) {
    double p[Corners][3];
    for (int c = 0; c < Corners; ++c) {
        const Vec3& v = vertices[index[c]].position;
        p[c][0] = v.x;
        p[c][1] = v.y;
        p[c][2] = v.z;
    }
    double a[3], b[3];
    for (int k = 0; k < 3; ++k) {
        a[k] = p[1][k] - p[0][k];
        b[k] = p[2][k] - p[0][k];
    }
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    const double square = x * x + y * y + z * z;
    double most =
        std::max(a[0] * a[0] + a[1] * a[1] + a[2] * a[2], b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    if constexpr (Corners == 4) {
        double d[3];
        for (int k = 0; k < 3; ++k) d[k] = p[3][k] - p[0][k];
        most = std::max(most, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    constexpr double kFar = 128 * kNoArea * kNoArea;
    return square > kFar * most * most;
}

// The vertices of a model and what its polygons found of them, as its
// polygons are checked a block at a time.
struct MeshVertices {
    const MeshVertex* vertices;
    std::size_t vertexCount;
    unsigned char* used;      // per vertex, by the polygons so far
    std::uint32_t* hashRoom;  // for the vertices' hashes, or null
    bool sheet[10] = {};      // the sheets the polygons use

    // With the used marks in `usedRoom` (a byte a vertex), or in memory of
    // their own.
    MeshVertices(const MeshVertex* all, std::size_t count, unsigned char* usedRoom = nullptr,
                 std::uint32_t* hashes = nullptr)
        : vertices(all), vertexCount(count), used(usedRoom), hashRoom(hashes) {
        if (used == nullptr) {
            ownUsed_.resize(count);
            used = ownUsed_.data();
        }
        std::fill_n(used, count, 0);
    }

private:
    std::vector<unsigned char> ownUsed_;
};

// A model's vertices as they are read, with what the checks keep of them,
// in one block of memory taken once: a large model's on one huge page
// where the system offers it, which then takes the used marks and the
// hashes too without a fault of their own.
class VertexRoom {
public:
    explicit VertexRoom(std::size_t count)
        : count_(count),
          hashesAt_((kVertexSize * count + count + 3) / 4),
          block_(makeFileArray<std::uint32_t>(hashesAt_ + RepeatedHashes::roomFor(count))) {}
    MeshVertex* vertices() { return reinterpret_cast<MeshVertex*>(block_.get()); }
    unsigned char* used() {
        return reinterpret_cast<unsigned char*>(block_.get()) + kVertexSize * count_;
    }
    std::uint32_t* hashes() { return block_.get() + hashesAt_; }

private:
    std::size_t count_;
    std::size_t hashesAt_;  // in words from the block's start
    FileArray<std::uint32_t> block_;
};
static_assert(sizeof(MeshVertex) == kVertexSize && alignof(MeshVertex) <= alignof(std::uint32_t),
              "vertices lie in the room's words");

// Whether a polygon of `Corners` corners gives none of the findings
// checkPolygons makes, its corners marked used as they are there (most
// polygons of a model, told without a finding's text or an area's root).
template <int Corners>
bool quietPolygonOf(const MeshPolygon& polygon, const MeshVertex* vertices, std::size_t vertexCount,
                    unsigned char* used) {
    std::uint16_t index[4];
    std::memcpy(index, polygon.vertexIndex, sizeof index);
    if constexpr (Corners == 4) {
        if (index[3] == index[0] || index[3] == index[1] || index[3] == index[2]) return false;
    } else if (index[3] != 0) {
        return false;
    }
    // A number is not finite when its exponent's bits are all set: then,
    // and only then, one more in the exponent reaches the sign bit.
    constexpr std::uint32_t kExponent = 0x7F800000u, kOne = 0x00800000u, kSign = 0x80000000u;
    std::uint32_t uv[2 * Corners];
    std::memcpy(uv, polygon.uv, sizeof uv);
    std::uint32_t numbers = 0;
    for (const std::uint32_t number : uv) numbers |= (number & kExponent) + kOne;
    bool inside = true;
    for (int c = 0; c < Corners; ++c) inside = inside && index[c] < vertexCount;
    if ((numbers & kSign) || !inside) return false;
    const bool quiet = clearlyHasArea<Corners>(vertices, index);
    // Marked last: a store of a byte may alias anything read above.
    for (int c = 0; c < Corners; ++c) used[index[c]] = 1;
    return quiet;
}

// Checks `count` polygons, numbered from `first`.
void checkPolygons(const MeshPolygon* polygons, std::size_t count, std::size_t first,
                   MeshVertices& mesh, FileReport& report) {
    const std::size_t vertexCount = mesh.vertexCount;
    unsigned char* const used = mesh.used;
    // Most polygons give no finding: they are told by one quick test, on
    // pointers of their own (a byte's store would have the members read
    // again).
    const MeshVertex* const vertices = mesh.vertices;
    bool* const sheets = mesh.sheet;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = first + k;
        const MeshPolygon& polygon = polygons[k];
        const int texture = polygon.texture;
        if (texture >= MeshPolygon::kTextureInvisible && texture < 10) {
            if (texture >= 0) sheets[texture] = true;
            const bool quiet = (polygon.flags & MeshPolygon::kQuad)
                                   ? quietPolygonOf<4>(polygon, vertices, vertexCount, used)
                                   : quietPolygonOf<3>(polygon, vertices, vertexCount, used);
            if (quiet) continue;
        }
        if (polygon.texture >= 0 && polygon.texture < 10) mesh.sheet[polygon.texture] = true;
        const int corners = polygon.cornerCount();
        bool indicesGood = true;
        for (int c = 0; c < corners; ++c) {
            const std::size_t v = polygon.vertexIndex[c];
            if (v < vertexCount) {
                used[v] = 1;
                continue;
            }
            if (!indicesGood) continue;
            indicesGood = false;
            report.add("mesh-vertex-index", [&](std::string& place, std::string& message) {
                place = numbered("polygon", i);
                message = "vertex index " + std::to_string(v) + " is past the last vertex (" +
                          (vertexCount == 0 ? std::string("the model has none")
                                            : std::to_string(vertexCount - 1)) +
                          ")";
            });
        }
        if (!(polygon.flags & MeshPolygon::kQuad) && polygon.vertexIndex[3] != 0) {
            report.add("mesh-fourth-corner", [&](std::string& place, std::string& message) {
                place = numbered("polygon", i);
                message = "a triangle whose fourth vertex index is set (" +
                          std::to_string(polygon.vertexIndex[3]) + "): a quad without its flag?";
            });
        }
        if (polygon.flags & MeshPolygon::kQuad) {
            for (int c = 0; c < 3; ++c) {
                if (polygon.vertexIndex[c] != polygon.vertexIndex[3]) continue;
                report.add("mesh-quad-corner", [&](std::string& place, std::string& message) {
                    place = numbered("polygon", i);
                    message = std::string("a quad whose fourth corner is its ") + kCornerNames[c] +
                              " again (vertex " + std::to_string(polygon.vertexIndex[3]) +
                              "): a triangle with the quad flag?";
                });
                break;
            }
        }
        if (polygon.texture >= 10) {
            report.add("mesh-texture", [&](std::string& place, std::string& message) {
                place = numbered("polygon", i);
                const int sheet = polygon.texture;
                message = "texture " + std::to_string(sheet) + " is sheet " +
                          (sheet < 26 ? std::string(1, static_cast<char>('A' + sheet))
                                      : std::string("past Z")) +
                          ", past sheet J; the suite does not know whether the game has it";
            });
        } else if (polygon.texture < MeshPolygon::kTextureInvisible) {
            report.add("mesh-texture", [&](std::string& place, std::string& message) {
                place = numbered("polygon", i);
                message = "texture " + std::to_string(polygon.texture) +
                          " is a value the suite does not know (sheets are 0 to 9, solid -1, "
                          "invisible -2)";
            });
        }
        for (int c = 0; c < corners; ++c) {
            if (std::isfinite(polygon.uv[c].u) && std::isfinite(polygon.uv[c].v)) continue;
            report.add("not-finite", [&](std::string& place, std::string& message) {
                place = numbered("polygon", i);
                message = std::string("the texture coordinates of ") + kCornerNames[c] +
                          " are not finite";
            });
            break;
        }
        if (!indicesGood) continue;
        bool finiteCorners = true;
        for (int c = 0; c < corners; ++c)
            finiteCorners = finiteCorners && finite(mesh.vertices[polygon.vertexIndex[c]].position);
        if (!finiteCorners) continue;
        double area = 0, longest = 0;
        areaOf(polygon, mesh.vertices, area, longest);
        if (area <= kNoArea * longest) {
            report.add("mesh-zero-area", [&](std::string& place, std::string& message) {
                place = numbered("polygon", i);
                message = "the polygon has no area: its corners lie on one line or one point";
            });
        }
    }
}

// A vertex's position and normal as three words of two numbers each, a -0
// as 0: equal for two vertices exactly when their numbers are.
struct VertexWords {
    std::uint64_t words[3];
    bool operator==(const VertexWords&) const = default;
};
static_assert(sizeof(MeshVertex) == sizeof(VertexWords), "a vertex is its six numbers");

VertexWords wordsOf(const MeshVertex& vertex) {
    VertexWords out;
    std::memcpy(out.words, &vertex, sizeof out.words);
    dropNegativeZeros(out.words);
    return out;
}

std::uint64_t vertexHash(const MeshVertex& vertex) { return hashWords64(wordsOf(vertex).words); }

void checkVertices(const MeshVertices& mesh, FileReport& report) {
    const unsigned char* const used = mesh.used;
    // The same vertex twice: equal numbers of position and normal (a -0 as
    // 0), found by a pass of their own over the vertices whose hashes
    // repeat (their hashes taken in this pass); each is told the first
    // vertex it equals.
    RepeatedHashes hashes = mesh.hashRoom && mesh.vertexCount > 0
                                ? RepeatedHashes(mesh.vertexCount, mesh.hashRoom)
                                : RepeatedHashes(mesh.vertexCount);
    constexpr double kLow = (1 - kNormalTolerance) * (1 - kNormalTolerance);
    constexpr double kHigh = (1 + kNormalTolerance) * (1 + kNormalTolerance);
    for (std::size_t i = 0; i < mesh.vertexCount; ++i) {
        const MeshVertex& v = mesh.vertices[i];
        std::uint64_t words[3];
        std::memcpy(words, &v, sizeof words);
        // Most vertices give no finding: used, their numbers finite (told
        // as the placements' are, two numbers a word) and their normal near
        // unit length.
        constexpr std::uint64_t kExponent = 0x7F8000007F800000ull, kOne = 0x0080000000800000ull;
        constexpr std::uint64_t kSigns = 0x8000000080000000ull;
        std::uint64_t numbers = 0;
        for (const std::uint64_t word : words) numbers |= (word & kExponent) + kOne;
        const double square = double{v.normal.x} * v.normal.x + double{v.normal.y} * v.normal.y +
                              double{v.normal.z} * v.normal.z;
        dropNegativeZeros(words);
        hashes.add(hashWords64(words));
        if (used[i] && !(numbers & kSigns) && square >= kLow && square <= kHigh) continue;
        const bool finitePosition = finite(v.position);
        const bool finiteNormal = finite(v.normal);
        if (!finitePosition || !finiteNormal) {
            report.add("not-finite", [&](std::string& place, std::string& message) {
                place = numbered("vertex", i);
                message = std::string(!finitePosition ? "the position" : "the normal") +
                          (!finitePosition && !finiteNormal ? " and the normal are" : " is") +
                          " not finite";
            });
        }
        if (finiteNormal && !(square >= kLow && square <= kHigh)) {
            const double length = lengthOf(v.normal);
            if (length == 0) {
                report.add("mesh-normal-zero", numbered("vertex", i),
                           "the normal has no length: the surface faces no direction");
            } else if (std::fabs(length - 1) > kNormalTolerance) {
                report.add("mesh-normal-length", [&](std::string& place, std::string& message) {
                    place = numbered("vertex", i);
                    message = "the normal's length is " + shortNumber(length) +
                              ", far from 1 (more than 0.01 off)";
                });
            }
        }
        if (!used[i]) report.add("mesh-unused-vertex", numbered("vertex", i), "no polygon uses it");
    }
    if (!hashes.find()) return;
    // Per repeated hash, the first vertex of each of its values.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> firsts;
    for (std::size_t i = 0; i < mesh.vertexCount; ++i) {
        const std::uint64_t hash = vertexHash(mesh.vertices[i]);
        if (!hashes.repeats(hash)) continue;
        std::vector<std::uint32_t>& values = firsts[hash];
        const VertexWords words = wordsOf(mesh.vertices[i]);
        const auto first = std::find_if(values.begin(), values.end(), [&](std::uint32_t f) {
            return wordsOf(mesh.vertices[f]) == words;
        });
        if (first == values.end()) {
            values.push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        report.add("mesh-duplicate-vertex", [&](std::string& place, std::string& message) {
            place = numbered("vertex", i);
            message = "the same position and normal as vertex " + std::to_string(*first);
        });
    }
}

}  // namespace

namespace check_detail {

void checkMeshContent(const InstanceMesh& mesh, FileReport& report, std::vector<int>& sheets) {
    MeshVertices vertices(mesh.vertices.get(), mesh.vertexCount);
    checkPolygons(mesh.polygons.get(), mesh.polygonCount, 0, vertices, report);
    checkVertices(vertices, report);
    sheets.clear();
    for (int s = 0; s < 10; ++s)
        if (vertices.sheet[s]) sheets.push_back(s);
}

void checkSheetPictures(const std::vector<int>& sheets, const std::string& pattern,
                        SheetVerdicts& verdicts, FileReport& report) {
    for (const int sheet : sheets) {
        const std::string picture = sheetImageName(pattern, sheet);
        auto known = verdicts.find(picture);
        if (known == verdicts.end()) {
            std::string reason;
            bool exists = true;
            {
                const platform::FileHandle stream = platform::openForReading(picture);
                if (!stream) {
                    exists = false;
                    reason = std::strerror(errno);
                }
            }
            SheetImage image;
            const bool decoded = exists && readSheetImage(picture, image, reason);
            known = verdicts.emplace(picture, SheetVerdict{exists, decoded, reason}).first;
        }
        const SheetVerdict& verdict = known->second;
        const std::string place = std::string("sheet ") + static_cast<char>('A' + sheet);
        if (!verdict.exists) {
            report.add("sheet-missing", place,
                       "the model uses the sheet, and its picture '" + picture +
                           "' cannot be opened: " + verdict.reason);
        } else if (!verdict.decoded) {
            report.add("sheet-undecodable", place,
                       "the picture '" + picture + "' does not decode: it " + verdict.reason);
        }
    }
}

namespace {

// The reading of a model whose size is checked: its vertices whole, then
// its polygons a block at a time through a staging area, each block
// checked as it comes (so that the polygons take no memory of their own).
// False when a read fails, after its report (read by the caller).
bool readCheckedMesh(std::FILE* stream, const std::string& path, MeshForm form,
                     std::size_t headerSize, std::size_t polygonCount, std::size_t vertexCount,
                     FileReport& content, std::vector<int>& sheets) {
    const std::size_t polygonSize =
        form == MeshForm::Intermediate ? kIntermediatePolygonSize : kPolygonSize;
    std::optional<VertexRoom> room;
    try {
        room.emplace(vertexCount);
    } catch (const std::bad_alloc&) {
        reportMessage("Error: Not enough memory to load '%s'.\n", path.c_str());
        return false;
    }
    // At most 16 + 4 + 68 * 65535 bytes in: a long holds it everywhere.
    const std::size_t vertexStart = headerSize + polygonSize * polygonCount;
    if (std::fseek(stream, static_cast<long>(vertexStart), SEEK_SET) != 0) {
        reportSystemError("Error while read", path);
        return false;
    }
    if (!readBlock(room->vertices(), kVertexSize, vertexCount, stream, path)) return false;
    if (std::fseek(stream, static_cast<long>(headerSize), SEEK_SET) != 0) {
        reportSystemError("Error while read", path);
        return false;
    }
    MeshVertices mesh(room->vertices(), vertexCount, room->used(), room->hashes());
    constexpr std::size_t kStaged = 1024;
    std::vector<MeshPolygon> polygons(kStaged);
    std::vector<IntermediatePolygon> staged(form == MeshForm::Intermediate ? kStaged : 0);
    for (std::size_t first = 0; first < polygonCount; first += kStaged) {
        const std::size_t n = std::min(kStaged, polygonCount - first);
        if (form == MeshForm::Intermediate) {
            if (!readBlock(staged.data(), sizeof(IntermediatePolygon), n, stream, path))
                return false;
            for (std::size_t k = 0; k < n; ++k) polygons[k] = staged[k].polygon;
        } else if (!readBlock(polygons.data(), kPolygonSize, n, stream, path)) {
            return false;
        }
        checkPolygons(polygons.data(), n, first, mesh, content);
    }
    checkVertices(mesh, content);
    sheets.clear();
    for (int s = 0; s < 10; ++s)
        if (mesh.sheet[s]) sheets.push_back(s);
    return true;
}

}  // namespace

bool checkMesh(const std::string& path, FileReport& report, std::vector<int>& sheets) {
    const MeshForm form = meshFormOf(path);
    unsigned char header[kIntermediateHeaderSize + kCountHeaderSize];
    const std::size_t headerSize =
        form == MeshForm::Intermediate ? sizeof header : std::size_t{kCountHeaderSize};
    std::int64_t remaining = 0;
    platform::FileHandle stream = openMeasured(path, header, headerSize, remaining, report);
    if (!stream) return false;
    std::uint16_t counts[2];
    std::memcpy(counts, header + headerSize - kCountHeaderSize, sizeof counts);
    const std::uint64_t polygonSize =
        form == MeshForm::Intermediate ? kIntermediatePolygonSize : kPolygonSize;
    const std::uint64_t needed = polygonSize * counts[0] + std::uint64_t{kVertexSize} * counts[1];
    if (!checkSize(headerSize, remaining, needed, "the last vertex", report)) return false;
    if (remaining < 0) {
        // A stream whose length cannot be told is loaded whole, as the
        // programs load a model.
        stream.reset();
        InstanceMesh mesh;
        const bool loaded = loadReported(
            report, [&] { return mesh.load(path, form); },
            [&](const ReportLine&) {
                // The one warning of a load: an .i-p header that is not all zero.
                report.add("mesh-header", "",
                           "the 16-byte header of an .i-p file is not all zero; the suite writes "
                           "zeros");
            });
        if (!loaded) return false;
        checkMeshContent(mesh, report, sheets);
        return true;
    }
    if (form == MeshForm::Intermediate &&
        std::any_of(header, header + kIntermediateHeaderSize, [](unsigned char b) { return b; })) {
        report.add("mesh-header", "",
                   "the 16-byte header of an .i-p file is not all zero; the suite writes zeros");
    }
    // The content's findings join the file's only once it is read whole.
    FileReport content(path);
    ReportCapture capture;
    const bool read = readCheckedMesh(stream.get(), path, form, headerSize, counts[0], counts[1],
                                      content, sheets);
    const std::vector<ReportLine> lines = capture.take();
    if (!read) {
        addReadFailure(report, lines, "cannot be loaded");
        return false;
    }
    report.append(std::move(content));
    return true;
}

}  // namespace check_detail

}  // namespace zo
