/*
 * Draws a track from above as an SVG picture. Models are reduced to boxes on the ground, a view is
 * fitted around placements and nodes, and drawTrackMap then writes background, grid, nodes,
 * placements and scale bar; what is written later covers what came before. trackMapSvg gathers the
 * text in a string, while saveTrackMap sends the same drawing to a file. trackMapView computes the
 * view the drawing uses, so positions taken from it agree with the picture.
 */
#include "zo/track_map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "svg_writer.h"
#include "track_nodes.h"
#include "zo/ascii.h"
#include "zo/placement_dump.h"
#include "zo/safe_file.h"

namespace zo {

namespace {

using svg::attr;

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

// A world value for a label: as %g prints it.
std::string label(double value) {
    // Turns a -0 into 0, so that no label reads "-0".
    if (std::fabs(value) < 1e-300) value = 0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// A model's footprint: the box of its vertices' x and z.
struct Footprint {
    // Stays false for a model without a mesh, or without a vertex whose x and z are finite; its
    // placements are drawn as markers.
    bool present = false;
    double minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    // Decides only whether a footprint may widen the view. A larger one is still drawn, cut at the
    // picture's bound.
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
        // The first usable vertex sets all four sides, so the box does not take in the origin by
        // accident.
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
    // Rotation entries 0 to 2 are the model's x axis in the world and 6 to 8 its z axis. The
    // model's height is left out, so a tilted model shows the outline of its level y = 0. For a
    // position (100, 50) and a z axis along world x, the model point (0, 10) lands on (110, 50).
    return {double(r.position.x) + x * double(r.rotation[0]) + z * double(r.rotation[6]),
            double(r.position.z) + x * double(r.rotation[2]) + z * double(r.rotation[8])};
}

// Runs parallel to the track's models, so modelOfRecord indexes both.
std::vector<Footprint> footprintsOf(const Track& parts) {
    std::vector<Footprint> footprints;
    for (const TrackModels::Model& model : parts.models->models)
        footprints.push_back(footprintOf(model));
    return footprints;
}

// trackMapColour takes the hash modulo the length of this list, so adding, removing or moving an
// entry recolours models.
const char* const kPalette[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#8c564b", "#9467bd", "#17becf",
                                "#bcbd22", "#7f7f7f", "#e377c2", "#393b79", "#637939", "#8c6d31"};

// Fits the view. With points from 0 to 1000 in x and 0 to 200 in z, span is 1000 and pad 50; halfX
// becomes 550, and halfZ 300, because a side gets at least a quarter of the span before padding.
// The scale is then 1000 / 1100, about 0.91, and the picture is 1120 wide.
TrackMapView viewOf(const Track& parts, const std::vector<Footprint>& footprints) {
    double minX = INFINITY, maxX = -INFINITY, minZ = INFINITY, maxZ = -INFINITY;
    const auto take = [&](double x, double z) {
        // One infinite coordinate would stretch the view without limit, so such points are passed
        // over.
        if (!std::isfinite(x) || !std::isfinite(z)) return;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
    };
    for (std::size_t i = 0; i < parts.recordCount; ++i) {
        const PlacementRecord& r = parts.records[i];
        take(r.position.x, r.position.z);
        const Footprint& f = footprints[parts.models->modelOfRecord[i]];
        if (!f.small()) continue;
        // A turned box can have its extreme at any corner, so all four are taken.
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
    // The limits are still crossed when no point was taken; a track without usable points gets a
    // view of 20 by 20 before padding.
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
    // Heading and margin both lie above the frame, so it starts at 100; the height below counts
    // two margins and the heading.
    view.top = kMargin + kHeading;
    view.width = 2 * halfX * view.scale + 2 * kMargin;
    view.height = 2 * halfZ * view.scale + 2 * kMargin + kHeading;
    return view;
}

// The grid's step: 1, 2 or 5 times a power of ten, some 5 to 10 lines across.
double gridStep(double span) {
    // A span of 1100 gives rough 137.5 and power 100; 100 is too small, so the step is 200.
    const double rough = span / 8;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double m : {1.0, 2.0, 5.0})
        if (power * m >= rough) return power * m;
    // Reached when rough is more than five times its power: a span of 500 gives 62.5, above 50,
    // hence 100.
    return power * 10;
}

// The <title> of a placement's shape: its listing, without its line end.
void writeTitle(svg::Writer& picture, const PlacementRecord& record) {
    std::string text = placementListing(record);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    picture.title(text);
}

}  // namespace

// Uses the same two steps as drawTrackMap, so both must keep sharing viewOf.
TrackMapView trackMapView(const Track& parts) { return viewOf(parts, footprintsOf(parts)); }

namespace {

void drawTrackMap(const Track& parts, svg::Writer& picture) {
    const std::vector<Footprint> footprints = footprintsOf(parts);
    const TrackMapView view = viewOf(parts, footprints);
    const svg::Box bound{-kSlack, -kSlack, view.width + kSlack, view.height + kSlack};
    const auto screen = [&](double x, double z) { return PicturePoint{view.toX(x), view.toY(z)}; };

    // An estimate of the text's length, about 200 bytes for a placement; it sets no limit.
    picture.reserve(4096 + parts.recordCount * 200 + parts.posNodeCount * 60 +
                    parts.aiNodeCount * 80);
    picture.begin(view.width, view.height, false);
    const svg::Escaped name{parts.path};
    picture << "<title>Map of track '" << name << "'</title>\n";
    picture.rect(0, 0, view.width, view.height) << " fill=\"#ffffff\"/>\n";
    picture << "<text" << attr("x", kMargin) << " y=\"28\" font-size=\"18\">Track '" << name
            << "', seen from above: x to the right, z up the page</text>\n";

    // The grid, labelled with world coordinates along the bottom and the left.
    const double spanX = (view.width - 2 * kMargin) / view.scale;
    const double spanZ = (view.height - 2 * kMargin - kHeading) / view.scale;
    const double step = gridStep(std::max(spanX, spanZ));
    const double frameBottom = view.height - kMargin;
    const double frameRight = view.width - kMargin;
    const auto gridLine = [&](PicturePoint from, PicturePoint to, std::string_view anchor,
                              PicturePoint labelAt, double value) {
        picture.line(from, to) << "/><text stroke=\"none\"" << attr("text-anchor", anchor)
                               << attr("x", labelAt.x) << attr("y", labelAt.y) << '>'
                               << label(value) << "</text>\n";
    };
    picture << "<g id=\"grid\" stroke=\"#d0d0d0\" stroke-width=\"1\" font-size=\"11\" "
               "fill=\"#606060\">\n";
    // The number of the first grid line at or right of the left edge. Lines are computed as whole
    // multiples of the step, not by repeated adding, so rounding does not pile up in the labels.
    const double firstX = std::ceil(view.minX / step);
    for (int k = 0; k < 100; ++k) {
        const double x = (firstX + k) * step;
        const double sx = view.toX(x);
        // Written as a negation so that a NaN ends the loop as well.
        if (!(sx <= frameRight)) break;
        gridLine({sx, view.top}, {sx, frameBottom}, "middle", {sx, frameBottom + 16}, x);
    }
    const double minZ = view.maxZ - spanZ;
    const double firstZ = std::ceil(minZ / step);
    for (int k = 0; k < 100; ++k) {
        const double z = (firstZ + k) * step;
        const double sy = view.toY(z);
        // On the page y falls as z grows, so the lines climb from the bottom and stop above the
        // frame's top.
        if (!(sy >= view.top)) break;
        gridLine({kMargin, sy}, {frameRight, sy}, "end", {kMargin - 4, sy + 4}, z);
    }
    picture << "<text stroke=\"none\"" << attr("x", frameRight) << attr("y", frameBottom + 32)
            << " text-anchor=\"end\">x</text><text stroke=\"none\"" << attr("x", kMargin - 4)
            << attr("y", view.top - 6) << " text-anchor=\"end\">z</text>\n</g>\n";

    // AI nodes' segments, then pos nodes.
    if (parts.aiNodeCount > 0) {
        picture << "<g id=\"ai-nodes\" stroke=\"#00a0d0\" stroke-width=\"2\">\n";
        for (std::size_t i = 0; i < parts.aiNodeCount; ++i) {
            const AiNode& n = parts.aiNodes[i];
            // trackMapSvg draws without checking nodes first, so points that are not finite are
            // skipped here. The titles keep counting from the file's order, leaving a gap for a
            // skipped node.
            if (!std::isfinite(n.firstPoint.x) || !std::isfinite(n.firstPoint.z) ||
                !std::isfinite(n.secondPoint.x) || !std::isfinite(n.secondPoint.z))
                continue;
            const std::vector<PicturePoint> line = svg::clipped(
                {screen(n.firstPoint.x, n.firstPoint.z), screen(n.secondPoint.x, n.secondPoint.z)},
                bound);
            if (line.size() < 2) continue;
            picture.line(line.front(), line.back())
                << "><title>AI node " << i + 1 << "</title></line>\n";
        }
        picture << "</g>\n";
    }
    if (parts.posNodeCount > 0) {
        picture << "<g id=\"pos-nodes\" fill=\"#e0b000\">\n";
        for (std::size_t i = 0; i < parts.posNodeCount; ++i) {
            const Vec3& p = parts.posNodes[i].position;
            if (!std::isfinite(p.x) || !std::isfinite(p.z)) continue;
            const PicturePoint s = screen(p.x, p.z);
            if (!bound.holds(s)) continue;
            picture << "<circle" << attr("cx", s.x) << attr("cy", s.y)
                    << " r=\"4\"><title>pos node " << i + 1 << "</title></circle>\n";
        }
        picture << "</g>\n";
    }

    // The placements: footprints, then markers and the start arrow on top.
    picture << "<g id=\"placements\" stroke-width=\"1.5\" fill-opacity=\"0.35\">\n";
    // Markers are collected apart and appended after the footprints, so that no footprint hides
    // them. This text stays in memory until then, even when the picture itself goes to a file.
    std::string markerText;
    svg::Writer markers(markerText);
    for (std::size_t i = 0; i < parts.recordCount; ++i) {
        const PlacementRecord& r = parts.records[i];
        const std::uint32_t model = parts.models->modelOfRecord[i];
        const Footprint& f = footprints[model];
        const std::string id = "placement-" + std::to_string(i + 1);
        if (f.present) {
            std::vector<PicturePoint> corners;
            // The corners go round the box; another order would make the outline cross itself.
            for (const auto& [x, z] : {std::pair{f.minX, f.minZ}, std::pair{f.maxX, f.minZ},
                                       std::pair{f.maxX, f.maxZ}, std::pair{f.minX, f.maxZ}}) {
                const auto [gx, gz] = groundPoint(r, x, z);
                corners.push_back(screen(gx, gz));
            }
            corners = svg::clipped(std::move(corners), bound);
            // Nothing of the footprint lies within the bound, which can happen to a large model
            // that did not widen the view.
            if (corners.empty()) continue;
            const char* colour = trackMapColour(parts.models->models[model].name);
            picture << "<polygon" << attr("id", id) << svg::Points{corners} << attr("fill", colour)
                    << attr("stroke", colour) << '>';
            writeTitle(picture, r);
            picture << "</polygon>\n";
            continue;
        }
        // A marker: an arrow of fixed size along the placement's heading,
        // its point ahead; a dot when it points up or down.
        const PicturePoint at = screen(r.position.x, r.position.z);
        if (!bound.holds(at)) continue;
        // The model's z axis seen from above is its heading; its length shrinks towards 0 as the
        // model points up or down.
        const double dx = r.rotation[6], dz = r.rotation[8];
        const double length = std::sqrt(dx * dx + dz * dz);
        const bool start = isStartInstance(r);
        const char* colour = start ? "#00a000" : "#d000d0";
        svg::Writer& marker = start ? picture : markers;
        // The negated comparison sends a NaN to the dot too. An arrow needs a finite length above
        // zero, because the heading is divided by it.
        const bool dot = !(length > 1e-6) || !std::isfinite(length);
        if (dot) {
            marker << "<circle" << attr("id", id) << attr("cx", at.x) << attr("cy", at.y)
                   << " r=\"6\"" << attr("fill", colour) << attr("stroke", colour) << '>';
        } else {
            const double size = start ? kStartLength : kMarkerLength;
            // A heading along world z, (0, 1), becomes (0, -1), up the page, and `side` becomes
            // (1, 0), to the right.
            const PicturePoint ahead{dx / length, -dz / length};  // on the page, y grows downwards
            const PicturePoint side{-ahead.y, ahead.x};
            // Places a point by fractions of the arrow's size. At size 14 the tip lies 8.4 ahead
            // of the position, the barbs 5.6 behind and 4.9 to either side, and the notch 2.8
            // behind.
            const auto point = [&](double along, double across) {
                return PicturePoint{at.x + ahead.x * along * size + side.x * across * size,
                                    at.y + ahead.y * along * size + side.y * across * size};
            };
            const PicturePoint arrow[] = {point(0.6, 0), point(-0.4, 0.35), point(-0.2, 0),
                                          point(-0.4, -0.35)};
            marker << "<polygon" << attr("id", id) << svg::Points{arrow} << attr("fill", colour)
                   << " fill-opacity=\"1\"" << attr("stroke", colour) << '>';
        }
        writeTitle(marker, r);
        // The end tag must match the shape opened above, so both go by `dot`.
        marker << (dot ? "</circle>\n" : "</polygon>\n");
    }
    picture << markerText << "</g>\n";

    // The scale bar: one grid step.
    const double bar = step * view.scale;
    picture << "<g id=\"scale\" font-size=\"12\">";
    picture.rect(kMargin, view.height - 22, bar, 5)
        << " fill=\"#000000\"/><text" << attr("x", kMargin + bar + 6) << attr("y", view.height - 16)
        << '>' << label(step) << " units</text></g>\n";
    picture.end();
}

}  // namespace

std::string trackMapSvg(const Track& parts) {
    std::string out;
    svg::Writer picture(out);
    drawTrackMap(parts, picture);
    return out;
}

bool saveTrackMap(const Track& parts, const std::string& path) {
    // Comes before the file is opened, so a refused track does not reach the target at all.
    // trackNodesAreFinite reports the node itself.
    if (!trackNodesAreFinite(parts)) return false;
    SafeFile file;
    if (!file.open(path)) return false;
    std::string piece;
    svg::Writer picture(piece,
                        [&file](std::string_view text) { file.write(text.data(), text.size()); });
    drawTrackMap(parts, picture);
    // Must follow the whole drawing; its result is what the caller gets.
    return file.commit();
}

// The name's FNV-1a hash (letter case ignored, as the models are looked up)
// picks the colour, so a tree is the same colour on every map.
const char* trackMapColour(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    // Without the cast to unsigned char, bytes above 127 would be negative where char is signed,
    // and colours would differ between platforms. The product wraps at 32 bits, as the hash
    // requires.
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(asciiLower(c))) * 16777619u;
    return kPalette[hash % std::size(kPalette)];
}

}  // namespace zo
