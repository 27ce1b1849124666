// The rectangles of a texture sheet that the remapper's specifications name,
// and the parser of one side of a specification
// (sheet:corner:size, e.g. c:0,0:128x128 or e:*:*rot).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zo/instance_mesh.h"

namespace zo {

// Pixel values in specifications refer to a sheet this many pixels wide and high.
inline constexpr int kPixelsPerSheet = 256;
// The '*' sheet: matches every sheet in a source, keeps each polygon's sheet in a target.
inline constexpr std::int16_t kAnySheet = -10;
// An area narrower or lower than this (in texture coordinates) is refused.
inline constexpr double kMinAreaSize = 0.0001;
// Half a pixel of a sheet: how far outside a source a texture coordinate may lie
// and still count as inside.
inline constexpr double kMatchTolerance = 1.0 / 512;
// Characters one side of a specification may have.
inline constexpr std::size_t kMaxSideLength = 47;

struct TextureArea {
    // A new area is the whole sheet, any sheet, not rotated.
    float left = 0.0f;
    float right = 1.0f;
    float top = 0.0f;
    float bottom = 1.0f;
    std::int16_t sheet = kAnySheet;  // 0 to 9 (sheets A to J), or kAnySheet
    bool rotated = false;            // the picture goes onto the target turned left

    // Fills this area from one side's text; each '*' takes its values from
    // `other` (the whole sheet for a source, the source for a target). Prints
    // its warnings and its one failure message itself.
    bool parse(std::string_view side, const TextureArea& other);

    // Reads a group "<number><separator><number>" or "*" into `first` and
    // `second` (-1 for both on '*'). `groupName` names the group in messages.
    // Numbers beyond the 32-bit range read as 2147483647.
    static bool parseNumberPair(std::string_view group, char separator, std::int32_t& first,
                                std::int32_t& second, const char* groupName);

    // Replaces the rectangle by its quarter turn clockwise on the sheet,
    // (u, v) to (1 - v, u), and marks the area rotated. The remap maps into the
    // turned rectangle and turns each result back, which puts the source's
    // picture on the written target rectangle turned left.
    void rotate();

    // True when the area belongs to `polygonSheet` (or is kAnySheet) and `uv`
    // lies within the rectangle widened by kMatchTolerance on every side,
    // bounds included. A NaN coordinate is never inside.
    // Inline: the remap asks this for every corner of every polygon, once per pair.
    bool contains(std::int16_t polygonSheet, TexCoord uv) const {
        if (sheet != kAnySheet && sheet != polygonSheet) return false;
        const double u = uv.u, v = uv.v;
        // Written so that a NaN, for which every comparison is false, is outside.
        return u >= double{left} - kMatchTolerance && u <= double{right} + kMatchTolerance &&
               v >= double{top} - kMatchTolerance && v <= double{bottom} + kMatchTolerance;
    }

    // True when width and height, taken in double from the stored edges, are
    // both at least kMinAreaSize.
    bool isLargeEnough() const;
};

// The whole sheet, any sheet, not rotated: what a source's '*' groups refer to.
extern const TextureArea wholeSheetArea;

}  // namespace zo
