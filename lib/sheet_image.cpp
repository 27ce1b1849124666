#include "zo/sheet_image.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zo/ascii.h"
#include "zo/platform.h"
#include "zo/report.h"
#include "zo/sheet.h"

namespace {

// Every block the image reader takes counts against the memory one picture
// may hold while it is decoded, so that a damaged file (a PNG whose data
// inflate to gigabytes, whatever size its header declares) is refused once
// it has taken that much, and no later. A block starts with its own size, so
// that its release gives the size back.
struct DecodeBudget {
    std::size_t held = 0;
    bool exceeded = false;
};
thread_local DecodeBudget tBudget;

constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

bool takeFromBudget(std::size_t more) {
    if (more > zo::kMaxSheetImageDecodeBytes - tBudget.held) {
        tBudget.exceeded = true;
        return false;
    }
    tBudget.held += more;
    return true;
}

std::size_t& sizeOfBlock(void* block) { return *static_cast<std::size_t*>(block); }

// The reader leaves parts of its buffers unwritten for some damaged files;
// zeroed memory keeps whatever the process held before out of the picture,
// and makes the result of the same bytes always the same.
void* budgetAllocate(std::size_t size) {
    if (!takeFromBudget(size)) return nullptr;
    void* block = std::calloc(1, kBlockHeader + size);
    if (block == nullptr) {
        tBudget.held -= size;
        return nullptr;
    }
    sizeOfBlock(block) = size;
    return static_cast<unsigned char*>(block) + kBlockHeader;
}

void budgetRelease(void* pointer) {
    if (pointer == nullptr) return;
    void* block = static_cast<unsigned char*>(pointer) - kBlockHeader;
    tBudget.held -= sizeOfBlock(block);
    std::free(block);
}

void* budgetReallocate(void* pointer, std::size_t size) {
    if (pointer == nullptr) return budgetAllocate(size);
    void* block = static_cast<unsigned char*>(pointer) - kBlockHeader;
    const std::size_t old = sizeOfBlock(block);
    if (size > old && !takeFromBudget(size - old)) return nullptr;
    void* moved = std::realloc(block, kBlockHeader + size);
    if (moved == nullptr) {
        if (size > old) tBudget.held -= size - old;
        return nullptr;
    }
    if (size < old) tBudget.held -= old - size;
    sizeOfBlock(moved) = size;
    return static_cast<unsigned char*>(moved) + kBlockHeader;
}

}  // namespace

// The readers and the writer are compiled here, private to this file, so a
// program that links another copy of them (an exporter's own) meets no
// second definition.
#define STBI_MALLOC(size) budgetAllocate(size)
#define STBI_REALLOC(pointer, size) budgetReallocate(pointer, size)
#define STBI_FREE(pointer) budgetRelease(pointer)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace zo {

namespace {

struct PixelsRelease {
    stbi_uc* pixels;
    ~PixelsRelease() { stbi_image_free(pixels); }
};

void appendBytes(void* context, void* data, int size) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// What the JPEG reader meets in a file, found by walking it as the reader
// does: segment by segment, each skipped by its length, and through the
// coded data of a scan to the next marker (a 0xFF not followed by a stuffed
// 0x00 or a restart marker). The walk stops where the reader stops (at the
// end-of-image marker) and otherwise goes on where the reader would give up,
// so every table and scan the reader could take is among those counted;
// the contents of other segments (an embedded thumbnail, a colour profile)
// are never looked into. Linear in the file's size.
struct JpegOutline {
    // A Huffman table declares more than 256 codes: the JPEG reader of this
    // stb release writes past its tables for one.
    bool overfullTable = false;
    // Each scan makes the reader go over every block of the picture, however
    // few bytes the scan holds.
    std::size_t scans = 0;
};

// True for the files the image reader decodes as JPEG: a start-of-image
// marker first, after any number of fill bytes 0xFF.
bool isJpeg(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || data[0] != 0xFF) return false;
    std::size_t at = 1;
    while (at < size && data[at] == 0xFF) ++at;
    return at < size && data[at] == 0xD8;
}

