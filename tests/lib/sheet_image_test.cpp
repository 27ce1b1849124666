#include "zo/sheet_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scratch.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

using namespace zo;

using testsupport::ScratchDir;

namespace {

TEST(SheetImageName, ExpandsTheLetterAndThePercent) {
    struct Case {
        const char* pattern;
        int sheet;
        const char* expected;
    };
    const Case cases[] = {
        {"tex/car%c.bmp", 0, "tex/cara.bmp"},
        {"tex/car%c.bmp", 9, "tex/carj.bmp"},
        {"%C%c", 2, "Cc"},
        {"100%%_%c", 1, "100%_b"},
        {"%%c", 3, "%c"},     // "%%" is taken first
        {"a%d%", 4, "a%d%"},  // other '%' stay as written
        {"plain.png", 5, "plain.png"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sheetImageName(c.pattern, c.sheet), c.expected) << c.pattern;
    }
}

// A 5 x 3 RGB test card: every pixel different.
std::vector<std::uint8_t> testCard() {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            pixels.push_back(static_cast<std::uint8_t>(40 * x));
            pixels.push_back(static_cast<std::uint8_t>(80 * y));
            pixels.push_back(static_cast<std::uint8_t>(200 - 10 * (x + y)));
        }
    }
    return pixels;
}

// The pixels of a PNG, decoded again.
std::vector<std::uint8_t> pixelsOf(const std::vector<std::uint8_t>& png, int& channels) {
    int width = 0, height = 0;
    stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width,
                                            &height, &channels, 0);
    EXPECT_NE(pixels, nullptr);
    if (pixels == nullptr) return {};
    std::vector<std::uint8_t> result(pixels,
                                     pixels + static_cast<std::size_t>(width * height * channels));
    stbi_image_free(pixels);
    return result;
}

TEST(ReadSheetImage, ReadsEachFormatAndGivesItsPixelsAsPng) {
    const ScratchDir dir;
    const auto card = testCard();
    const std::string bmp = dir.file("card.bmp"), png = dir.file("card.png"),
                      tga = dir.file("card.tga"), jpg = dir.file("card.jpg");
    ASSERT_TRUE(stbi_write_bmp(bmp.c_str(), 5, 3, 3, card.data()));
    ASSERT_TRUE(stbi_write_png(png.c_str(), 5, 3, 3, card.data(), 15));
    ASSERT_TRUE(stbi_write_tga(tga.c_str(), 5, 3, 3, card.data()));
    ASSERT_TRUE(stbi_write_jpg(jpg.c_str(), 5, 3, 3, card.data(), 95));
    for (const std::string& path : {bmp, png, tga}) {
        SheetImage image;
        std::string reason;
        ASSERT_TRUE(readSheetImage(path, image, reason)) << path << ": " << reason;
        EXPECT_EQ(image.width, 5);
        EXPECT_EQ(image.height, 3);
        int channels = 0;
        EXPECT_EQ(pixelsOf(image.png, channels), card) << path;
        EXPECT_EQ(channels, 3);
    }
    // JPEG is lossy: its size and a PNG of its pixels.
    SheetImage image;
    std::string reason;
    ASSERT_TRUE(readSheetImage(jpg, image, reason)) << reason;
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.height, 3);
    int channels = 0;
    EXPECT_EQ(pixelsOf(image.png, channels).size(), card.size());
}

TEST(ReadSheetImage, KeepsTransparency) {
    const ScratchDir dir;
    const std::vector<std::uint8_t> pixels = {255, 0, 0, 0, 0, 255, 0, 128};
    const std::string path = dir.file("alpha.png");
    ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 1, 4, pixels.data(), 8));
    SheetImage image;
    std::string reason;
    ASSERT_TRUE(readSheetImage(path, image, reason)) << reason;
    int channels = 0;
    EXPECT_EQ(pixelsOf(image.png, channels), pixels);
    EXPECT_EQ(channels, 4);
}

