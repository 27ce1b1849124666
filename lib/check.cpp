// zocheck's findings of one file by itself: its size against its counts, and
// what its records hold (a model's polygons and vertices, a track file's
// numbers).
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "check_private.h"
#include "zo/check.h"
#include "zo/file_access.h"
#include "zo/file_kind.h"
#include "zo/instance_mesh.h"
#include "zo/node_file.h"
#include "zo/placement_file.h"
#include "zo/platform.h"
#include "zo/report.h"
#include "zo/sheet_image.h"

namespace zo {

const CheckCode kCheckCodes[] = {
    {"file-kind", Severity::Error},
    {"file-read", Severity::Error},
    {"size-truncated", Severity::Error},
    {"size-trailing", Severity::Warning},
    {"not-finite", Severity::Error},
    {"mesh-header", Severity::Warning},
    {"mesh-vertex-index", Severity::Error},
    {"mesh-fourth-corner", Severity::Warning},
    {"mesh-quad-corner", Severity::Warning},
    {"mesh-texture", Severity::Warning},
    {"mesh-zero-area", Severity::Warning},
    {"mesh-normal-zero", Severity::Warning},
    {"mesh-normal-length", Severity::Warning},
    {"mesh-unused-vertex", Severity::Info},
    {"mesh-duplicate-vertex", Severity::Info},
    {"sheet-missing", Severity::Warning},
    {"sheet-undecodable", Severity::Error},
    {"track-model-missing", Severity::Error},
    {"track-model-case", Severity::Warning},
    {"track-model-twins", Severity::Warning},
    {"track-model-errors", Severity::Error},
    {"track-rotation", Severity::Warning},
    {"track-start-none", Severity::Warning},
    {"track-start-many", Severity::Warning},
    {"track-duplicate", Severity::Warning},
    {"track-name-unterminated", Severity::Warning},
    {"track-name-bytes", Severity::Error},
    {"node-far", Severity::Warning},
};
const std::size_t kCheckCodeCount = std::size(kCheckCodes);

const char* severityName(Severity severity) {
    switch (severity) {
        case Severity::Error:
            return "error";
        case Severity::Warning:
            return "warning";
        case Severity::Info:
            break;
    }
    return "info";
}

std::size_t FileReport::findCounter(const char* code) {
    for (std::size_t i = 0; i < counters_.size(); ++i) {
        if (std::strcmp(counters_[i].code, code) == 0) return i;
    }
    for (const CheckCode& known : kCheckCodes) {
        if (std::strcmp(known.code, code) == 0) {
            counters_.push_back({known.code, known.severity, 0});
            return counters_.size() - 1;
        }
    }
    // A code outside the table is a fault of the checker itself.
    std::fprintf(stderr, "zocheck: unknown finding code '%s'\n", code);
    std::abort();
}

void FileReport::append(FileReport&& other) {
    // How many of each code are listed here so far.
    std::vector<std::size_t> listed;
    for (const Counter& counter : counters_)
        listed.push_back(std::min(counter.count, kListedPerCode));
    auto indexOf = [&](const char* code) {
        return static_cast<std::size_t>(&counterOf(code) - counters_.data());
    };
    for (const Counter& counter : other.counters_) {
        counters_[indexOf(counter.code)].count += counter.count;
        counts_[static_cast<std::size_t>(counter.severity)] += counter.count;
    }
    listed.resize(counters_.size(), 0);
    for (Finding& finding : other.findings_) {
        std::size_t& n = listed[indexOf(finding.code)];
        if (n == kListedPerCode) continue;
        ++n;
        findings_.push_back(std::move(finding));
    }
}

std::vector<FoldedFindings> FileReport::folded() const {
    std::vector<FoldedFindings> out;
    for (const CheckCode& known : kCheckCodes) {
        for (const Counter& counter : counters_) {
            if (counter.code == known.code && counter.count > kListedPerCode)
                out.push_back({counter.code, counter.severity, counter.count - kListedPerCode});
        }
    }
    return out;
}

std::size_t FileReport::countOf(std::string_view code) const {
    for (const Counter& counter : counters_) {
        if (code == counter.code) return counter.count;
    }
    return 0;
}

namespace check_detail {

std::string numbered(const char* what, std::size_t n) {
    std::string text = what;
    text += ' ';
    text += std::to_string(n);
    return text;
}

std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string withoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

void addReadFailure(FileReport& report, const std::vector<ReportLine>& lines,
                    const char* otherwise) {
    report.add("file-read", "",
               lines.empty() ? std::string(otherwise) : withoutLineEnd(lines.back().text));
}

bool measureFile(const std::string& path, void* header, std::size_t headerSize,
                 std::int64_t& remaining, FileReport& report) {
    return openMeasured(path, header, headerSize, remaining, report) != nullptr;
}

platform::FileHandle openMeasured(const std::string& path, void* header, std::size_t headerSize,
                                  std::int64_t& remaining, FileReport& report) {
    // Only a regular file is read: a named pipe's writer would be waited for
    // (and a check reads its file twice), a device never ends.
    std::string kind;
    platform::FileHandle stream = platform::openRegularFile(path, kind);
    if (!stream && !kind.empty()) {
        report.add("file-read", "", "is " + kind + ", not a regular file");
        return nullptr;
    }
    if (!stream) {
        report.add("file-read", "", std::string("cannot be opened: ") + std::strerror(errno));
        return nullptr;
    }
    const std::size_t got = std::fread(header, 1, headerSize, stream.get());
    if (got < headerSize) {
        if (std::ferror(stream.get())) {
            report.add("file-read", "", std::string("cannot be read: ") + std::strerror(errno));
        } else {
            report.add("size-truncated", "",
                       "the file holds " + std::to_string(got) + " bytes, fewer than the " +
                           std::to_string(headerSize) + " of its header");
        }
        return nullptr;
    }
    remaining = platform::remainingBytes(stream.get());
    return stream;
}

bool checkSize(std::size_t headerSize, std::int64_t remaining, std::uint64_t needed,
               const char* whatEnds, FileReport& report) {
    if (remaining < 0) return true;  // a pipe: its length cannot be told beforehand
    const auto left = static_cast<std::uint64_t>(remaining);
    if (left < needed) {
        report.add("size-truncated", "",
                   "the file holds " + std::to_string(headerSize + left) +
                       " bytes; its count asks for " + std::to_string(headerSize + needed));
        return false;
    }
    if (left > needed) {
        report.add("size-trailing", "",
                   std::to_string(left - needed) + " bytes follow " + whatEnds +
                       "; the suite ignores them, and leaves them out when it writes the file");
    }
    return true;
}

namespace {

// Adds to `repeated` (key: `high` and a value) the values `values` holds
// more than once, ascending: each value put into a table of four times
// their count's slots, by its low bits (mostly one look each). A run of many values on one slot
// (which only values made to collide give) has them sorted instead, so that no input takes more
// than n log n steps.
void repeatedIn(std::uint32_t* values, std::size_t n, std::uint64_t high,
                std::vector<std::uint64_t>& table, std::vector<std::uint64_t>& repeated) {
    if (n < 2) return;
    constexpr std::size_t kLongestRun = 64;
    constexpr std::uint64_t kTold = std::uint64_t{1} << 63;
    std::size_t slots = 16;
    while (slots < 4 * n) slots *= 2;
    // A slot holds its value plus one (0: empty), and kTold once the value
    // is found twice.
    if (table.size() < slots) table.assign(slots, 0);
    const std::size_t mask = slots - 1;
    const std::size_t found = repeated.size();
    bool sorted = false;
    for (std::size_t i = 0; i < n && !sorted; ++i) {
        const std::uint64_t v = std::uint64_t{values[i]} + 1;
        std::size_t slot = values[i] & mask;
        for (std::size_t run = 0;; ++run, slot = (slot + 1) & mask) {
            if (table[slot] == 0) {
                table[slot] = v;
                break;
            }
            if ((table[slot] & ~kTold) == v) {
                if (!(table[slot] & kTold)) repeated.push_back(high | values[i]);
                table[slot] |= kTold;
                break;
            }
            if (run == kLongestRun) {
                sorted = true;
                break;
            }
        }
    }
    std::fill_n(table.begin(), slots, 0);  // for the next bucket
    if (sorted) {
        repeated.resize(found);
        std::sort(values, values + n);
        for (std::size_t i = 1; i < n; ++i) {
            if (values[i] == values[i - 1] &&
                (repeated.size() == found || repeated.back() != (high | values[i])))
                repeated.push_back(high | values[i]);
        }
    }
    std::sort(repeated.begin() + static_cast<std::ptrdiff_t>(found), repeated.end());
}

}  // namespace

RepeatedHashes::RepeatedHashes(std::size_t expected) {
    // A few hundred hashes to a bucket, at most 2048 buckets (their chunks
    // being filled stay in the cache); 2048 for a count not known.
    bits_ = expected == 0 ? 11 : 0;
    while (bits_ < 11 && (std::size_t{256} << bits_) < expected) ++bits_;
    const std::size_t buckets = std::size_t{1} << bits_;
    current_.assign(buckets, 0);
    fill_.assign(buckets, kChunk);
    chunks_.reserve(expected + buckets * kChunk);
    owner_.reserve(expected / kChunk + buckets);
}

void RepeatedHashes::newChunk(std::size_t bucket) {
    current_[bucket] = static_cast<std::uint32_t>(owner_.size());
    owner_.push_back(static_cast<std::uint32_t>(bucket));
    chunks_.resize(chunks_.size() + kChunk);
    fill_[bucket] = 0;
}

bool RepeatedHashes::find() {
    // Each bucket's chunks, in the order they were filled (all full but its
    // last), by a count of them per bucket.
    const std::size_t buckets = current_.size();
    std::vector<std::uint32_t> start(buckets + 1, 0);
    for (const std::uint32_t b : owner_) ++start[b + 1];
    for (std::size_t b = 1; b <= buckets; ++b) start[b] += start[b - 1];
    std::vector<std::uint32_t> order(owner_.size());
    {
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (std::size_t c = 0; c < owner_.size(); ++c)
            order[next[owner_[c]]++] = static_cast<std::uint32_t>(c);
    }
    std::vector<std::uint32_t> values;
    std::vector<std::uint64_t> table;
    for (std::size_t b = 0; b < buckets; ++b) {
        values.clear();
        for (std::uint32_t k = start[b]; k < start[b + 1]; ++k) {
            const std::uint32_t chunk = order[k];
            const std::size_t count = chunk == current_[b] ? fill_[b] : kChunk;
            values.insert(values.end(),
                          chunks_.begin() + static_cast<std::ptrdiff_t>(chunk * kChunk),
                          chunks_.begin() + static_cast<std::ptrdiff_t>(chunk * kChunk + count));
        }
        repeatedIn(values.data(), values.size(), std::uint64_t{b} << 32, table, repeated_);
    }
    chunks_ = {};
    owner_ = {};
    return !repeated_.empty();
}

// Runs `load` with what it reports captured: each line before a failure's
// last (the load's warnings) handed to `warned`, and a failure the finding
// file-read.
template <class Load, class Warned>
bool loadReported(FileReport& report, Load&& load, Warned&& warned) {
    ReportCapture capture;
    const bool loaded = load();
    const std::vector<ReportLine> lines = capture.take();
    for (std::size_t i = 0; i + (loaded ? 0 : 1) < lines.size(); ++i) warned(lines[i]);
    if (!loaded) addReadFailure(report, lines, "cannot be loaded");
    return loaded;
}

}  // namespace check_detail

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

// The vertices of a model and what its polygons found of them, as its
// polygons are checked a block at a time.
struct MeshVertices {
    const MeshVertex* vertices;
    std::size_t vertexCount;
    std::vector<unsigned char> finitePosition;  // per vertex
    std::vector<unsigned char> used;            // per vertex, by the polygons so far
    bool sheet[10] = {};                        // the sheets the polygons use

