// The drawing of a texture layout: the heading, a panel for each sheet (its
// frame, grid and labels; the polygons' outlines; the pairs' areas) and the
// legend with the notes under it.
#include <algorithm>
#include <cmath>

#include "svg_writer.h"
#include "texture_layout_polygon.h"
#include "zo/safe_file.h"
#include "zo/sheet.h"
#include "zo/text.h"
#include "zo/texture_layout.h"

namespace zo {

using layout_detail::hasFiniteCorners;
using layout_detail::isLettered;
using layout_detail::polygonCountText;
using svg::attr;

namespace {

constexpr double kSide = kLayoutSheetSide;
constexpr double kMargin = kLayoutMargin;
// Room left of and above each sheet for its labels and title, and between panels.
constexpr double kLabelWidth = 44;
constexpr double kTitleHeight = 60;
constexpr double kGap = 24;
constexpr double kCellWidth = kLabelWidth + kMargin + kSide + kMargin + kGap;
constexpr double kCellHeight = kTitleHeight + kMargin + kSide + kMargin + kGap;
constexpr double kHeadingHeight = 48;
constexpr double kLineHeight = 24;
constexpr double kMinWidth = 760;

// The drawing's colours: outlines of polygons that stay, their faint fill,
// the ghost of a moved polygon's old place, and each pair's source and target.
constexpr const char* kOutline = "#1f5fa8";
constexpr const char* kGhost = "#8a8a8a";
constexpr const char* kOutside = "#eeeeee";
constexpr const char* kGrid = "#d8d8d8";
struct PairColours {
    const char* source;
    const char* target;
};
constexpr PairColours kPairColours[] = {
    {"#d62728", "#1a9e3a"},
    {"#ff7f0e", "#17a2b8"},
    {"#9467bd", "#8c564b"},
    {"#e377c2", "#9a9a12"},
};
const PairColours& coloursOf(int pair) {
    return kPairColours[static_cast<std::size_t>(pair) % std::size(kPairColours)];
}

// The written rectangle of an area: a rotated target is stored turned a
// quarter turn clockwise, and is shown as the user wrote it.
svg::Box writtenRectangle(const TextureArea& a) {
    if (!a.rotated) return {a.left, a.top, a.right, a.bottom};
    return {a.top, 1.0 - double{a.right}, a.bottom, 1.0 - double{a.left}};
}

// Where a panel's sheet lies in the picture.
struct PanelPlace {
    double x, y;  // the sheet's top-left corner
    double toX(double u) const { return x + u * kSide; }
    double toY(double v) const { return y + v * kSide; }
};

PanelPlace placeOf(std::size_t panel) {
    const PicturePoint corner = layoutSheetCorner(panel);
    return {corner.x, corner.y};
}

// How far beyond a panel's margin drawn shapes are cut geometrically. The
// panel's clip path hides everything past the margin; cutting a little
// further out keeps every coordinate written within a few thousand pixels
// (browsers refuse numbers near the limits of a float) while what shows
// inside the margin, strokes included, stays as it was.
constexpr double kClipSlack = 16;

// The rectangle that shapes drawn on a panel are cut to.
svg::Box clipBoundOf(const PanelPlace& place) {
    const double reach = kMargin + kClipSlack;
    return {place.x - reach, place.y - reach, place.x + kSide + reach, place.y + kSide + reach};
}

// The outline of `p` on its panel, cut to the panel's bound, into `outline`
// (a buffer reused from polygon to polygon); false when none of it lies
// there (nothing is drawn then).
bool outlineOf(const PanelPlace& place, const MeshPolygon& p, std::vector<PicturePoint>& outline) {
    const svg::Box bound = clipBoundOf(place);
    outline.clear();
    bool within = true;
    for (int i = 0; i < p.cornerCount(); ++i) {
        const PicturePoint corner{place.toX(p.uv[i].u), place.toY(p.uv[i].v)};
        within = within && bound.holds(corner);
        outline.push_back(corner);
    }
    if (!within) outline = svg::clipped(std::move(outline), bound);
    return !outline.empty();
}

// An area's rectangle in screen pixels, cut to the panel's bound like the
// outlines (an accepted area lies on its sheet, so this keeps it whole).
svg::Box onScreen(const PanelPlace& place, const svg::Box& area) {
    const svg::Box bound = clipBoundOf(place);
    const auto cut = [](double value, double low, double high) {
        return std::isnan(value) ? low : std::clamp(value, low, high);
    };
    return {cut(place.toX(area.left), bound.left, bound.right),
            cut(place.toY(area.top), bound.top, bound.bottom),
            cut(place.toX(area.right), bound.left, bound.right),
            cut(place.toY(area.bottom), bound.top, bound.bottom)};
}

// The pairs that caught a polygon, as its tooltip names them: "spec 2",
// "specs 1, 3".
void writePairList(svg::Writer& svg, std::span<const std::uint8_t> pairs) {
    svg << (pairs.size() == 1 ? "spec " : "specs ");
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0) svg << ", ";
        svg << pairs[i] + 1;
    }
}

}  // namespace

