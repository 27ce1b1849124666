#include "zo/track_map.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "track_nodes.h"
#include "zo/ascii.h"
#include "zo/safe_file.h"
#include "zo/text.h"

namespace zo {

namespace {

// The picture: the longer side of the world's view takes this many units,
// with a margin for the grid's labels around it and a heading above.
constexpr double kSpan = 1000;
constexpr double kMargin = 60;
constexpr double kHeading = 40;
// How far beyond the picture outlines are cut: past its edge nothing shows,
// and every coordinate written stays short.
constexpr double kSlack = 16;
// Models larger than this across do not widen the view; they are cut.
constexpr double kLargestFootprint = 10000;
// The markers, in picture units whatever the scale.
constexpr double kMarkerLength = 14;
constexpr double kStartLength = 26;

struct Pt {
    double x, y;
};

// A number as SVG reads it: two decimals at most, no trailing zeros, no
// exponent and no "-0".
void put(std::string& out, double value) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    char* end = result.ptr;
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0')
        out += '0';
    else
        out.append(buffer, end);
}

// A world value for a label: as %g prints it.
std::string label(double value) {
    if (std::fabs(value) < 1e-300) value = 0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// `corners` cut to the rectangle (Sutherland-Hodgman, one side at a time);
// each crossing found from the edge's end inside, so that a far corner costs
// no precision. Empty when nothing lies inside.
std::vector<Pt> clipped(std::vector<Pt> corners, double left, double top, double right,
                        double bottom) {
    const auto inside = [&](const Pt& p, int side) {
        switch (side) {
            case 0:
                return p.x >= left;
            case 1:
                return p.y >= top;
            case 2:
                return p.x <= right;
            default:
                return p.y <= bottom;
        }
    };
    const auto crossing = [&](const Pt& in, const Pt& out, int side) {
        if (side == 0 || side == 2) {
            const double x = side == 0 ? left : right;
            return Pt{x, in.y + (out.y - in.y) * ((x - in.x) / (out.x - in.x))};
        }
        const double y = side == 1 ? top : bottom;
        return Pt{in.x + (out.x - in.x) * ((y - in.y) / (out.y - in.y)), y};
    };
    std::vector<Pt> next;
    for (int side = 0; side < 4 && !corners.empty(); ++side) {
        next.clear();
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const Pt& from = corners[i == 0 ? corners.size() - 1 : i - 1];
            const Pt& to = corners[i];
            const bool fromIn = inside(from, side), toIn = inside(to, side);
            if (fromIn != toIn)
                next.push_back(fromIn ? crossing(from, to, side) : crossing(to, from, side));
            if (toIn) next.push_back(to);
        }
        corners.swap(next);
    }
    for (Pt& p : corners) {
        p.x = std::clamp(p.x, left, right);
        p.y = std::clamp(p.y, top, bottom);
    }
    return corners;
}

// A model's footprint: the box of its vertices' x and z.
struct Footprint {
    bool present = false;
    double minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    bool small() const {
        return present && maxX - minX <= kLargestFootprint && maxZ - minZ <= kLargestFootprint;
    }
};

Footprint footprintOf(const TrackModels::Model& model) {
    Footprint f;
    if (!model.mesh) return f;
    const InstanceMesh& mesh = *model.mesh;
    for (std::size_t v = 0; v < mesh.vertexCount; ++v) {
        const Vec3& at = mesh.vertices[v].position;
        const float p[3] = {at.x, at.y, at.z};
        if (!std::isfinite(p[0]) || !std::isfinite(p[2])) continue;
        if (!f.present) {
            f = {true, p[0], p[0], p[2], p[2]};
            continue;
        }
        f.minX = std::min(f.minX, double(p[0]));
        f.maxX = std::max(f.maxX, double(p[0]));
        f.minZ = std::min(f.minZ, double(p[2]));
        f.maxZ = std::max(f.maxZ, double(p[2]));
    }
    return f;
}

// A model point (x, z) of a placement on the ground plane: position + x r0 +
// z r2, its x and z.
std::pair<double, double> groundPoint(const PlacementRecord& r, double x, double z) {
    return {double(r.position.x) + x * double(r.rotation[0]) + z * double(r.rotation[6]),
            double(r.position.z) + x * double(r.rotation[2]) + z * double(r.rotation[8])};
}

std::vector<Footprint> footprintsOf(const TrackMapParts& parts) {
    std::vector<Footprint> footprints;
    for (const TrackModels::Model& model : parts.models->models)
        footprints.push_back(footprintOf(model));
    return footprints;
}

bool isStart(const PlacementRecord& record) {
    return equalIgnoringCase(placementModelName(record), "startpos");
}

const char* const kPalette[] = {"#1f77b4", "#2ca02c", "#8c564b", "#ff7f0e",
                                "#9467bd", "#17becf", "#7f7f7f", "#bcbd22"};

TrackMapView viewOf(const TrackMapParts& parts, const std::vector<Footprint>& footprints) {
    double minX = INFINITY, maxX = -INFINITY, minZ = INFINITY, maxZ = -INFINITY;
    const auto take = [&](double x, double z) {
        if (!std::isfinite(x) || !std::isfinite(z)) return;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
    };
    for (std::size_t i = 0; i < parts.recordCount; ++i) {
        const PlacementRecord& r = parts.records[i];
        take(r.position.x, r.position.z);
        const Footprint& f = footprints[parts.models->modelOfRecord[i]];
        if (!f.small()) continue;
        for (const double x : {f.minX, f.maxX})
            for (const double z : {f.minZ, f.maxZ}) {
                const auto [gx, gz] = groundPoint(r, x, z);
                take(gx, gz);
            }
    }
    for (std::size_t i = 0; i < parts.posNodeCount; ++i)
        take(parts.posNodes[i].position.x, parts.posNodes[i].position.z);
    for (std::size_t i = 0; i < parts.aiNodeCount; ++i) {
        take(parts.aiNodes[i].firstPoint.x, parts.aiNodes[i].firstPoint.z);
        take(parts.aiNodes[i].secondPoint.x, parts.aiNodes[i].secondPoint.z);
    }
    if (minX > maxX) minX = -10, maxX = 10, minZ = -10, maxZ = 10;
    // A little room around, and never a view of nothing.
    const double span = std::max({maxX - minX, maxZ - minZ, 1.0});
    const double pad = span * 0.05;
    const double cx = minX / 2 + maxX / 2, cz = minZ / 2 + maxZ / 2;
    const double halfX = std::max((maxX - minX) / 2, span * 0.25) + pad;
    const double halfZ = std::max((maxZ - minZ) / 2, span * 0.25) + pad;
    TrackMapView view;
    view.scale = kSpan / (2 * std::max(halfX, halfZ));
    view.minX = cx - halfX;
    view.maxZ = cz + halfZ;
    view.left = kMargin;
    view.top = kMargin + kHeading;
    view.width = 2 * halfX * view.scale + 2 * kMargin;
    view.height = 2 * halfZ * view.scale + 2 * kMargin + kHeading;
    return view;
}

// The grid's step: 1, 2 or 5 times a power of ten, some 5 to 10 lines across.
double gridStep(double span) {
    const double rough = span / 8;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double m : {1.0, 2.0, 5.0})
        if (power * m >= rough) return power * m;
    return power * 10;
}

