/*
 * Turns a text such as B:16,32:64x128rot into a rectangle on a texture sheet, in coordinates from
 * 0 to 1. parse cuts the text at its two colons, has parseNumberPair read the corner and the size,
 * and fills a group written as a star from a second area. The edges are then clamped, checked for
 * size and, last of all, turned if the text ended in rot. A refusal is reported before false comes
 * back.
 */
#include "zo/texture_area.h"

#include <string>

#include "zo/ascii.h"
#include "zo/numbers.h"
#include "zo/report.h"

namespace zo {

const TextureArea wholeSheetArea{};

namespace {

constexpr float kCoordinatePerPixel = 1.0f / kPixelsPerSheet;  // 0.00390625, exact

// A text of just the three letters has no suffix, as nothing would be left to parse. Case does not
// matter.
bool endsWithRot(std::string_view side) {
    if (side.size() <= 3) return false;
    const std::string_view tail = side.substr(side.size() - 3);
    return asciiLower(tail[0]) == 'r' && asciiLower(tail[1]) == 'o' && asciiLower(tail[2]) == 't';
}

// One number of a group: digits only, at least one.
bool readNumber(std::string_view text, std::int32_t& value) {
    for (const char c : text) {
        if (c < '0' || c > '9') {
            reportMessage("Number '%s' has non-digit\n", std::string(text).c_str());
            return false;
        }
    }
    if (text.empty()) {
        reportMessage("Number is empty\n");
        return false;
    }
    // All digits, so the shared reader takes the whole text, saturating.
    value = *readLeadingInt(text);
    return true;
}

bool isStarGroup(std::string_view group) { return !group.empty() && group.front() == '*'; }

float pixelsToCoordinate(std::int32_t pixels) {
    return static_cast<float>(pixels) * kCoordinatePerPixel;
}

}  // namespace

// A star sets both numbers to -1, so parse asks isStarGroup again and does not use them as pixels.
// The separator must match exactly: 64X64 is refused because the size is split at a small x.
bool TextureArea::parseNumberPair(std::string_view group, char separator, std::int32_t& first,
                                  std::int32_t& second, const char* groupName) {
    if (isStarGroup(group)) {
        if (group.size() > 1) reportMessage("ignore trail in '%s'\n", groupName);
        first = -1;
        second = -1;
        return true;
    }
    const std::size_t at = group.find(separator);
    if (at == std::string_view::npos) {
        reportMessage("group has no sep '%s'!\n", groupName);
        return false;
    }
    // The first number is read completely before the second is looked at.
    return readNumber(group.substr(0, at), first) && readNumber(group.substr(at + 1), second);
}

bool TextureArea::parse(std::string_view side, const TextureArea& other) {
    const std::string_view written = side;  // for the size message, suffix included
    const bool rotatedSuffix = endsWithRot(side);
    if (rotatedSuffix) side.remove_suffix(3);

    const std::size_t firstColon = side.find(':');
    if (firstColon == std::string_view::npos) {
        reportMessage("no :\n");
        return false;
    }
    const std::size_t secondColon = side.find(':', firstColon + 1);
    if (secondColon == std::string_view::npos) {
        reportMessage("no 2nd :\n");
        return false;
    }
    const std::string_view sheetField = side.substr(0, firstColon);
    const std::string_view cornerGroup = side.substr(firstColon + 1, secondColon - firstColon - 1);
    const std::string_view sizeGroup = side.substr(secondColon + 1);

    // An empty sheet field gives a zero letter, which ends in the error below.
    const char letter = sheetField.empty() ? '\0' : asciiLower(sheetField.front());
    if (letter >= 'a' && letter <= 'j') {
        sheet = static_cast<std::int16_t>(letter - 'a');
    } else if (letter == '*') {
        sheet = kAnySheet;
    } else {
        reportMessage("tex letter!\n");
        return false;
    }
    if (sheetField.size() > 1) reportMessage("ignore tex-lett-trail!\n");

    std::int32_t x = 0, y = 0, w = 0, h = 0;
    if (!parseNumberPair(cornerGroup, ',', x, y, "top-left corner")) return false;
    if (!parseNumberPair(sizeGroup, 'x', w, h, "texture size")) return false;

    // With B:16,32:64x128, left is 16/256 = 0.0625 and top is 0.125; adding the size gives right
    // 0.3125 and bottom 0.625.
    if (isStarGroup(cornerGroup)) {
        left = other.left;
        top = other.top;
    } else {
        left = pixelsToCoordinate(x);
        top = pixelsToCoordinate(y);
    }
    if (isStarGroup(sizeGroup)) {
        // Only the other area's width and height are taken, measured from the new corner.
        right = left + (other.right - other.left);
        bottom = top + (other.bottom - other.top);
    } else {
        right = left + pixelsToCoordinate(w);
        bottom = top + pixelsToCoordinate(h);
    }
    // Only the far edges can pass the sheet: no value read is negative.
    for (float* edge : {&left, &top, &right, &bottom}) {
        // A corner at 300 pixels puts left and right both at 1, so the size check sees a width of
        // zero.
        if (*edge > 1.0f) *edge = 1.0f;
    }

    if (!isLargeEnough()) {
        reportMessage("Error: '%s' has a too small size\n", std::string(written).c_str());
        return false;
    }
    if (rotatedSuffix) rotate();
    return true;
}

// A quarter turn about the sheet's centre: the point (u, v) goes to (1 - v, u), so width and
// height change places. An area of 0 to 0.25 across and 0 to 0.5 down becomes 0.5 to 1 across and
// 0 to 0.25 down.
void TextureArea::rotate() {
    const float oldLeft = left, oldRight = right, oldTop = top, oldBottom = bottom;
    left = 1.0f - oldBottom;
    right = 1.0f - oldTop;
    top = oldLeft;
    bottom = oldRight;
    rotated = true;
}

bool TextureArea::isLargeEnough() const {
    return double{right} - double{left} >= kMinAreaSize &&
           double{bottom} - double{top} >= kMinAreaSize;
}

}  // namespace zo