PicturePoint layoutSheetCorner(std::size_t panel) {
    const double column = static_cast<double>(panel % kLayoutColumns);
    const double row = static_cast<double>(panel / kLayoutColumns);
    return {column * kCellWidth + kLabelWidth + kMargin,
            kHeadingHeight + row * kCellHeight + kTitleHeight + kMargin};
}

// Writes one layout's picture; a friend of TextureLayout, whose polygons and
// pairs it reads.
class LayoutDrawing {
public:
    LayoutDrawing(const TextureLayout& layout, svg::Writer& svg) : layout_(layout), svg_(svg) {}

    void write(std::string_view modelName, const std::vector<std::string>& specs);

private:
    // The three kinds of outline on a panel, drawn in this order: polygons
    // the pairs leave where they are, the old places of those they move, and
    // the new places of those.
    enum class Outlines { Staying, OldPlaces, NewPlaces };

    void panel(std::size_t index, const std::vector<std::string>& specs);
    void frame(const PanelPlace& place, int sheet);
    void outlines(Outlines kind, const PanelPlace& place, int sheet);
    void areas(const PanelPlace& place, int sheet, const std::vector<std::string>& specs);
    void legend(double top, const std::vector<std::string>& specs,
                const std::vector<std::string>& notes);

    // Gathers the polygons of each kind of outline on each sheet's panel, in
    // order, so that a panel goes through its own polygons, not all of the
    // model's: for those that stay their indices, for the old and the new
    // places their entries among the caught polygons.
    void sortOutlines();

    const TextureLayout& layout_;
    svg::Writer& svg_;
    std::vector<std::uint32_t> drawn_[3][kSheetLetters];
    std::vector<PicturePoint> outline_;  // reused from polygon to polygon
};

void LayoutDrawing::sortOutlines() {
    const auto add = [&](Outlines kind, int sheet, std::size_t number) {
        if (isLettered(sheet))
            drawn_[static_cast<int>(kind)][sheet].push_back(static_cast<std::uint32_t>(number));
    };
    const std::vector<TextureLayout::Caught>& caught = layout_.caughtPolygons_;
    std::size_t next = 0;  // the first caught polygon not yet reached
    for (std::size_t i = 0; i < layout_.polygons_.size(); ++i) {
        const int sheet = layout_.polygons_[i].texture;
        const bool isCaught = next < caught.size() && caught[next].index == i;
        if (isCaught && caught[next].moved) {
            add(Outlines::OldPlaces, caught[next].before.texture, next);
            add(Outlines::NewPlaces, sheet, next);
        } else {
            add(Outlines::Staying, sheet, i);
        }
        if (isCaught) ++next;
    }
}

