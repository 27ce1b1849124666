#include "zo/texture_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

#include "zo/sheet.h"

namespace zo {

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

bool isLettered(int sheet) { return sheet >= 0 && sheet < kSheetLetters; }

bool sameLayout(const MeshPolygon& a, const MeshPolygon& b) {
    if (a.texture != b.texture) return false;
    return std::memcmp(a.uv, b.uv, sizeof(TexCoord) * static_cast<std::size_t>(a.cornerCount())) ==
           0;
}

bool hasFiniteCorners(const MeshPolygon& p) {
    for (int i = 0; i < p.cornerCount(); ++i) {
        if (!std::isfinite(p.uv[i].u) || !std::isfinite(p.uv[i].v)) return false;
    }
    return true;
}

bool liesOnSheet(const MeshPolygon& p) {
    for (int i = 0; i < p.cornerCount(); ++i) {
        if (p.uv[i].u < 0 || p.uv[i].u > 1 || p.uv[i].v < 0 || p.uv[i].v > 1) return false;
    }
    return true;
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

std::string polygonCountText(int count) {
    return std::to_string(count) + (count == 1 ? " polygon" : " polygons");
}

}  // namespace

LayoutPoint layoutSheetCorner(std::size_t panel) {
    const double column = static_cast<double>(panel % kLayoutColumns);
    const double row = static_cast<double>(panel / kLayoutColumns);
    return {column * kCellWidth + kLabelWidth + kMargin,
            kHeadingHeight + row * kCellHeight + kTitleHeight + kMargin};
}

std::string xmlEscaped(std::string_view text) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\'':
                    out += "&apos;";
                    break;
                default:
                    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                        out += kReplacement;
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        // A sequence of 2 to 4 bytes, its shortest form, no surrogate, at most U+10FFFF.
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2, code = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3, code = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4, code = c & 0x07u;
        }
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3Fu);
        }
        if (valid) {
            valid = !(length == 3 && code < 0x800) && !(length == 4 && code < 0x10000) &&
                    !(code >= 0xD800 && code <= 0xDFFF) && code <= 0x10FFFF && code != 0xFFFE &&
                    code != 0xFFFF;
        }
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

TextureLayout::TextureLayout(const InstanceMesh& mesh, const RemapList& list)
    : caught_(static_cast<std::size_t>(list.count()), 0) {
    for (int i = 0; i < list.count(); ++i) {
        sources_.push_back(list.source(i));
        targets_.push_back(list.target(i));
    }
    polygons_.resize(mesh.polygonCount);
    for (std::size_t i = 0; i < polygons_.size(); ++i) {
        Polygon& p = polygons_[i];
        p.before = mesh.polygons[i];
        p.after = p.before;
        list.apply(p.after, [&](int pair) {
            ++caught_[static_cast<std::size_t>(pair)];
            p.caughtBy.push_back(static_cast<std::uint8_t>(pair));
        });
        addPanelSheet(p.before.texture);
        addPanelSheet(p.after.texture);
    }
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        addPanelSheet(sources_[i].sheet);
        addPanelSheet(targets_[i].sheet);
    }
    std::sort(panels_.begin(), panels_.end());
}

void TextureLayout::addPanelSheet(std::int16_t sheet) {
    if (!isLettered(sheet)) return;
    for (const int known : panels_) {
        if (known == sheet) return;
    }
    panels_.push_back(sheet);
}

bool TextureLayout::moved(std::size_t index) const {
    return !sameLayout(polygons_[index].before, polygons_[index].after);
}

void TextureLayout::setSheetImage(int sheet, SheetImage image) {
    images_[static_cast<std::size_t>(sheet)] = std::move(image);
}

