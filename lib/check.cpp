// zocheck's findings of one file by itself: its size against its counts, and
// what its records hold (a model's polygons and vertices, a track file's
// numbers).
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check_private.h"
#include "zo/check.h"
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
    platform::FileHandle stream = platform::openForReading(path);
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
        const int n = (c + 1) % corners;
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

void checkPolygons(const InstanceMesh& mesh, std::vector<bool>& used, FileReport& report) {
    const std::size_t vertexCount = mesh.vertexCount;
    for (std::size_t i = 0; i < mesh.polygonCount; ++i) {
        const MeshPolygon& polygon = mesh.polygons[i];
        const int corners = polygon.cornerCount();
        bool indicesGood = true;
        for (int c = 0; c < corners; ++c) {
            const std::size_t v = polygon.vertexIndex[c];
            if (v < vertexCount) {
                used[v] = true;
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
        areaOf(polygon, mesh.vertices.get(), area, longest);
        if (area <= kNoArea * longest) {
            report.add("mesh-zero-area", [&](std::string& place, std::string& message) {
                place = numbered("polygon", i);
                message = "the polygon has no area: its corners lie on one line or one point";
            });
        }
    }
}

void checkVertices(const InstanceMesh& mesh, const std::vector<bool>& used, FileReport& report) {
    for (std::size_t i = 0; i < mesh.vertexCount; ++i) {
        const MeshVertex& v = mesh.vertices[i];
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
    // 0), found by a pass of their own.
    auto numbersOf = [&](std::size_t i) {
        std::array<std::uint32_t, 6> bits;
        std::memcpy(bits.data(), &mesh.vertices[i], sizeof bits);
        for (std::uint32_t& b : bits)
            if (b == 0x80000000u) b = 0;
        return bits;
    };
    RecordKeys keys(mesh.vertexCount);
    for (std::size_t i = 0; i < mesh.vertexCount; ++i) {
        const auto bits = numbersOf(i);
        std::uint64_t words[3];
        std::memcpy(words, bits.data(), sizeof words);
        keys[i] = recordKey(hashWords(words), i);
    }
    const auto found = equalRecords(std::move(keys), [&](std::uint32_t a, std::uint32_t b) {
        return numbersOf(a) == numbersOf(b);
    });
    for (const auto& pair : found) {
        const std::uint32_t vertex = pair.first, first = pair.second;
        report.add("mesh-duplicate-vertex", [&](std::string& place, std::string& message) {
            place = numbered("vertex", vertex);
            message = "the same position and normal as vertex " + std::to_string(first);
        });
    }
}

}  // namespace

namespace check_detail {

void checkMeshContent(const InstanceMesh& mesh, FileReport& report) {
    std::vector<bool> used(mesh.vertexCount, false);
    checkPolygons(mesh, used, report);
    checkVertices(mesh, used, report);
}

std::vector<int> sheetsUsed(const InstanceMesh& mesh) {
    bool seen[10] = {};
    for (std::size_t i = 0; i < mesh.polygonCount; ++i) {
        const int t = mesh.polygons[i].texture;
        if (t >= 0 && t < 10) seen[t] = true;
    }
    std::vector<int> out;
    for (int s = 0; s < 10; ++s)
        if (seen[s]) out.push_back(s);
    return out;
}

void checkSheetPictures(const InstanceMesh& mesh, const std::string& pattern,
                        SheetVerdicts& verdicts, FileReport& report) {
    for (const int sheet : sheetsUsed(mesh)) {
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

bool loadCheckedMesh(const std::string& path, InstanceMesh& mesh, FileReport& report) {
    const MeshForm form = meshFormOf(path);
    unsigned char header[kIntermediateHeaderSize + kCountHeaderSize];
    const std::size_t headerSize =
        form == MeshForm::Intermediate ? sizeof header : std::size_t{kCountHeaderSize};
    std::int64_t remaining = 0;
    if (!measureFile(path, header, headerSize, remaining, report)) return false;
    std::uint16_t counts[2];
    std::memcpy(counts, header + headerSize - kCountHeaderSize, sizeof counts);
    const std::uint64_t polygonSize =
        form == MeshForm::Intermediate ? kIntermediatePolygonSize : kPolygonSize;
    const std::uint64_t needed = polygonSize * counts[0] + std::uint64_t{kVertexSize} * counts[1];
    if (!checkSize(headerSize, remaining, needed, "the last vertex", report)) return false;
    return loadReported(
        report, [&] { return mesh.load(path, form); },
        [&](const ReportLine&) {
            // The one warning of a load: an .i-p header that is not all zero.
            report.add("mesh-header", "",
                       "the 16-byte header of an .i-p file is not all zero; the suite writes "
                       "zeros");
        });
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
            InstanceMesh mesh;
            if (!loadCheckedMesh(path, mesh, report)) break;
            checkMeshContent(mesh, report);
            if (options.sheetImages) {
                SheetVerdicts verdicts;
                checkSheetPictures(mesh, *options.sheetImages, verdicts, report);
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