// Looks at the tables of the table segment whose `left` bytes of tables
// start at `pos`, as the reader takes them in turn.
bool hasOverfullHuffmanTable(const std::uint8_t* data, std::size_t size, std::size_t pos,
                             long left) {
    while (left > 0 && pos < size) {
        const std::uint8_t kind = data[pos];
        if ((kind >> 4) > 1 || (kind & 15) > 3) return false;  // refused by the reader itself
        long codes = 0;
        for (std::size_t i = 1; i <= 16 && pos + i < size; ++i) codes += data[pos + i];
        if (codes > 256) return true;
        pos += 17 + static_cast<std::size_t>(codes);
        left -= 17 + codes;
    }
    return false;
}

JpegOutline outlineJpeg(const std::uint8_t* data, std::size_t size) {
    JpegOutline outline;
    std::size_t at = 0;
    while (at < size) {
        // Coded data, or bytes between segments the reader passes over.
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        std::size_t markerAt = at + 1;
        while (markerAt < size && data[markerAt] == 0xFF) ++markerAt;
        if (markerAt >= size) break;
        const std::uint8_t marker = data[markerAt];
        at = markerAt + 1;
        if (marker == 0xD9) break;  // end of image
        // A stuffed byte of coded data, a restart, the start of the image, a
        // marker of no length: no segment follows.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        if (at + 2 > size) break;
        const std::size_t length = std::size_t{data[at]} << 8 | data[at + 1];
        if (marker == 0xC4 &&
            hasOverfullHuffmanTable(data, size, at + 2, static_cast<long>(length) - 2)) {
            outline.overfullTable = true;
        }
        if (marker == 0xDA) ++outline.scans;
        at += length < 2 ? 2 : length;
    }
    return outline;
}

std::uint32_t littleEndian32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

// The BMP reader takes as palette what lies between the headers and the
// pixels, and keeps it in an array it never clears: a paletted image whose
// pixels name a colour beyond the palette's end got whatever that memory
// held, different from one read to the next. `filled` becomes a copy of such
// a file with the palette filled up with black to all 2^bits colours and the
// pixels' offset moved on by as much, which reads the same every time; it
// stays empty for a file that needs no filling. False for a paletted image
// whose pixels' offset lies inside its headers: its palette has no colour.
bool fillBmpPalette(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& filled) {
    filled.clear();
    if (size < 30 || data[0] != 'B' || data[1] != 'M') return true;
    const std::uint32_t offset = littleEndian32(data + 10);
    const std::uint32_t headerSize = littleEndian32(data + 14);
    const bool core = headerSize == 12;
    if (!core && headerSize != 40 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        return true;
    const std::size_t bitsAt = core ? 24 : 28;
    const unsigned bits = data[bitsAt] | unsigned{data[bitsAt + 1]} << 8;
    if (bits != 1 && bits != 4 && bits != 8) return true;
    // The reader's own count of palette entries, as it makes it.
    const std::uint32_t entrySize = core ? 3 : 4;
    const std::uint32_t before = 14 + (core ? 24 : headerSize);
    if (offset < before) return false;
    if (offset > size) return true;
    const std::uint32_t entries = (offset - before) / entrySize;
    const std::uint32_t wanted = 1u << bits;
    if (entries == 0 || entries >= wanted) return true;
    const std::size_t added = std::size_t{wanted - entries} * entrySize;
    filled.assign(data, data + offset);
    filled.insert(filled.end(), added, 0);
    filled.insert(filled.end(), data + offset, data + size);
    const std::uint32_t moved = offset + static_cast<std::uint32_t>(added);
    for (std::size_t k = 0; k < 4; ++k)
        filled[10 + k] = static_cast<std::uint8_t>(moved >> (8 * k));
    return true;
}

}  // namespace

std::string sheetImageName(std::string_view pattern, int sheet) {
    std::string name;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (c == '%' && next == 'c') {
            name += asciiLower(sheetLetter(sheet));
        } else if (c == '%' && next == 'C') {
            name += sheetLetter(sheet);
        } else if (c == '%' && next == '%') {
            name += '%';
        } else {
            name += c;
            continue;
        }
        ++i;
    }
    return name;
}