void LayoutDrawing::write(std::string_view modelName, const std::vector<std::string>& specs) {
    const std::vector<std::string> notes = layout_.notes();
    const std::size_t panels = layout_.panels_.size();
    const std::size_t rows = (panels + kLayoutColumns - 1) / kLayoutColumns;
    const std::size_t columns = std::min<std::size_t>(panels, kLayoutColumns);
    const double width = std::max(kMinWidth, static_cast<double>(columns) * kCellWidth);
    const double legendTop = kHeadingHeight + static_cast<double>(rows) * kCellHeight;
    const double height =
        legendTop + static_cast<double>(specs.size() + notes.size()) * kLineHeight + kGap;

    sortOutlines();
    // Room for the outlines, so that the text is not copied as it grows:
    // some 100 to 200 bytes each.
    std::size_t outlineCount = 0;
    for (const auto& kind : drawn_)
        for (const std::vector<std::uint32_t>& onSheet : kind) outlineCount += onSheet.size();
    svg_.reserve(4096 + 256 * outlineCount);

    svg_.begin(width, height, true);
    const svg::Escaped name{modelName};
    svg_ << "<title>Texture layout of " << name << "</title>\n"
         << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
         << "<text" << attr("x", kGap) << " y=\"32\" font-size=\"22\">Texture layout of " << name
         << "</text>\n";
    for (std::size_t index = 0; index < panels; ++index) panel(index, specs);
    legend(legendTop, specs, notes);
    svg_.end();
}

void LayoutDrawing::panel(std::size_t index, const std::vector<std::string>& specs) {
    const int sheet = layout_.panels_[index];
    const char letter = sheetLetter(sheet);
    const PanelPlace place = placeOf(index);
    svg_ << "<g id=\"sheet-" << letter << "\" class=\"panel\">\n";
    frame(place, sheet);
    svg_ << "<g clip-path=\"url(#clip-" << letter << ")\">\n";
    for (const Outlines kind : {Outlines::Staying, Outlines::OldPlaces, Outlines::NewPlaces}) {
        outlines(kind, place, sheet);
    }
    areas(place, sheet, specs);
    svg_ << "</g>\n</g>\n";
}

// The panel's clipping rectangle, title, margin, sheet (with its image), grid
// and the pixel coordinates along its top and left edge.
void LayoutDrawing::frame(const PanelPlace& place, int sheet) {
    const char letter = sheetLetter(sheet);
    const double outer = kSide + 2 * kMargin;
    svg_ << "<clipPath id=\"clip-" << letter << "\">";
    svg_.rect(place.x - kMargin, place.y - kMargin, outer, outer)
        << "/></clipPath>\n"
        << "<text class=\"sheet-title\"" << attr("x", place.x) << attr("y", place.y - kMargin - 30)
        << " font-size=\"20\" font-weight=\"bold\">" << letter << "</text>\n";
    svg_.rect(place.x - kMargin, place.y - kMargin, outer, outer)
        << attr("fill", kOutside) << "/>\n";
    svg_.rect(place.x, place.y, kSide, kSide) << " fill=\"#ffffff\"/>\n";
    const SheetImage& image = layout_.images_[static_cast<std::size_t>(sheet)];
    if (!image.png.empty()) {
        svg_ << "<image" << attr("x", place.x) << attr("y", place.y) << attr("width", kSide)
             << attr("height", kSide) << " preserveAspectRatio=\"none\""
             << " xlink:href=\"data:image/png;base64," << base64(image.png) << "\"/>\n";
    }
    svg_ << "<path" << attr("stroke", kGrid) << " stroke-width=\"1\" fill=\"none\" d=\"";
    for (int pixel = 0; pixel <= 256; pixel += kLayoutGridStep) {
        const double at = pixel * kLayoutScale;
        svg_ << 'M' << place.x + at << ',' << place.y << 'v' << kSide << 'M' << place.x << ','
             << place.y + at << 'h' << kSide;
    }
    svg_ << "\"/>\n<g font-size=\"11\" fill=\"#555555\">\n";
    for (int pixel = 0; pixel <= 256; pixel += kLayoutGridStep) {
        const double at = pixel * kLayoutScale;
        svg_ << "<text" << attr("x", place.x + at) << attr("y", place.y - kMargin - 6)
             << " text-anchor=\"middle\">" << pixel << "</text>"
             << "<text" << attr("x", place.x - kMargin - 6) << attr("y", place.y + at + 4)
             << " text-anchor=\"end\">" << pixel << "</text>\n";
    }
    svg_ << "</g>\n";
    svg_.rect(place.x, place.y, kSide, kSide) << " fill=\"none\" stroke=\"#606060\"/>\n";
}

