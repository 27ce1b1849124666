#include "svg_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

#include "zo/text.h"

namespace zo::svg {

std::vector<PicturePoint> clipped(std::vector<PicturePoint> corners, const Box& bound) {
    // Side k: 0 left, 1 top, 2 right, 3 bottom.
    const auto inside = [&](const PicturePoint& p, int side) {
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
    const auto crossing = [&](const PicturePoint& in, const PicturePoint& out, int side) {
        if (side == 0 || side == 2) {
            const double x = side == 0 ? bound.left : bound.right;
            return PicturePoint{x, in.y + (out.y - in.y) * ((x - in.x) / (out.x - in.x))};
        }
        const double y = side == 1 ? bound.top : bound.bottom;
        return PicturePoint{in.x + (out.x - in.x) * ((y - in.y) / (out.y - in.y)), y};
    };
    std::vector<PicturePoint> next;
    for (int side = 0; side < 4 && !corners.empty(); ++side) {
        next.clear();
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const PicturePoint& from = corners[i == 0 ? corners.size() - 1 : i - 1];
            const PicturePoint& to = corners[i];
            const bool fromIn = inside(from, side), toIn = inside(to, side);
            if (fromIn != toIn)
                next.push_back(fromIn ? crossing(from, to, side) : crossing(to, from, side));
            if (toIn) next.push_back(to);
        }
        corners.swap(next);
    }
    // Rounding in a crossing may step a hair past a side: keep it on it.
    for (PicturePoint& p : corners) {
        p.x = std::clamp(p.x, bound.left, bound.right);
        p.y = std::clamp(p.y, bound.top, bound.bottom);
    }
    return corners;
}

namespace {

// The number in fixed notation with two decimals, correctly rounded, as the
// standard library writes it, then cut short.
void appendRounded(std::string& out, double value) {
    char buffer[400];  // room for any double in fixed notation
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    char* end = result.ptr;
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') {
        out += '0';
    } else {
        out.append(buffer, end);
    }
}

}  // namespace

void appendNumber(std::string& out, double value) {
    // Most numbers are written from their hundredfold rounded to a whole
    // number, far quicker than the library's exact conversion. Rounding keeps
    // order, and every half between two whole numbers below 2^52 is a
    // double, so the product lies on the same side of each such half as the
    // exact hundredfold: unless it falls on one, its nearest whole number is
    // the exact value's, and the digits are the same. A product on a half
    // (the value a tie, or next to one), a larger number and what is no
    // finite number take the exact way.
    const double hundredfold = value * 100;
    if (!(std::fabs(hundredfold) < 1e15)) return appendRounded(out, value);
    const double whole = std::nearbyint(hundredfold);
    if (std::fabs(hundredfold - whole) == 0.5) return appendRounded(out, value);
    const auto count = static_cast<std::int64_t>(whole);
    if (count == 0) {
        out += '0';
        return;
    }
    char buffer[24];
    char* end = buffer;
    if (count < 0) *end++ = '-';
    const std::uint64_t magnitude =
        count < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(count) : std::uint64_t(count);
    end = std::to_chars(end, buffer + sizeof buffer, magnitude / 100).ptr;
    const unsigned hundredths = static_cast<unsigned>(magnitude % 100);
    if (hundredths != 0) {
        *end++ = '.';
        *end++ = static_cast<char>('0' + hundredths / 10);
        if (hundredths % 10 != 0) *end++ = static_cast<char>('0' + hundredths % 10);
    }
    out.append(buffer, end);
}

Writer::Writer(std::string& out, std::function<void(std::string_view)> sink)
    : out_(out), sink_(std::move(sink)) {
    // A piece, and the longest text that may be added to it at once (an
    // embedded picture is written whole).
    out_.reserve(2 * kPiece);
}

void Writer::pass() {
    sink_(out_);
    out_.clear();
}

void Writer::end() {
    out_ += "</svg>\n";
    if (sink_) pass();
}

Writer& Writer::operator<<(int value) {
    char buffer[16];
    out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    return grew();
}

Writer& Writer::operator<<(std::size_t value) {
    char buffer[24];
    out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    return grew();
}

Writer& Writer::operator<<(const NumberAttribute& a) {
    out_ += ' ';
    out_ += a.name;
    out_ += "=\"";
    appendNumber(out_, a.value);
    out_ += '"';
    return grew();
}

Writer& Writer::operator<<(const WordAttribute& a) {
    out_ += ' ';
    out_ += a.name;
    out_ += "=\"";
    out_ += a.value;
    out_ += '"';
    return grew();
}

Writer& Writer::operator<<(const Escaped& text) {
    out_ += xmlEscaped(text.text);
    return grew();
}

Writer& Writer::operator<<(const Points& points) {
    out_ += " points=\"";
    for (std::size_t i = 0; i < points.points.size(); ++i) {
        if (i > 0) out_ += ' ';
        appendNumber(out_, points.points[i].x);
        out_ += ',';
        appendNumber(out_, points.points[i].y);
    }
    out_ += '"';
    return grew();
}

void Writer::begin(double width, double height, bool embedsImages) {
    *this << (embedsImages ? "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                             "<svg xmlns=\"http://www.w3.org/2000/svg\""
                             " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
                           : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<svg xmlns=\"http://www.w3.org/2000/svg\"")
          << " version=\"1.1\"" << attr("width", width) << attr("height", height)
          << " viewBox=\"0 0 " << width << ' ' << height << "\" font-family=\"sans-serif\">\n";
}

Writer& Writer::title(std::string_view text) {
    return *this << "<title>" << Escaped{text} << "</title>";
}

Writer& Writer::rect(double x, double y, double width, double height) {
    return *this << "<rect" << attr("x", x) << attr("y", y) << attr("width", width)
                 << attr("height", height);
}

Writer& Writer::line(const PicturePoint& from, const PicturePoint& to) {
    return *this << "<line" << attr("x1", from.x) << attr("y1", from.y) << attr("x2", to.x)
                 << attr("y2", to.y);
}

}  // namespace zo::svg