bool decodeSheetImage(const std::uint8_t* data, std::size_t size, SheetImage& image,
                      std::string& reason) {
    image = SheetImage{};
    if (size > kMaxSheetImageBytes) {
        reason = "is too large to be an image of a sheet";
        return false;
    }
    std::vector<std::uint8_t> filled;
    if (!fillBmpPalette(data, size, filled)) {
        reason = "is a damaged image (its pixels start inside its headers)";
        return false;
    }
    if (!filled.empty()) {
        data = filled.data();
        size = filled.size();
    }
    const int length = static_cast<int>(size);
    if (isJpeg(data, size)) {
        const JpegOutline outline = outlineJpeg(data, size);
        if (outline.overfullTable) {
            reason = "is a damaged image (Huffman table of more than 256 codes)";
            return false;
        }
        if (outline.scans > kMaxSheetImageScans) {
            reason =
                "is a JPEG image of more than " + std::to_string(kMaxSheetImageScans) + " scans";
            return false;
        }
    }
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        reason = std::string("is no BMP, PNG, TGA or JPEG image (") + stbi_failure_reason() + ")";
        return false;
    }
    // The reader lets an image without pixels through, which its writer cannot take.
    if (width < 1 || height < 1 || channels < 1 || channels > 4) {
        reason = "is a damaged image (no pixels)";
        return false;
    }
    if (width > kMaxSheetImageSide || height > kMaxSheetImageSide) {
        reason = "is " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels, more than " + std::to_string(kMaxSheetImageSide) + " on a side";
        return false;
    }
    tBudget.exceeded = false;
    const PixelsRelease decoded{stbi_load_from_memory(data, length, &width, &height, &channels, 0)};
    if (decoded.pixels == nullptr && tBudget.exceeded) {
        reason = "is a damaged image (decoding it takes more than " +
                 std::to_string(kMaxSheetImageDecodeBytes / 1'000'000) + " MB)";
        return false;
    }
    if (decoded.pixels == nullptr) {
        reason = std::string("is a damaged image (") + stbi_failure_reason() + ")";
        return false;
    }
    std::vector<std::uint8_t> png;
    if (!stbi_write_png_to_func(appendBytes, &png, width, height, channels, decoded.pixels,
                                width * channels)) {
        reason = "cannot be encoded as PNG";
        return false;
    }
    image.width = width;
    image.height = height;
    image.png = std::move(png);
    return true;
}

bool readSheetImage(const std::string& path, SheetImage& image, std::string& reason) {
    image = SheetImage{};
    std::string kind;
    const platform::FileHandle stream = platform::openRegularFile(path, kind);
    if (!stream && !kind.empty()) {
        reason = "is " + kind + ", not a regular file";
        return false;
    }
    if (!stream) {
        reason = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    // Refused before a byte is read when its size shows it, and the reading
    // stops there should the file grow meanwhile.
    const std::int64_t size = platform::remainingBytes(stream.get());
    if (size > static_cast<std::int64_t>(kMaxSheetImageBytes)) {
        reason = "is too large to be an image of a sheet";
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (size > 0) bytes.reserve(static_cast<std::size_t>(size));
    std::uint8_t block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, stream.get())) > 0) {
        if (got > kMaxSheetImageBytes - bytes.size()) {
            reason = "is too large to be an image of a sheet";
            return false;
        }
        bytes.insert(bytes.end(), block, block + got);
    }
    if (std::ferror(stream.get())) {
        reason = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    return decodeSheetImage(bytes.data(), bytes.size(), image, reason);
}

std::vector<FoundSheetImage> readSheetImages(std::string_view pattern, std::span<const int> sheets,
                                             std::string_view without) {
    std::vector<FoundSheetImage> found;
    for (const int sheet : sheets) {
        if (sheet < 0 || sheet >= kSheetLetters) continue;
        const std::string name = sheetImageName(pattern, sheet);
        FoundSheetImage image{sheet, {}};
        std::string reason;
        if (readSheetImage(name, image.image, reason)) {
            found.push_back(std::move(image));
        } else {
            reportMessage("Warning: Sheet image '%s' %s; sheet %c %.*s\n", name.c_str(),
                          reason.c_str(), sheetLetter(sheet), static_cast<int>(without.size()),
                          without.data());
        }
    }
    return found;
}

}  // namespace zo
