// The drawing of a texture layout: the heading, a panel for each sheet (its
// frame, grid and labels; the polygons' outlines; the pairs' areas) and the
// legend with the notes under it.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "texture_layout_polygon.h"
#include "zo/sheet.h"
#include "zo/text.h"
#include "zo/texture_layout.h"

namespace zo {

using layout_detail::hasFiniteCorners;
using layout_detail::polygonCountText;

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
struct Rectangle {
    double left, top, right, bottom;
};
Rectangle writtenRectangle(const TextureArea& a) {
    if (!a.rotated) return {a.left, a.top, a.right, a.bottom};
    return {a.top, 1.0 - double{a.right}, a.bottom, 1.0 - double{a.left}};
}

class SvgWriter {
public:
    explicit SvgWriter(std::string& out) : out_(out) {}

    SvgWriter& operator<<(std::string_view text) {
        out_ += text;
        return *this;
    }
    SvgWriter& operator<<(char c) {
        out_ += c;
        return *this;
    }
    // A number as SVG reads it: two decimals at most, no trailing zeros, no
    // exponent and no "-0". Whatever is drawn lies within the clipping bound,
    // so the text stays short.
    SvgWriter& operator<<(double value) {
        char buffer[400];  // room for any double in fixed notation
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
        char* end = result.ptr;
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
        if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') {
            out_ += '0';
        } else {
            out_.append(buffer, end);
        }
        return *this;
    }
    SvgWriter& operator<<(int value) {
        char buffer[16];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out_.append(buffer, result.ptr);
        return *this;
    }

private:
    std::string& out_;
};

// Where a panel's sheet lies in the picture.
struct PanelPlace {
    double x, y;  // the sheet's top-left corner
    double toX(double u) const { return x + u * kSide; }
    double toY(double v) const { return y + v * kSide; }
};

PanelPlace placeOf(std::size_t panel) {
    const LayoutPoint corner = layoutSheetCorner(panel);
    return {corner.x, corner.y};
}

// How far beyond a panel's margin drawn shapes are cut geometrically. The
// panel's clip path hides everything past the margin; cutting a little
// further out keeps every coordinate written within a few thousand pixels
// (browsers refuse numbers near the limits of a float) while what shows
// inside the margin, strokes included, stays as it was.
constexpr double kClipSlack = 16;

// The rectangle that shapes drawn on a panel are cut to.
Rectangle clipBoundOf(const PanelPlace& place) {
    const double reach = kMargin + kClipSlack;
    return {place.x - reach, place.y - reach, place.x + kSide + reach, place.y + kSide + reach};
}

// `corners` cut to `bound` (Sutherland-Hodgman, one side of the rectangle at
// a time): within the rectangle the outline covers the same points as
// before. Empty when nothing of it lies inside. Each point where an edge
// crosses a side is found from the edge's end inside the rectangle, so a far
// corner (texture coordinates near the float limits) costs no precision.
std::vector<LayoutPoint> clipped(std::vector<LayoutPoint> corners, const Rectangle& bound) {
    // Side k: 0 left, 1 top, 2 right, 3 bottom.
    const auto inside = [&](const LayoutPoint& p, int side) {
        switch (side) {
            case 0:
                return p.x >= bound.left;
            case 1:
                return p.y >= bound.top;
            case 2:
                return p.x <= bound.right;
            default:
                return p.y <= bound.bottom;
        }
    };
    const auto crossing = [&](const LayoutPoint& in, const LayoutPoint& out, int side) {
        if (side == 0 || side == 2) {
            const double x = side == 0 ? bound.left : bound.right;
            return LayoutPoint{x, in.y + (out.y - in.y) * ((x - in.x) / (out.x - in.x))};
        }
        const double y = side == 1 ? bound.top : bound.bottom;
        return LayoutPoint{in.x + (out.x - in.x) * ((y - in.y) / (out.y - in.y)), y};
    };
    std::vector<LayoutPoint> next;
    for (int side = 0; side < 4 && !corners.empty(); ++side) {
        next.clear();
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const LayoutPoint& from = corners[i == 0 ? corners.size() - 1 : i - 1];
            const LayoutPoint& to = corners[i];
            const bool fromIn = inside(from, side), toIn = inside(to, side);
            if (fromIn != toIn)
                next.push_back(fromIn ? crossing(from, to, side) : crossing(to, from, side));
            if (toIn) next.push_back(to);
        }
        corners.swap(next);
    }
    // Rounding in a crossing may step a hair past a side: keep it on it.
    for (LayoutPoint& p : corners) {
        p.x = std::clamp(p.x, bound.left, bound.right);
        p.y = std::clamp(p.y, bound.top, bound.bottom);
    }
    return corners;
}

