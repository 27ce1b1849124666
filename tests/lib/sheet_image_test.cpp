#include "zo/sheet_image.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#ifdef ZO_PIL_PICTURES
#include <sys/wait.h>
#endif

#include "scratch.h"
#include "zo/report.h"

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

// A model's pictures by their names: sheets without an image file passed
// over, a picture that cannot be read warned of (through the library's
// reports, which a caller may collect) and left out, the rest in order.
TEST(ReadSheetImages, ReadsTheLetteredSheetsAndWarnsOfEachMissingPicture) {
    const ScratchDir dir;
    const auto card = testCard();
    for (const char* name : {"ta.png", "tj.png", "tk.png"})
        ASSERT_TRUE(stbi_write_png(dir.file(name).c_str(), 5, 3, 3, card.data(), 15));
    const std::string pattern = dir.file("t%c.png");
    const std::vector<int> sheets = {-1, 0, 2, 9, 10};
    ReportCapture capture;
    const std::vector<FoundSheetImage> found = readSheetImages(pattern, sheets, "is left out");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].sheet, 0);
    EXPECT_EQ(found[1].sheet, 9);
    EXPECT_EQ(found[1].image.width, 5);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].text, "Warning: Sheet image '" + dir.file("tc.png") +
                                           "' cannot be read: No such file or directory; "
                                           "sheet C is left out\n");
}