TEST(ReadSheetImage, GivesTheReasonOfAFailure) {
    const ScratchDir dir;
    const auto card = testCard();
    const std::string png = dir.file("card.png");
    ASSERT_TRUE(stbi_write_png(png.c_str(), 5, 3, 3, card.data(), 15));
    const std::string whole = testsupport::readBytes(png);

    testsupport::writeBytes(dir.file("text.png"), "not a picture\n");
    testsupport::writeBytes(dir.file("short.png"), whole.substr(0, whole.size() / 2));
    // The same PNG claiming a width of 100000 pixels (IHDR's width at byte 16).
    std::string wide = whole;
    wide[16] = 0, wide[17] = 1, wide[18] = static_cast<char>(0x86),
    wide[19] = static_cast<char>(0xa0);
    testsupport::writeBytes(dir.file("wide.png"), wide);

    struct Case {
        std::string path;
        std::string reasonStart;
    };
    const Case cases[] = {
        {dir.file("missing.png"), "cannot be read: "},
        {dir.path().string(), "cannot be read: "},  // a folder
        {dir.file("text.png"), "is no BMP, PNG, TGA or JPEG image ("},
        {dir.file("short.png"), "is a damaged image ("},
        {dir.file("wide.png"), "is 100000 x 3 pixels, more than 2048 on a side"},
    };
    for (const auto& c : cases) {
        SheetImage image;
        image.width = 7;
        std::string reason;
        EXPECT_FALSE(readSheetImage(c.path, image, reason)) << c.path;
        EXPECT_EQ(reason.substr(0, c.reasonStart.size()), c.reasonStart)
            << c.path << ": " << reason;
        EXPECT_EQ(image.width, 0);
        EXPECT_TRUE(image.png.empty());
    }
}

// A paletted picture whose pixels name colours past the end of its short
// palette: those come out black, the same on every read.
TEST(DecodeSheetImage, ColoursPastAShortPaletteAreBlack) {
    const std::vector<std::uint8_t> bmp = {
        'B', 'M', 66,  0, 0, 0,   0, 0, 0, 0, 62, 0, 0, 0,  // file size 66, pixels at 62
        40,  0,   0,   0, 2, 0,   0, 0, 1, 0, 0,  0, 1, 0,
        8,   0,  // 2 x 1 pixels of 8 bits
        0,   0,   0,   0, 4, 0,   0, 0, 0, 0, 0,  0, 0, 0,
        0,   0,                          // no compression, 4 bytes of pixels
        2,   0,   0,   0, 0, 0,   0, 0,  // two colours used
        0,   0,   255, 0, 0, 255, 0, 0,  // the palette: red, green
        1,   200, 0,   0,                // green, then colour 200; row padding
    };
    for (int read = 0; read < 2; ++read) {
        SheetImage image;
        std::string reason;
        ASSERT_TRUE(decodeSheetImage(bmp.data(), bmp.size(), image, reason)) << reason;
        int channels = 0;
        EXPECT_EQ(pixelsOf(image.png, channels), (std::vector<std::uint8_t>{0, 255, 0, 0, 0, 0}));
        EXPECT_EQ(channels, 3);
        // Leave other bytes in the memory the next read may be given.
        { std::vector<std::uint8_t> litter(1 << 20, 0xA5); }
    }
}

// Files the fuzzer found, each of which once made the reader write out of
// bounds, decode for a minute, give different pixels on every read, or do what
// the undefined-behaviour checks refuse.
TEST(ReadSheetImage, HostileFilesAreRefusedOrReadTheSameEachTime) {
    const std::string folder = ZO_FIXTURES "/sheet_image/";
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case refused[] = {
        {"overfull-huffman-table.jpg", "is a damaged image (Huffman table of more than 256 codes)"},
        {"no-pixels.bmp", "is a damaged image (no pixels)"},
        {"large-rle.tga", "is 3601 x 2827 pixels, more than 2048 on a side"},
        {"pixels-inside-headers.bmp", "is a damaged image (its pixels start inside its headers)"},
    };
    for (const auto& c : refused) {
        SheetImage image;
        std::string reason;
        EXPECT_FALSE(readSheetImage(folder + c.file, image, reason)) << c.file;
        EXPECT_EQ(reason, c.reason) << c.file;
    }
    // The second shifts the reader's bit buffer past its width; the third
    // has the reader copy a chunk of no bytes from a null pointer.
    for (const char* file :
         {"damaged-unwritten-rows.jpg", "bit-buffer-overshift.jpg", "empty-chunk-from-null.png"}) {
        SheetImage first, second;
        std::string reason;
        const bool read = readSheetImage(folder + file, first, reason);
        // Leave other bytes in the memory the second read may be given.
        { std::vector<std::uint8_t> litter(1 << 20, 0xA5); }
        EXPECT_EQ(readSheetImage(folder + file, second, reason), read) << file;
        EXPECT_EQ(first.png, second.png) << file;
    }
}

}  // namespace