// The outline of `p` on its panel, cut to the panel's bound, into `outline`
// (a buffer reused from polygon to polygon); false when none of it lies
// there (nothing is drawn then).
bool outlineOf(const PanelPlace& place, const MeshPolygon& p, std::vector<LayoutPoint>& outline) {
    const Rectangle bound = clipBoundOf(place);
    outline.clear();
    bool within = true;
    for (int i = 0; i < p.cornerCount(); ++i) {
        const LayoutPoint corner{place.toX(p.uv[i].u), place.toY(p.uv[i].v)};
        within = within && corner.x >= bound.left && corner.x <= bound.right &&
                 corner.y >= bound.top && corner.y <= bound.bottom;
        outline.push_back(corner);
    }
    if (!within) outline = clipped(std::move(outline), bound);
    return !outline.empty();
}

// An area's rectangle in screen pixels, cut to the panel's bound like the
// outlines (an accepted area lies on its sheet, so this keeps it whole).
Rectangle onScreen(const PanelPlace& place, const Rectangle& area) {
    const Rectangle bound = clipBoundOf(place);
    const auto cut = [](double value, double low, double high) {
        return std::isnan(value) ? low : std::clamp(value, low, high);
    };
    return {cut(place.toX(area.left), bound.left, bound.right),
            cut(place.toY(area.top), bound.top, bound.bottom),
            cut(place.toX(area.right), bound.left, bound.right),
            cut(place.toY(area.bottom), bound.top, bound.bottom)};
}

void writePoints(SvgWriter& svg, const std::vector<LayoutPoint>& outline) {
    svg << " points=\"";
    for (std::size_t i = 0; i < outline.size(); ++i) {
        if (i > 0) svg << ' ';
        svg << outline[i].x << ',' << outline[i].y;
    }
    svg << '"';
}

std::string pairList(const std::vector<std::uint8_t>& pairs) {
    std::string text = pairs.size() == 1 ? "spec " : "specs ";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(pairs[i] + 1);
    }
    return text;
}

}  // namespace

LayoutPoint layoutSheetCorner(std::size_t panel) {
    const double column = static_cast<double>(panel % kLayoutColumns);
    const double row = static_cast<double>(panel / kLayoutColumns);
    return {column * kCellWidth + kLabelWidth + kMargin,
            kHeadingHeight + row * kCellHeight + kTitleHeight + kMargin};
}

// Writes one layout's picture; a friend of TextureLayout, whose polygons and
// pairs it reads.
class LayoutDrawing {
public:
    LayoutDrawing(const TextureLayout& layout, std::string& out) : layout_(layout), svg_(out) {}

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

    const TextureLayout& layout_;
    SvgWriter svg_;
    std::vector<LayoutPoint> outline_;  // reused from polygon to polygon
};