// One group of outlines on the panel of `sheet`, each with its polygon's
// number and what became of it as its tooltip.
void LayoutDrawing::outlines(Outlines kind, const PanelPlace& place, int sheet) {
    switch (kind) {
        case Outlines::Staying:
            svg_ << "<g class=\"polygons\"" << attr("fill", kOutline) << " fill-opacity=\"0.15\""
                 << attr("stroke", kOutline) << " stroke-width=\"2\" stroke-linejoin=\"round\">\n";
            break;
        case Outlines::OldPlaces:
            svg_ << "<g class=\"ghosts\" fill=\"none\"" << attr("stroke", kGhost)
                 << " stroke-width=\"1.5\" stroke-dasharray=\"4 3\">\n";
            break;
        case Outlines::NewPlaces:
            svg_ << "<g class=\"moved\" fill-opacity=\"0.25\" stroke-width=\"2\""
                 << " stroke-linejoin=\"round\">\n";
            break;
    }
    const char letter = sheetLetter(sheet);
    for (const std::uint32_t number : drawn_[static_cast<int>(kind)][sheet]) {
        const TextureLayout::Caught* caught =
            kind == Outlines::Staying ? nullptr : &layout_.caughtPolygons_[number];
        const std::size_t i = caught ? caught->index : number;
        const MeshPolygon& shape =
            kind == Outlines::OldPlaces ? caught->before : layout_.polygons_[i];
        if (!hasFiniteCorners(shape)) continue;
        if (!outlineOf(place, shape, outline_)) continue;
        svg_ << "<polygon";
        if (kind == Outlines::NewPlaces) {
            const char* colour = coloursOf(layout_.pairsOf(*caught).back()).target;
            svg_ << attr("fill", colour) << attr("stroke", colour);
        }
        svg_ << svg::Points{outline_};
        svg_ << "><title>polygon " << static_cast<int>(i + 1) << ": "
             << (shape.cornerCount() == 4 ? "quad" : "triangle") << ", sheet " << letter;
        if (kind == Outlines::OldPlaces) {
            svg_ << ", before ";
            writePairList(svg_, layout_.pairsOf(*caught));
        }
        if (kind == Outlines::NewPlaces) {
            svg_ << ", moved from " << sheetLabel(caught->before.texture) << " by ";
            writePairList(svg_, layout_.pairsOf(*caught));
        }
        svg_ << "</title></polygon>\n";
    }
    svg_ << "</g>\n";
}