#ifdef ZO_PIL_PICTURES
// Pictures of every format and kind a sheet is painted in, written by an image
// library of its own (noise, whose compressed data hold every byte value,
// among them): none is refused, and each lossless one gives its pixels as that
// library reads them back.
TEST(ReadSheetImage, TakesOrdinaryPicturesOfAnotherWriter) {
    const ScratchDir dir;
    const std::string command =
        std::string("'") + ZO_PYTHON + "' '" + ZO_PIL_PICTURES + "' '" + dir.path().string() + "'";
    const int status = std::system(command.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "PIL is missing";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    std::ifstream listing(dir.file("pictures.txt"));
    std::string name;
    int width = 0, height = 0, lossy = 0, count = 0;
    while (listing >> name >> width >> height >> lossy) {
        ++count;
        SheetImage image;
        std::string reason;
        ASSERT_TRUE(readSheetImage(dir.file(name), image, reason)) << name << ": " << reason;
        EXPECT_EQ(image.width, width) << name;
        EXPECT_EQ(image.height, height) << name;
        int ignored = 0;
        stbi_uc* decoded = stbi_load_from_memory(
            image.png.data(), static_cast<int>(image.png.size()), &width, &height, &ignored, 4);
        ASSERT_NE(decoded, nullptr) << name;
        const std::string pixels(
            reinterpret_cast<const char*>(decoded),
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        stbi_image_free(decoded);
        const std::string expected = testsupport::readBytes(dir.file(name + ".rgba"));
        ASSERT_EQ(pixels.size(), expected.size()) << name;
        if (!lossy) {
            EXPECT_TRUE(pixels == expected) << name << ": other pixels";
            continue;
        }
        // Two JPEG decoders round differently, and smooth the colours of
        // subsampled pictures in their own ways; a misread picture is far off.
        double difference = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            difference += std::abs(static_cast<unsigned char>(pixels[i]) -
                                   static_cast<unsigned char>(expected[i]));
        EXPECT_LT(difference / static_cast<double>(pixels.size()), 3.0) << name;
    }
    EXPECT_EQ(count, 5 * 40 + 2);
}
#endif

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
        {dir.path().string(), "is a folder, not a regular file"},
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

bool decodeBytes(const std::string& file, SheetImage& image, std::string& reason) {
    return decodeSheetImage(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), image,
                            reason);
}

std::string bigEndian32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A PNG chunk; the reader does not check the checksum, left zero.
std::string pngChunk(const char* type, const std::string& data) {
    return bigEndian32(static_cast<std::uint32_t>(data.size())) + type + data + bigEndian32(0);
}

// A 2048 x 2048 RGBA PNG whose one deflate block (fixed codes) repeats a zero
// byte `copies` times 258 bytes: 13 bits a copy, so 1.3 MB unpack to 206 MB.
std::string inflatingPng(std::size_t copies) {
    std::string stream = "\x78\x01";
    std::uint32_t bits = 0;
    int held = 0;
    const auto put = [&](std::uint32_t value, int count) {  // least significant bit first
        bits |= value << held;
        held += count;
        for (; held >= 8; held -= 8, bits >>= 8) stream += static_cast<char>(bits & 0xFF);
    };
    const auto code = [&](std::uint32_t value, int count) {  // Huffman codes: first bit first
        for (int i = count - 1; i >= 0; --i) put((value >> i) & 1, 1);
    };
    put(1, 1), put(1, 2);  // the last block, fixed codes
    code(0x30, 8);         // literal 0
    for (std::size_t i = 0; i < copies; ++i) code(0xC5, 8), code(0, 5);  // 258 bytes back 1
    code(0, 7);                                                          // end of block
    put(0, 7);
    stream += std::string(4, '\0');  // the checksum, which the reader does not check
    const std::string header =
        bigEndian32(2048) + bigEndian32(2048) + std::string("\x08\x06\0\0\0", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", stream) + pngChunk("IEND", "");
}

// `fixture` (a JPEG) with `scans` scans of no data added before its end: each
// has the reader go over all of the picture's blocks.
std::string withEmptyScans(const std::string& jpeg, std::size_t scans) {
    std::string more;
    for (std::size_t i = 0; i < scans; ++i)
        more += std::string("\xFF\xDA\0\x08\x01\x01\0\x01\x3F\0", 10);
    return jpeg.substr(0, jpeg.size() - 2) + more + "\xFF\xD9";
}

// Pictures whose decoding would take gigabytes or minutes are refused, before
// or while they are decoded, and soon.
TEST(DecodeSheetImage, BoundsTheMemoryAndTimeOfOnePicture) {
    const std::string progressive =
        testsupport::readBytes(ZO_FIXTURES "/sheet_image/progressive.jpg");
    // Tables in every other place of a file of table markers: a walk from
    // each marker through the tables behind it took minutes.
    std::string tables = "\xFF\xD8\xFF\xC4\xFF\xFF";
    const std::string period = std::string(16, '\0') + "\x04\xFF\xC4\xFF\xFF";
    while (tables.size() < 20'000'000) tables += period;
    struct Case {
        const char* what;
        std::string file;
        const char* reason;
    };
    const Case cases[] = {
        {"inflates to 206 MB", inflatingPng(800'000),
         "is a damaged image (decoding it takes more than 192 MB)"},
        {"the most scans", withEmptyScans(progressive, 94), nullptr},  // 6 of its own
        {"one scan more", withEmptyScans(progressive, 95),
         "is a JPEG image of more than 100 scans"},
        {"10,000 scans", withEmptyScans(progressive, 10'000),
         "is a JPEG image of more than 100 scans"},
        {"tables", tables, "is no BMP, PNG, TGA or JPEG image (unknown image type)"},
        {"too large", std::string(48'000'001, '\0'), "is too large to be an image of a sheet"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        SheetImage image;
        std::string reason;
        const bool read = decodeBytes(c.file, image, reason);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(read, c.reason == nullptr) << c.what << ": " << reason;
        if (c.reason != nullptr) {
            EXPECT_EQ(reason, c.reason) << c.what;
        }
        EXPECT_LT(took.count(), 5.0) << c.what;
    }
}

// Each pre-check looks only inside the format it guards, where that format
// has its structure: bytes of a Huffman table marker that declares too many
// codes, inside a PNG's text and inside a JPEG's comment segment, refuse
// neither.
TEST(DecodeSheetImage, LooksForTablesOnlyWhereAJpegHasThem) {
    const ScratchDir dir;
    const auto card = testCard();
    const std::string jpg = dir.file("card.jpg"), png = dir.file("card.png");
    ASSERT_TRUE(stbi_write_jpg(jpg.c_str(), 5, 3, 3, card.data(), 95));
    ASSERT_TRUE(stbi_write_png(png.c_str(), 5, 3, 3, card.data(), 15));
    const std::string overfull = std::string("\xFF\xC4\0\x13\0", 5) + std::string(16, '\xFF');
    const std::string jpeg = testsupport::readBytes(jpg);
    const std::string withComment = jpeg.substr(0, 2) + "\xFF\xFE" +
                                    std::string{'\0', static_cast<char>(2 + overfull.size())} +
                                    overfull + jpeg.substr(2);
    const std::string pngBytes = testsupport::readBytes(png);
    const std::string withText = pngBytes.substr(0, 33) + pngChunk("tEXt", "k\0" + overfull) +
                                 pngBytes.substr(33);  // after the signature and IHDR
    for (const std::string& file : {withComment, withText}) {
        SheetImage image;
        std::string reason;
        EXPECT_TRUE(decodeBytes(file, image, reason)) << reason;
        EXPECT_EQ(image.width, 5);
    }
    // The same table where the JPEG has its tables is refused.
    const std::string withTable = jpeg.substr(0, 2) + overfull + jpeg.substr(2);
    SheetImage image;
    std::string reason;
    EXPECT_FALSE(decodeBytes(withTable, image, reason));
    EXPECT_EQ(reason, "is a damaged image (Huffman table of more than 256 codes)");
}

}  // namespace