void LayoutDrawing::write(std::string_view modelName, const std::vector<std::string>& specs) {
    const std::vector<std::string> notes = layout_.notes();
    const std::size_t panels = layout_.panels_.size();
    const std::size_t rows = (panels + kLayoutColumns - 1) / kLayoutColumns;
    const std::size_t columns = std::min<std::size_t>(panels, kLayoutColumns);
    const double width = std::max(kMinWidth, static_cast<double>(columns) * kCellWidth);
    const double legendTop = kHeadingHeight + static_cast<double>(rows) * kCellHeight;
    const double height =
        legendTop + static_cast<double>(specs.size() + notes.size()) * kLineHeight + kGap;

    svg_ << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
         << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
         << " version=\"1.1\" width=\"" << width << "\" height=\"" << height << "\" viewBox=\"0 0 "
         << width << ' ' << height << "\" font-family=\"sans-serif\">\n";
    const std::string name = xmlEscaped(modelName);
    svg_ << "<title>Texture layout of " << name << "</title>\n"
         << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
         << "<text x=\"" << kGap << "\" y=\"32\" font-size=\"22\">Texture layout of " << name
         << "</text>\n";
    for (std::size_t index = 0; index < panels; ++index) panel(index, specs);
    legend(legendTop, specs, notes);
    svg_ << "</svg>\n";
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
    svg_ << "<clipPath id=\"clip-" << letter << "\"><rect x=\"" << place.x - kMargin << "\" y=\""
         << place.y - kMargin << "\" width=\"" << kSide + 2 * kMargin << "\" height=\""
         << kSide + 2 * kMargin << "\"/></clipPath>\n"
         << "<text class=\"sheet-title\" x=\"" << place.x << "\" y=\"" << place.y - kMargin - 30
         << "\" font-size=\"20\" font-weight=\"bold\">" << letter << "</text>\n"
         << "<rect x=\"" << place.x - kMargin << "\" y=\"" << place.y - kMargin << "\" width=\""
         << kSide + 2 * kMargin << "\" height=\"" << kSide + 2 * kMargin << "\" fill=\"" << kOutside
         << "\"/>\n"
         << "<rect x=\"" << place.x << "\" y=\"" << place.y << "\" width=\"" << kSide
         << "\" height=\"" << kSide << "\" fill=\"#ffffff\"/>\n";
    const SheetImage& image = layout_.images_[static_cast<std::size_t>(sheet)];
    if (!image.png.empty()) {
        svg_ << "<image x=\"" << place.x << "\" y=\"" << place.y << "\" width=\"" << kSide
             << "\" height=\"" << kSide << "\" preserveAspectRatio=\"none\""
             << " xlink:href=\"data:image/png;base64," << base64(image.png) << "\"/>\n";
    }
    svg_ << "<path stroke=\"" << kGrid << "\" stroke-width=\"1\" fill=\"none\" d=\"";
    for (int pixel = 0; pixel <= 256; pixel += kLayoutGridStep) {
        const double at = pixel * kLayoutScale;
        svg_ << 'M' << place.x + at << ',' << place.y << 'v' << kSide << 'M' << place.x << ','
             << place.y + at << 'h' << kSide;
    }
    svg_ << "\"/>\n<g font-size=\"11\" fill=\"#555555\">\n";
    for (int pixel = 0; pixel <= 256; pixel += kLayoutGridStep) {
        const double at = pixel * kLayoutScale;
        svg_ << "<text x=\"" << place.x + at << "\" y=\"" << place.y - kMargin - 6
             << "\" text-anchor=\"middle\">" << pixel << "</text>"
             << "<text x=\"" << place.x - kMargin - 6 << "\" y=\"" << place.y + at + 4
             << "\" text-anchor=\"end\">" << pixel << "</text>\n";
    }
    svg_ << "</g>\n<rect x=\"" << place.x << "\" y=\"" << place.y << "\" width=\"" << kSide
         << "\" height=\"" << kSide << "\" fill=\"none\" stroke=\"#606060\"/>\n";
}

