#include "zo/sheet_image.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "zo/platform.h"

// The readers and the writer are compiled here, private to this file, so a
// program that links another copy of them (an exporter's own) meets no
// second definition.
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

namespace {

char sheetLetter(int sheet, char first) { return static_cast<char>(first + sheet); }

struct PixelsRelease {
    stbi_uc* pixels;
    ~PixelsRelease() { stbi_image_free(pixels); }
};

void appendBytes(void* context, void* data, int size) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

}  // namespace

std::string sheetImageName(std::string_view pattern, int sheet) {
    std::string name;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (c == '%' && next == 'c') {
            name += sheetLetter(sheet, 'a');
        } else if (c == '%' && next == 'C') {
            name += sheetLetter(sheet, 'A');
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
    if (size > static_cast<std::size_t>(INT_MAX)) {
        reason = "is too large to be an image of a sheet";
        return false;
    }
    const int length = static_cast<int>(size);
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        reason = std::string("is no BMP, PNG, TGA or JPEG image (") + stbi_failure_reason() + ")";
        return false;
    }
    if (width > kMaxSheetImageSide || height > kMaxSheetImageSide) {
        reason = "is " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels, more than " + std::to_string(kMaxSheetImageSide) + " on a side";
        return false;
    }
    const PixelsRelease decoded{stbi_load_from_memory(data, length, &width, &height, &channels, 0)};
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
    const platform::FileHandle stream = platform::openForReading(path);
    if (!stream) {
        reason = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, stream.get())) > 0) {
        bytes.insert(bytes.end(), block, block + got);
        // No sheet image of the largest accepted size comes near this, however stored.
        if (bytes.size() > (std::size_t{1} << 30)) {
            reason = "is too large to be an image of a sheet";
            return false;
        }
    }
    if (std::ferror(stream.get())) {
        reason = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    return decodeSheetImage(bytes.data(), bytes.size(), image, reason);
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t group = std::uint32_t{bytes[i]} << 16 |
                                    std::uint32_t{bytes[i + 1]} << 8 | std::uint32_t{bytes[i + 2]};
        text += kDigits[group >> 18];
        text += kDigits[(group >> 12) & 63];
        text += kDigits[(group >> 6) & 63];
        text += kDigits[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
        text += kDigits[group >> 18];
        text += kDigits[(group >> 12) & 63];
        text += rest == 2 ? kDigits[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}
