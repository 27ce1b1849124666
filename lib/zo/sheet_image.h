// The pictures of a model's texture sheets: where to find them, read as
// BMP, PNG, TGA or JPEG, and handed on as PNG bytes (to embed in a drawing or
// in an exported model). Reading one picture prints nothing: a failure comes
// back as its reason. readSheetImages, which finds a model's pictures by
// their names, warns of each it cannot read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zo/sheet.h"

namespace zo {

// The file name of sheet `sheet`'s image (0 to 9) from a name pattern, in
// which "%c" stands for the sheet's letter in lower case (a to j), "%C" for
// it in upper case and "%%" for one '%'. Any other '%', and a '%' that ends
// the pattern, stays as written. Example: "textures/car%c.bmp" gives
// "textures/carc.bmp" for sheet 2.
std::string sheetImageName(std::string_view pattern, int sheet);

// An image read, re-encoded as PNG with the channels it had (grey, grey and
// alpha, RGB or RGBA).
struct SheetImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> png;
};

// A side longer than this is refused before anything is decoded: a sheet is
// 256 pixels wide, and a hostile header of a few bytes must not make the
// reader allocate and fill hundreds of megabytes.
inline constexpr int kMaxSheetImageSide = 2048;

// A file larger than this is refused before it is decoded: the largest
// picture taken, 2048 x 2048 pixels of four 16-bit channels, takes less than
// 34 MB in any of the formats even stored without compression.
inline constexpr std::size_t kMaxSheetImageBytes = 48'000'000;

// The most memory the reader may hold while it decodes one picture; a file
// whose decoding takes more is damaged (its data unpack to more than its
// pixels need) and is refused once it has taken that much. The largest
// picture (2048 x 2048 pixels of four 16-bit channels, interlaced) needs
// between half and three quarters of it.
inline constexpr std::size_t kMaxSheetImageDecodeBytes = 192'000'000;

// The most scans a JPEG picture may have. The reader goes over every block of
// the picture for each scan, however few bytes the scan holds; a progressive
// picture of a common writer has 10 or fewer.
inline constexpr std::size_t kMaxSheetImageScans = 100;

// Reads the image file `path` into `image`. On failure `image` is left empty
// and `reason` says why, as a phrase that can follow the file's name: e.g.
// "cannot be read: No such file or directory", "is a named pipe, not a
// regular file" (a folder and a device likewise: only regular files are
// read) or "is no BMP, PNG, TGA or JPEG image (unknown image type)".
bool readSheetImage(const std::string& path, SheetImage& image, std::string& reason);

// The same for an image held in memory.
bool decodeSheetImage(const std::uint8_t* data, std::size_t size, SheetImage& image,
                      std::string& reason);

// One sheet's picture, read.
struct FoundSheetImage {
    int sheet = 0;
    SheetImage image;
};

// The pictures of those of `sheets` that have an image file (A to J; the
// others are passed over), each read from the name `pattern` gives it
// (sheetImageName), in the order of `sheets`. A picture that cannot be read
// is left out with the warning
//   Warning: Sheet image '<name>' <reason>; sheet <letter> <without>
// where `without` says what becomes of the sheet, e.g. "is drawn without it".
std::vector<FoundSheetImage> readSheetImages(std::string_view pattern, std::span<const int> sheets,
                                             std::string_view without);

}  // namespace zo