// One group of outlines on the panel of `sheet`, each with its polygon's
// number and what became of it as its tooltip.
void LayoutDrawing::outlines(Outlines kind, const PanelPlace& place, int sheet) {
    switch (kind) {
        case Outlines::Staying:
            svg_ << "<g class=\"polygons\" fill=\"" << kOutline
                 << "\" fill-opacity=\"0.15\" stroke=\"" << kOutline
                 << "\" stroke-width=\"2\" stroke-linejoin=\"round\">\n";
            break;
        case Outlines::OldPlaces:
            svg_ << "<g class=\"ghosts\" fill=\"none\" stroke=\"" << kGhost
                 << "\" stroke-width=\"1.5\" stroke-dasharray=\"4 3\">\n";
            break;
        case Outlines::NewPlaces:
            svg_ << "<g class=\"moved\" fill-opacity=\"0.25\" stroke-width=\"2\""
                 << " stroke-linejoin=\"round\">\n";
            break;
    }
    const char letter = sheetLetter(sheet);
    for (std::size_t i = 0; i < layout_.polygons_.size(); ++i) {
        const TextureLayout::Polygon& p = layout_.polygons_[i];
        if (layout_.moved(i) != (kind != Outlines::Staying)) continue;
        const MeshPolygon& shape = kind == Outlines::OldPlaces ? p.before : p.after;
        if (shape.texture != sheet || !hasFiniteCorners(shape)) continue;
        if (!outlineOf(place, shape, outline_)) continue;
        svg_ << "<polygon";
        if (kind == Outlines::NewPlaces) {
            const char* colour = coloursOf(p.caughtBy.back()).target;
            svg_ << " fill=\"" << colour << "\" stroke=\"" << colour << '"';
        }
        writePoints(svg_, outline_);
        svg_ << "><title>polygon " << static_cast<int>(i + 1) << ": "
             << (shape.cornerCount() == 4 ? "quad" : "triangle") << ", sheet " << letter;
        if (kind == Outlines::OldPlaces) svg_ << ", before " << pairList(p.caughtBy);
        if (kind == Outlines::NewPlaces) {
            svg_ << ", moved from " << sheetLabel(p.before.texture) << " by "
                 << pairList(p.caughtBy);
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
            const Rectangle r = onScreen(place, writtenRectangle(isSource ? source : target));
            const char* colour = isSource ? colours.source : colours.target;
            const std::string label = (isSource ? "spec " : "to spec ") + std::to_string(number) +
                                      (!isSource && target.rotated ? " (rotated left)" : "");
            svg_ << "<g class=\"" << (isSource ? "source" : "target") << "\">"
                 << "<rect x=\"" << r.left << "\" y=\"" << r.top << "\" width=\""
                 << r.right - r.left << "\" height=\"" << r.bottom - r.top
                 << "\" fill=\"none\" stroke=\"" << colour
                 << "\" stroke-width=\"2.5\" stroke-dasharray=\"" << (isSource ? "10 5" : "3 4")
                 << "\"/>";
            // The label on a white halo: a target's label lies on the fill of
            // the polygons it received, which has the label's own colour.
            for (const bool halo : {true, false}) {
                svg_ << "<text" << (halo ? " class=\"halo\"" : "") << " x=\"" << r.left + 4
                     << "\" y=\"" << r.top + (isSource ? 14 : 28) << "\" font-size=\"12\"";
                if (halo)
                    svg_ << " fill=\"#ffffff\" stroke=\"#ffffff\" stroke-width=\"3.5\" "
                            "stroke-linejoin=\"round\">";
                else
                    svg_ << " fill=\"" << colour << "\">";
                svg_ << label << "</text>";
            }
            svg_ << "<title>spec " << number << ' ' << (isSource ? "source" : "target") << ": "
                 << xmlEscaped(number <= static_cast<int>(specs.size()) ? specs[pair] : "")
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
        svg_ << "<rect x=\"" << kGap << "\" y=\"" << y + 6 << "\" width=\"14\" height=\"14\""
             << " fill=\"none\" stroke=\"" << colours.source << "\" stroke-width=\"2.5\"/>"
             << "<rect x=\"" << kGap + 20 << "\" y=\"" << y + 6 << "\" width=\"14\" height=\"14\""
             << " fill=\"" << colours.target << "\"/>"
             << "<text class=\"spec\" x=\"" << kGap + 44 << "\" y=\"" << y + 18 << "\">spec "
             << static_cast<int>(pair + 1) << ": " << xmlEscaped(specs[pair]) << " moves "
             << polygonCountText(count) << "</text>\n";
        y += kLineHeight;
    }
    for (const std::string& note : notes) {
        svg_ << "<text class=\"note\" x=\"" << kGap << "\" y=\"" << y + 18 << "\">"
             << xmlEscaped(note) << "</text>\n";
        y += kLineHeight;
    }
    svg_ << "</g>\n";
}

std::string TextureLayout::svg(std::string_view modelName,
                               const std::vector<std::string>& specs) const {
    std::string out;
    out.reserve(4096 + polygons_.size() * 160);
    LayoutDrawing(*this, out).write(modelName, specs);
    return out;
}

}  // namespace zo