std::string TextureLayout::svg(std::string_view modelName,
                               const std::vector<std::string>& specs) const {
    std::string out;
    out.reserve(4096 + polygons_.size() * 160);
    SvgWriter svg(out);

    // What the notes under the panels report.
    int untextured = 0, notNumbers = 0, outside = 0;
    std::map<int, int> otherSheets;
    for (const Polygon& p : polygons_) {
        const int sheet = p.after.texture;
        if (sheet < 0) {
            ++untextured;
        } else if (!isLettered(sheet)) {
            ++otherSheets[sheet];
        } else if (!hasFiniteCorners(p.after)) {
            ++notNumbers;
        } else if (!liesOnSheet(p.after)) {
            ++outside;
        }
    }
    std::vector<std::string> notes;
    if (panels_.empty()) notes.push_back("The model has no polygons on the sheets A to J.");
    if (outside > 0) {
        notes.push_back(polygonCountText(outside) +
                        " with corners beyond the sheet, drawn where they fall and cut off at "
                        "the panel's margin.");
    }
    if (notNumbers > 0) {
        notes.push_back(polygonCountText(notNumbers) +
                        " with a texture coordinate that is no finite number, not drawn.");
    }
    if (!otherSheets.empty()) {
        std::string line = "Sheet numbers beyond J, not drawn:";
        bool first = true;
        for (const auto& [sheet, count] : otherSheets) {
            line += first ? " " : ", ";
            line += std::to_string(sheet) + " (" + polygonCountText(count) + ")";
            first = false;
        }
        notes.push_back(line + ".");
    }
    if (untextured > 0) {
        notes.push_back(polygonCountText(untextured) +
                        " without a texture sheet (sheet number below 0), not drawn.");
    }

    const std::size_t rows = (panels_.size() + kLayoutColumns - 1) / kLayoutColumns;
    const std::size_t columns = std::min<std::size_t>(panels_.size(), kLayoutColumns);
    const double width = std::max(kMinWidth, static_cast<double>(columns) * kCellWidth);
    const double legendTop = kHeadingHeight + static_cast<double>(rows) * kCellHeight;
    const double height =
        legendTop + static_cast<double>(specs.size() + notes.size()) * kLineHeight + kGap;

    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
        << " version=\"1.1\" width=\"" << width << "\" height=\"" << height << "\" viewBox=\"0 0 "
        << width << ' ' << height << "\" font-family=\"sans-serif\">\n";
    const std::string name = xmlEscaped(modelName);
    svg << "<title>Texture layout of " << name << "</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
        << "<text x=\"" << kGap << "\" y=\"32\" font-size=\"22\">Texture layout of " << name
        << "</text>\n";

    for (std::size_t panel = 0; panel < panels_.size(); ++panel) {
        const int sheet = panels_[panel];
        const char letter = sheetLetter(sheet);
        const PanelPlace place = placeOf(panel);
        svg << "<g id=\"sheet-" << letter << "\" class=\"panel\">\n"
            << "<clipPath id=\"clip-" << letter << "\"><rect x=\"" << place.x - kMargin << "\" y=\""
            << place.y - kMargin << "\" width=\"" << kSide + 2 * kMargin << "\" height=\""
            << kSide + 2 * kMargin << "\"/></clipPath>\n"
            << "<text class=\"sheet-title\" x=\"" << place.x << "\" y=\"" << place.y - kMargin - 30
            << "\" font-size=\"20\" font-weight=\"bold\">" << letter << "</text>\n"
            << "<rect x=\"" << place.x - kMargin << "\" y=\"" << place.y - kMargin << "\" width=\""
            << kSide + 2 * kMargin << "\" height=\"" << kSide + 2 * kMargin << "\" fill=\""
            << kOutside << "\"/>\n"
            << "<rect x=\"" << place.x << "\" y=\"" << place.y << "\" width=\"" << kSide
            << "\" height=\"" << kSide << "\" fill=\"#ffffff\"/>\n";
        const SheetImage& image = images_[static_cast<std::size_t>(sheet)];
        if (!image.png.empty()) {
            svg << "<image x=\"" << place.x << "\" y=\"" << place.y << "\" width=\"" << kSide
                << "\" height=\"" << kSide << "\" preserveAspectRatio=\"none\""
                << " xlink:href=\"data:image/png;base64," << base64(image.png) << "\"/>\n";
        }
        // The grid, and the pixel coordinates along the top and the left edge.
        svg << "<path stroke=\"" << kGrid << "\" stroke-width=\"1\" fill=\"none\" d=\"";
        for (int pixel = 0; pixel <= 256; pixel += kLayoutGridStep) {
            const double at = pixel * kLayoutScale;
            svg << 'M' << place.x + at << ',' << place.y << 'v' << kSide << 'M' << place.x << ','
                << place.y + at << 'h' << kSide;
        }
        svg << "\"/>\n<g font-size=\"11\" fill=\"#555555\">\n";
        for (int pixel = 0; pixel <= 256; pixel += kLayoutGridStep) {
            const double at = pixel * kLayoutScale;
            svg << "<text x=\"" << place.x + at << "\" y=\"" << place.y - kMargin - 6
                << "\" text-anchor=\"middle\">" << pixel << "</text>"
                << "<text x=\"" << place.x - kMargin - 6 << "\" y=\"" << place.y + at + 4
                << "\" text-anchor=\"end\">" << pixel << "</text>\n";
        }
        svg << "</g>\n<rect x=\"" << place.x << "\" y=\"" << place.y << "\" width=\"" << kSide
            << "\" height=\"" << kSide << "\" fill=\"none\" stroke=\"#606060\"/>\n";

        svg << "<g clip-path=\"url(#clip-" << letter << ")\">\n";
        std::vector<LayoutPoint> outline;
        // Polygons that stay, then the old places of those that move, then their new places.
        svg << "<g class=\"polygons\" fill=\"" << kOutline << "\" fill-opacity=\"0.15\" stroke=\""
            << kOutline << "\" stroke-width=\"2\" stroke-linejoin=\"round\">\n";
        for (std::size_t i = 0; i < polygons_.size(); ++i) {
            const Polygon& p = polygons_[i];
            if (p.after.texture != sheet || !sameLayout(p.before, p.after)) continue;
            if (!hasFiniteCorners(p.after)) continue;
            if (!outlineOf(place, p.after, outline)) continue;
            svg << "<polygon";
            writePoints(svg, outline);
            svg << "><title>polygon " << static_cast<int>(i + 1) << ": "
                << (p.after.cornerCount() == 4 ? "quad" : "triangle") << ", sheet " << letter
                << "</title></polygon>\n";
        }
        svg << "</g>\n<g class=\"ghosts\" fill=\"none\" stroke=\"" << kGhost
            << "\" stroke-width=\"1.5\" stroke-dasharray=\"4 3\">\n";
        for (std::size_t i = 0; i < polygons_.size(); ++i) {
            const Polygon& p = polygons_[i];
            if (p.before.texture != sheet || sameLayout(p.before, p.after)) continue;
            if (!hasFiniteCorners(p.before)) continue;
            if (!outlineOf(place, p.before, outline)) continue;
            svg << "<polygon";
            writePoints(svg, outline);
            svg << "><title>polygon " << static_cast<int>(i + 1) << ": "
                << (p.before.cornerCount() == 4 ? "quad" : "triangle") << ", sheet " << letter
                << ", before " << pairList(p.caughtBy) << "</title></polygon>\n";
        }
        svg << "</g>\n<g class=\"moved\" fill-opacity=\"0.25\" stroke-width=\"2\""
            << " stroke-linejoin=\"round\">\n";
        for (std::size_t i = 0; i < polygons_.size(); ++i) {
            const Polygon& p = polygons_[i];
            if (p.after.texture != sheet || sameLayout(p.before, p.after)) continue;
            if (!hasFiniteCorners(p.after)) continue;
            if (!outlineOf(place, p.after, outline)) continue;
            const char* colour = coloursOf(p.caughtBy.back()).target;
            svg << "<polygon fill=\"" << colour << "\" stroke=\"" << colour << '"';
            writePoints(svg, outline);
            svg << "><title>polygon " << static_cast<int>(i + 1) << ": "
                << (p.after.cornerCount() == 4 ? "quad" : "triangle") << ", sheet " << letter
                << ", moved from " << sheetLabel(p.before.texture) << " by " << pairList(p.caughtBy)
                << "</title></polygon>\n";
        }
        svg << "</g>\n";
        // Each pair's areas on this sheet: its source dashed, its target dashed the other way.
        for (std::size_t pair = 0; pair < sources_.size(); ++pair) {
            const TextureArea& source = sources_[pair];
            const TextureArea& target = targets_[pair];
            const bool sourceHere = source.sheet == kAnySheet || source.sheet == sheet;
            // A '*' target keeps each polygon's sheet: it lies wherever the source does.
            const bool targetHere =
                target.sheet == sheet || (target.sheet == kAnySheet && sourceHere);
            const PairColours& colours = coloursOf(static_cast<int>(pair));
            const int number = static_cast<int>(pair + 1);
            for (int side = 0; side < 2; ++side) {
                const bool isSource = side == 0;
                if (!(isSource ? sourceHere : targetHere)) continue;
                const Rectangle r = onScreen(place, writtenRectangle(isSource ? source : target));
                const char* colour = isSource ? colours.source : colours.target;
                svg << "<g class=\"" << (isSource ? "source" : "target") << "\">"
                    << "<rect x=\"" << r.left << "\" y=\"" << r.top << "\" width=\""
                    << r.right - r.left << "\" height=\"" << r.bottom - r.top
                    << "\" fill=\"none\" stroke=\"" << colour
                    << "\" stroke-width=\"2.5\" stroke-dasharray=\"" << (isSource ? "10 5" : "3 4")
                    << "\"/>"
                    << "<text x=\"" << r.left + 4 << "\" y=\"" << r.top + (isSource ? 14 : 28)
                    << "\" font-size=\"12\" fill=\"" << colour << "\">"
                    << (isSource ? "spec " : "to spec ") << number
                    << (!isSource && target.rotated ? " (rotated left)" : "")
                    << "</text><title>spec " << number << ' ' << (isSource ? "source" : "target")
                    << ": "
                    << xmlEscaped(number <= static_cast<int>(specs.size()) ? specs[pair] : "")
                    << "</title></g>\n";
            }
        }
        svg << "</g>\n</g>\n";
    }

    svg << "<g id=\"legend\" font-size=\"15\">\n";
    double y = legendTop;
    for (std::size_t pair = 0; pair < specs.size(); ++pair) {
        const PairColours& colours = coloursOf(static_cast<int>(pair));
        const int count = pair < caught_.size() ? caught_[pair] : 0;
        svg << "<rect x=\"" << kGap << "\" y=\"" << y + 6 << "\" width=\"14\" height=\"14\""
            << " fill=\"none\" stroke=\"" << colours.source << "\" stroke-width=\"2.5\"/>"
            << "<rect x=\"" << kGap + 20 << "\" y=\"" << y + 6 << "\" width=\"14\" height=\"14\""
            << " fill=\"" << colours.target << "\"/>"
            << "<text class=\"spec\" x=\"" << kGap + 44 << "\" y=\"" << y + 18 << "\">spec "
            << static_cast<int>(pair + 1) << ": " << xmlEscaped(specs[pair]) << " moves "
            << polygonCountText(count) << "</text>\n";
        y += kLineHeight;
    }
    for (const std::string& note : notes) {
        svg << "<text class=\"note\" x=\"" << kGap << "\" y=\"" << y + 18 << "\">"
            << xmlEscaped(note) << "</text>\n";
        y += kLineHeight;
    }
    svg << "</g>\n</svg>\n";
    return out;
}

}  // namespace zo