void putPoints(std::string& svg, const std::vector<Pt>& points) {
    svg += " points=\"";
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) svg += ' ';
        put(svg, points[i].x);
        svg += ',';
        put(svg, points[i].y);
    }
    svg += '"';
}

void putTitle(std::string& svg, const TrackMapParts& parts, const PlacementRecord& record) {
    if (!parts.title) return;
    std::string text = parts.title(record);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    svg += "<title>" + xmlEscaped(text) + "</title>";
}

}  // namespace

TrackMapView trackMapView(const TrackMapParts& parts) { return viewOf(parts, footprintsOf(parts)); }

std::string trackMapSvg(const TrackMapParts& parts) {
    const std::vector<Footprint> footprints = footprintsOf(parts);
    const TrackMapView view = viewOf(parts, footprints);
    const double left = -kSlack, top = -kSlack;
    const double right = view.width + kSlack, bottom = view.height + kSlack;
    const auto screen = [&](double x, double z) { return Pt{view.toX(x), view.toY(z)}; };

    std::string svg;
    svg.reserve(4096 + parts.recordCount * 200 + parts.posNodeCount * 60 + parts.aiNodeCount * 80);
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
    put(svg, view.width);
    svg += "\" height=\"";
    put(svg, view.height);
    svg += "\" viewBox=\"0 0 ";
    put(svg, view.width);
    svg += ' ';
    put(svg, view.height);
    svg += "\" font-family=\"sans-serif\">\n";
    const std::string name = xmlEscaped(parts.trackName);
    svg += "<title>Map of track '" + name + "'</title>\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"";
    put(svg, view.width);
    svg += "\" height=\"";
    put(svg, view.height);
    svg += "\" fill=\"#ffffff\"/>\n";
    svg += "<text x=\"";
    put(svg, kMargin);
    svg += "\" y=\"28\" font-size=\"18\">Track '" + name +
           "', seen from above: x to the right, z up the page</text>\n";

    // The grid, labelled with world coordinates along the bottom and the left.
    const double spanX = (view.width - 2 * kMargin) / view.scale;
    const double spanZ = (view.height - 2 * kMargin - kHeading) / view.scale;
    const double step = gridStep(std::max(spanX, spanZ));
    const double frameBottom = view.height - kMargin;
    const double frameRight = view.width - kMargin;
    svg +=
        "<g id=\"grid\" stroke=\"#d0d0d0\" stroke-width=\"1\" font-size=\"11\" fill=\"#606060\">\n";
    const double firstX = std::ceil(view.minX / step);
    for (int k = 0; k < 100; ++k) {
        const double x = (firstX + k) * step;
        const double sx = view.toX(x);
        if (!(sx <= frameRight)) break;
        svg += "<line x1=\"";
        put(svg, sx);
        svg += "\" y1=\"";
        put(svg, view.top);
        svg += "\" x2=\"";
        put(svg, sx);
        svg += "\" y2=\"";
        put(svg, frameBottom);
        svg += "\"/><text stroke=\"none\" text-anchor=\"middle\" x=\"";
        put(svg, sx);
        svg += "\" y=\"";
        put(svg, frameBottom + 16);
        svg += "\">" + label(x) + "</text>\n";
    }
    const double minZ = view.maxZ - spanZ;
    const double firstZ = std::ceil(minZ / step);
    for (int k = 0; k < 100; ++k) {
        const double z = (firstZ + k) * step;
        const double sy = view.toY(z);
        if (!(sy >= view.top)) break;
        svg += "<line x1=\"";
        put(svg, kMargin);
        svg += "\" y1=\"";
        put(svg, sy);
        svg += "\" x2=\"";
        put(svg, frameRight);
        svg += "\" y2=\"";
        put(svg, sy);
        svg += "\"/><text stroke=\"none\" text-anchor=\"end\" x=\"";
        put(svg, kMargin - 4);
        svg += "\" y=\"";
        put(svg, sy + 4);
        svg += "\">" + label(z) + "</text>\n";
    }
    svg += "<text stroke=\"none\" x=\"";
    put(svg, frameRight);
    svg += "\" y=\"";
    put(svg, frameBottom + 32);
    svg += "\" text-anchor=\"end\">x</text><text stroke=\"none\" x=\"";
    put(svg, kMargin - 4);
    svg += "\" y=\"";
    put(svg, view.top - 6);
    svg += "\" text-anchor=\"end\">z</text>\n</g>\n";

    // AI nodes' segments, then pos nodes.
    if (parts.aiNodeCount > 0) {
        svg += "<g id=\"ai-nodes\" stroke=\"#00a0d0\" stroke-width=\"2\">\n";
        for (std::size_t i = 0; i < parts.aiNodeCount; ++i) {
            const AiNode& n = parts.aiNodes[i];
            if (!std::isfinite(n.firstPoint.x) || !std::isfinite(n.firstPoint.z) ||
                !std::isfinite(n.secondPoint.x) || !std::isfinite(n.secondPoint.z))
                continue;
            const std::vector<Pt> line = clipped(
                {screen(n.firstPoint.x, n.firstPoint.z), screen(n.secondPoint.x, n.secondPoint.z)},
                left, top, right, bottom);
            if (line.size() < 2) continue;
            svg += "<line x1=\"";
            put(svg, line.front().x);
            svg += "\" y1=\"";
            put(svg, line.front().y);
            svg += "\" x2=\"";
            put(svg, line.back().x);
            svg += "\" y2=\"";
            put(svg, line.back().y);
            svg += "\"><title>AI node " + std::to_string(i + 1) + "</title></line>\n";
        }
        svg += "</g>\n";
    }
    if (parts.posNodeCount > 0) {
        svg += "<g id=\"pos-nodes\" fill=\"#e0b000\">\n";
        for (std::size_t i = 0; i < parts.posNodeCount; ++i) {
            const Vec3& p = parts.posNodes[i].position;
            if (!std::isfinite(p.x) || !std::isfinite(p.z)) continue;
            const Pt s = screen(p.x, p.z);
            if (s.x < left || s.x > right || s.y < top || s.y > bottom) continue;
            svg += "<circle cx=\"";
            put(svg, s.x);
            svg += "\" cy=\"";
            put(svg, s.y);
            svg += "\" r=\"4\"><title>pos node " + std::to_string(i + 1) + "</title></circle>\n";
        }
        svg += "</g>\n";
    }

    // The placements: footprints, then markers and the start arrow on top.
    svg += "<g id=\"placements\" stroke-width=\"1.5\" fill-opacity=\"0.35\">\n";
    std::string markers;
    for (std::size_t i = 0; i < parts.recordCount; ++i) {
        const PlacementRecord& r = parts.records[i];
        const std::uint32_t model = parts.models->modelOfRecord[i];
        const Footprint& f = footprints[model];
        const std::string id = " id=\"placement-" + std::to_string(i + 1) + "\"";
        if (f.present) {
            std::vector<Pt> corners;
            for (const auto& [x, z] : {std::pair{f.minX, f.minZ}, std::pair{f.maxX, f.minZ},
                                       std::pair{f.maxX, f.maxZ}, std::pair{f.minX, f.maxZ}}) {
                const auto [gx, gz] = groundPoint(r, x, z);
                corners.push_back(screen(gx, gz));
            }
            corners = clipped(std::move(corners), left, top, right, bottom);
            if (corners.empty()) continue;
            const char* colour = kPalette[model % std::size(kPalette)];
            svg += "<polygon";
            svg += id;
            putPoints(svg, corners);
            svg += " fill=\"" + std::string(colour) + "\" stroke=\"" + colour + "\">";
            putTitle(svg, parts, r);
            svg += "</polygon>\n";
            continue;
        }
        // A marker: an arrow of fixed size along the placement's heading,
        // its point ahead; a dot when it points up or down.
        const Pt at = screen(r.position.x, r.position.z);
        if (at.x < left || at.x > right || at.y < top || at.y > bottom) continue;
        const double dx = r.rotation[6], dz = r.rotation[8];
        const double length = std::sqrt(dx * dx + dz * dz);
        const bool start = isStart(r);
        const char* colour = start ? "#00a000" : "#d000d0";
        std::string& out = start ? svg : markers;
        if (!(length > 1e-6) || !std::isfinite(length)) {
            out += "<circle" + id + " cx=\"";
            put(out, at.x);
            out += "\" cy=\"";
            put(out, at.y);
            out += "\" r=\"6\" fill=\"" + std::string(colour) + "\" stroke=\"" + colour + "\">";
        } else {
            const double size = start ? kStartLength : kMarkerLength;
            const Pt ahead{dx / length, -dz / length};  // on the page, y grows downwards
            const Pt side{-ahead.y, ahead.x};
            const auto point = [&](double along, double across) {
                return Pt{at.x + ahead.x * along * size + side.x * across * size,
                          at.y + ahead.y * along * size + side.y * across * size};
            };
            out += "<polygon" + id;
            putPoints(out, {point(0.6, 0), point(-0.4, 0.35), point(-0.2, 0), point(-0.4, -0.35)});
            out += " fill=\"" + std::string(colour) + "\" fill-opacity=\"1\" stroke=\"" + colour +
                   "\">";
        }
        putTitle(out, parts, r);
        out += (!(length > 1e-6) || !std::isfinite(length)) ? "</circle>\n" : "</polygon>\n";
    }
    svg += markers;
    svg += "</g>\n";

    // The scale bar: one grid step.
    const double bar = step * view.scale;
    svg += "<g id=\"scale\" font-size=\"12\"><rect x=\"";
    put(svg, kMargin);
    svg += "\" y=\"";
    put(svg, view.height - 22);
    svg += "\" width=\"";
    put(svg, bar);
    svg += "\" height=\"5\" fill=\"#000000\"/><text x=\"";
    put(svg, kMargin + bar + 6);
    svg += "\" y=\"";
    put(svg, view.height - 16);
    svg += "\">" + label(step) + " units</text></g>\n";
    svg += "</svg>\n";
    return svg;
}

bool saveTrackMap(const TrackMapParts& parts, const std::string& path) {
    if (!trackNodesAreFinite(parts.posNodes, parts.posNodeCount, parts.posNodesPath, parts.aiNodes,
                             parts.aiNodeCount, parts.aiNodesPath))
        return false;
    const std::string svg = trackMapSvg(parts);
    SafeFile file;
    if (!file.open(path)) return false;
    file.write(svg.data(), svg.size());
    return file.commit();
}

}  // namespace zo