    MeshVertices(const MeshVertex* all, std::size_t count)
        : vertices(all), vertexCount(count), finitePosition(count), used(count, 0) {
        for (std::size_t i = 0; i < count; ++i) finitePosition[i] = finite(vertices[i].position);
    }
};

// Checks `count` polygons, numbered from `first`.
void checkPolygons(const MeshPolygon* polygons, std::size_t count, std::size_t first,
                   MeshVertices& mesh, FileReport& report) {
    const std::size_t vertexCount = mesh.vertexCount;
    const std::vector<unsigned char>& finitePosition = mesh.finitePosition;
    std::vector<unsigned char>& used = mesh.used;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = first + k;
        const MeshPolygon& polygon = polygons[k];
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
            finiteCorners = finiteCorners && finitePosition[polygon.vertexIndex[c]];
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

void checkVertices(const MeshVertices& mesh, FileReport& report) {
    const std::vector<unsigned char>& finitePositions = mesh.finitePosition;
    const std::vector<unsigned char>& used = mesh.used;
    for (std::size_t i = 0; i < mesh.vertexCount; ++i) {
        const MeshVertex& v = mesh.vertices[i];
        const bool finitePosition = finitePositions[i] != 0;
        const bool finiteNormal = finite(v.normal);
        if (!finitePosition || !finiteNormal) {
            report.add("not-finite", [&](std::string& place, std::string& message) {
                place = numbered("vertex", i);
                message = std::string(!finitePosition ? "the position" : "the normal") +
                          (!finitePosition && !finiteNormal ? " and the normal are" : " is") +
                          " not finite";
            });
        }
        const double square = double{v.normal.x} * v.normal.x + double{v.normal.y} * v.normal.y +
                              double{v.normal.z} * v.normal.z;
        constexpr double kLow = (1 - kNormalTolerance) * (1 - kNormalTolerance);
        constexpr double kHigh = (1 + kNormalTolerance) * (1 + kNormalTolerance);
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
    // The same vertex twice: equal numbers of position and normal (a -0 as
    // 0), found by a pass of their own over the vertices whose hashes
    // repeat; each is told the first vertex it equals.
    auto numbersOf = [&](std::size_t i) {
        std::array<std::uint32_t, 6> bits;
        std::memcpy(bits.data(), &mesh.vertices[i], sizeof bits);
        for (std::uint32_t& b : bits)
            if (b == 0x80000000u) b = 0;
        return bits;
    };
    auto hashOf = [&](std::size_t i) {
        const auto bits = numbersOf(i);
        std::uint64_t words[3];
        std::memcpy(words, bits.data(), sizeof words);
        return hashWords64(words);
    };
    RepeatedHashes hashes(mesh.vertexCount);
    for (std::size_t i = 0; i < mesh.vertexCount; ++i) hashes.add(hashOf(i));
    if (!hashes.find()) return;
    // Per repeated hash, the first vertex of each of its values.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> firsts;
    for (std::size_t i = 0; i < mesh.vertexCount; ++i) {
        const std::uint64_t hash = hashOf(i);
        if (!hashes.repeats(hash)) continue;
        std::vector<std::uint32_t>& values = firsts[hash];
        const auto bits = numbersOf(i);
        const auto first = std::find_if(values.begin(), values.end(),
                                        [&](std::uint32_t f) { return numbersOf(f) == bits; });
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
    FileArray<MeshVertex> vertices;
    try {
        vertices = makeFileArray<MeshVertex>(vertexCount);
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
    if (!readBlock(vertices.get(), kVertexSize, vertexCount, stream, path)) return false;
    if (std::fseek(stream, static_cast<long>(headerSize), SEEK_SET) != 0) {
        reportSystemError("Error while read", path);
        return false;
    }
    MeshVertices mesh(vertices.get(), vertexCount);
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

namespace {

template <class File>
bool loadCheckedRecords(const std::string& path, std::size_t recordSize, const char* whatEnds,
                        File& file, FileReport& report) {
    typename File::Header header{};
    std::int64_t remaining = 0;
    if (!measureFile(path, &header, sizeof header, remaining, report)) return false;
    const std::uint64_t needed = std::uint64_t{File::countOf(header)} * recordSize;
    if (!checkSize(sizeof header, remaining, needed, whatEnds, report)) return false;
    return loadReported(
        report, [&] { return file.load(path); }, [](const ReportLine&) {});
}

}  // namespace

namespace check_detail {

void checkNodes(const std::string& path, FileKind kind, const Extent* extent, FileReport& report) {
    auto far = [&](const Vec3& p) {
        if (!extent || !extent->any) return 0.0;
        const double dx =
            std::max({double{extent->low.x} - p.x, p.x - double{extent->high.x}, 0.0});
        const double dy =
            std::max({double{extent->low.y} - p.y, p.y - double{extent->high.y}, 0.0});
        const double dz =
            std::max({double{extent->low.z} - p.z, p.z - double{extent->high.z}, 0.0});
        const double d = std::max({dx, dy, dz});
        return d > extent->margin() ? d : 0.0;
    };
    auto farFinding = [&](const char* what, std::size_t i, double d) {
        report.add("node-far", [&](std::string& place, std::string& message) {
            place = numbered(what, i);
            message = "the node lies " + shortNumber(d) +
                      " units outside the placements' extent (" + extent->text() + ")";
        });
    };
    if (kind == FileKind::PosNodes) {
        PosNodeFile file;
        if (!loadCheckedRecords(path, kPosNodeSize, "the last node", file, report)) return;
        for (std::size_t i = 0; i < file.nodeCount; ++i) {
            const Vec3& p = file.nodes[i].position;
            if (!finite(p)) {
                report.add("not-finite", numbered("pos node", i), "the position is not finite");
            } else if (const double d = far(p); d > 0) {
                farFinding("pos node", i, d);
            }
        }
        return;
    }
    AiNodeFile file;
    if (!loadCheckedRecords(path, kAiNodeSize, "the last node", file, report)) return;
    for (std::size_t i = 0; i < file.nodeCount; ++i) {
        const AiNode& node = file.nodes[i];
        const bool first = finite(node.firstPoint), second = finite(node.secondPoint);
        if (!first || !second) {
            report.add("not-finite", numbered("AI node", i),
                       std::string(!first ? "the first point" : "the second point") +
                           (!first && !second ? " and the second point are" : " is") +
                           " not finite");
            continue;
        }
        const double d = std::max(far(node.firstPoint), far(node.secondPoint));
        if (d > 0) farFinding("AI node", i, d);
    }
}

}  // namespace check_detail

FileReport checkFile(const std::string& path, const CheckOptions& options) {
    FileReport report(path);
    const FileKind kind = fileKindOf(path);
    switch (kind) {
        case FileKind::Prm:
        case FileKind::Intermediate: {
            std::vector<int> sheets;
            if (!checkMesh(path, report, sheets)) break;
            if (options.sheetImages) {
                SheetVerdicts verdicts;
                checkSheetPictures(sheets, *options.sheetImages, verdicts, report);
            }
            break;
        }
        case FileKind::Placements: {
            Extent extent;
            checkPlacements(path, report, nullptr, extent);
            break;
        }
        case FileKind::PosNodes:
        case FileKind::AiNodes:
            checkNodes(path, kind, nullptr, report);
            break;
        default:
            report.add("file-kind", "",
                       "zocheck checks models (.prm, .i-p) and track files (.fin, .pan, .fan), "
                       "not this kind of file");
            break;
    }
    return report;
}

}  // namespace zo
