// How the suite's pictures (the texture layout, the track map) are written as
// SVG text: numbers as SVG reads them, outlines cut to a rectangle, text
// escaped, the document's frame and its common elements. Private to the
// library.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zo/picture.h"

namespace zo::svg {

// A rectangle of the picture.
struct Box {
    double left, top, right, bottom;
    bool holds(const PicturePoint& p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
};

// `corners` cut to `bound` (Sutherland-Hodgman, one side of the rectangle at
// a time): within the rectangle the outline covers the same points as
// before. Empty when nothing of it lies inside. Each point where an edge
// crosses a side is found from the edge's end inside the rectangle, so a far
// corner (coordinates near the float limits) costs no precision.
std::vector<PicturePoint> clipped(std::vector<PicturePoint> corners, const Box& bound);

// Appends `value` as SVG reads it: two decimals at most, no trailing zeros,
// no exponent and no "-0". The pictures cut what they draw to a bound near
// the picture, so the text stays short.
void appendNumber(std::string& out, double value);

// An attribute ` name="value"`, for Writer's <<: of a number, and of text
// written as it is (the drawing's own words and colours).
struct NumberAttribute {
    std::string_view name;
    double value;
};
struct WordAttribute {
    std::string_view name;
    std::string_view value;
};
inline NumberAttribute attr(std::string_view name, double value) { return {name, value}; }
inline WordAttribute attr(std::string_view name, std::string_view value) { return {name, value}; }

// Text from outside (a file's name, a specification), escaped for XML.
struct Escaped {
    std::string_view text;
};

// The attribute ` points="x,y x,y ..."` of a polygon.
struct Points {
    std::span<const PicturePoint> points;
};

// Writes SVG text at the end of a string: the whole picture, or, for a
// picture that goes straight on into a file, a piece of it at a time.
class Writer {
public:
    // The text stays in `out`, whole.
    explicit Writer(std::string& out) : out_(out) {}
    // The text goes on to `sink` a piece of some kPiece bytes at a time, held
    // in `out` meanwhile, and what is left at end(): the picture's text is
    // never held whole.
    Writer(std::string& out, std::function<void(std::string_view)> sink);
    static constexpr std::size_t kPiece = 1 << 16;

    // Makes room for `more` bytes, so that the text is not copied as it
    // grows (only a piece of it, when it goes on to a sink).
    void reserve(std::size_t more) {
        if (!sink_) out_.reserve(out_.size() + more);
    }

    Writer& operator<<(std::string_view text) {
        out_ += text;
        return grew();
    }
    Writer& operator<<(char c) {
        out_ += c;
        return grew();
    }
    Writer& operator<<(double value) {
        appendNumber(out_, value);
        return grew();
    }
    Writer& operator<<(int value);
    Writer& operator<<(std::size_t value);
    Writer& operator<<(const NumberAttribute& a);
    Writer& operator<<(const WordAttribute& a);
    Writer& operator<<(const Escaped& text);
    Writer& operator<<(const Points& points);

    // The XML declaration and the <svg> element's start tag of a picture of
    // `width` by `height` units in a sans-serif font. A picture that embeds
    // images declares the xlink namespace they are linked through, and that
    // it is no standalone document.
    void begin(double width, double height, bool embedsImages);
    // The <svg> element's end; a writer with a sink hands it the rest.
    void end();

    // `<title>text</title>`, the text escaped.
    Writer& title(std::string_view text);

    // The start tags of the common shapes, their position and size written,
    // left open for further attributes.
    Writer& rect(double x, double y, double width, double height);
    Writer& line(const PicturePoint& from, const PicturePoint& to);

private:
    Writer& grew() {
        if (sink_ && out_.size() >= kPiece) pass();
        return *this;
    }
    // Hands the text held to the sink.
    void pass();

    std::string& out_;
    std::function<void(std::string_view)> sink_;
};

}  // namespace zo::svg