// Each pair's areas on the panel of `sheet`: its source dashed, its target
// dashed the other way.
void LayoutDrawing::areas(const PanelPlace& place, int sheet,
                          const std::vector<std::string>& specs) {
    for (std::size_t pair = 0; pair < layout_.sources_.size(); ++pair) {
        const TextureArea& source = layout_.sources_[pair];
        const TextureArea& target = layout_.targets_[pair];
        const bool sourceHere = source.sheet == kAnySheet || source.sheet == sheet;
        // A '*' target keeps each polygon's sheet: it lies wherever the source does.
        const bool targetHere = target.sheet == sheet || (target.sheet == kAnySheet && sourceHere);
        const PairColours& colours = coloursOf(static_cast<int>(pair));
        const int number = static_cast<int>(pair + 1);
        for (int side = 0; side < 2; ++side) {
            const bool isSource = side == 0;
            if (!(isSource ? sourceHere : targetHere)) continue;
            const svg::Box r = onScreen(place, writtenRectangle(isSource ? source : target));
            const char* colour = isSource ? colours.source : colours.target;
            const std::string label = (isSource ? "spec " : "to spec ") + std::to_string(number) +
                                      (!isSource && target.rotated ? " (rotated left)" : "");
            svg_ << "<g" << attr("class", isSource ? "source" : "target") << '>';
            svg_.rect(r.left, r.top, r.right - r.left, r.bottom - r.top)
                << " fill=\"none\"" << attr("stroke", colour) << " stroke-width=\"2.5\""
                << attr("stroke-dasharray", isSource ? "10 5" : "3 4") << "/>";
            // The label on a white halo: a target's label lies on the fill of
            // the polygons it received, which has the label's own colour.
            for (const bool halo : {true, false}) {
                svg_ << "<text" << (halo ? " class=\"halo\"" : "") << attr("x", r.left + 4)
                     << attr("y", r.top + (isSource ? 14 : 28)) << " font-size=\"12\"";
                if (halo)
                    svg_ << " fill=\"#ffffff\" stroke=\"#ffffff\" stroke-width=\"3.5\" "
                            "stroke-linejoin=\"round\">";
                else
                    svg_ << attr("fill", colour) << '>';
                svg_ << label << "</text>";
            }
            svg_ << "<title>spec " << number << ' ' << (isSource ? "source" : "target") << ": "
                 << svg::Escaped{number <= static_cast<int>(specs.size()) ? specs[pair] : ""}
                 << "</title></g>\n";
        }
    }
}

// A line for each pair with its colours and what it moves, then the notes.
void LayoutDrawing::legend(double top, const std::vector<std::string>& specs,
                           const std::vector<std::string>& notes) {
    svg_ << "<g id=\"legend\" font-size=\"15\">\n";
    double y = top;
    for (std::size_t pair = 0; pair < specs.size(); ++pair) {
        const PairColours& colours = coloursOf(static_cast<int>(pair));
        const int count = pair < layout_.caught_.size() ? layout_.caught_[pair] : 0;
        svg_.rect(kGap, y + 6, 14, 14)
            << " fill=\"none\"" << attr("stroke", colours.source) << " stroke-width=\"2.5\"/>";
        svg_.rect(kGap + 20, y + 6, 14, 14) << attr("fill", colours.target) << "/>";
        svg_ << "<text class=\"spec\"" << attr("x", kGap + 44) << attr("y", y + 18) << ">spec "
             << static_cast<int>(pair + 1) << ": " << svg::Escaped{specs[pair]} << " moves "
             << polygonCountText(count) << "</text>\n";
        y += kLineHeight;
    }
    for (const std::string& note : notes) {
        svg_ << "<text class=\"note\"" << attr("x", kGap) << attr("y", y + 18) << '>'
             << svg::Escaped{note} << "</text>\n";
        y += kLineHeight;
    }
    svg_ << "</g>\n";
}

std::string TextureLayout::svg(std::string_view modelName,
                               const std::vector<std::string>& specs) const {
    std::string out;
    svg::Writer svg(out);
    LayoutDrawing(*this, svg).write(modelName, specs);
    return out;
}

bool TextureLayout::save(std::string_view modelName, const std::vector<std::string>& specs,
                         const std::string& path) const {
    SafeFile file;
    if (!file.open(path)) return false;
    std::string piece;
    svg::Writer svg(piece,
                    [&file](std::string_view text) { file.write(text.data(), text.size()); });
    LayoutDrawing(*this, svg).write(modelName, specs);
    return file.commit();
}

}  // namespace zo
