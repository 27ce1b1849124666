// The pictures' SVG writer, private to the library: its numbers, its
// clipping, and the pictures saved as they are made. What it writes is held
// byte for byte by the programs' tests.
#include "svg_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scratch.h"
#include "zo/texture_layout.h"
#include "zo/track_map.h"

using namespace zo;
using testsupport::readBytes;
using testsupport::ScratchDir;

namespace {

// The number as printf's "%.2f" (the C library's own correctly rounded
// conversion) writes it, cut short as the pictures write numbers.
std::string printfNumber(double value) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string text = buffer;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

std::string written(double value) {
    std::string out;
    svg::appendNumber(out, value);
    return out;
}

TEST(SvgNumber, WritesTwoDecimalsAtMostWithoutTrailingZerosOrMinusZero) {
    struct Case {
        double value;
        std::string expected;
    };
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {-0.004, "0"},
        {-0.005, "-0.01"},  // the double is a hair beyond -0.005
        {0.125, "0.12"},    // an exact tie goes to the even digit
        {0.375, "0.38"},
        {2.675, "2.67"},  // the double is a hair below 2.675
        {0.5, "0.5"},
        {-1.5, "-1.5"},
        {24, "24"},
        {99.995, "100"},
        {-1234.56, "-1234.56"},
        {1e15, "1000000000000000"},
        {3e38, printfNumber(3e38)},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(written(c.value), c.expected) << c.value;
}

// The quick way must give the exact conversion's digits for every number,
// ties and near-ties above all.
TEST(SvgNumber, MatchesTheExactConversionOnRandomNumbersAndNearTies) {
    std::mt19937_64 random(27);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> power(-12, 18);
    std::vector<double> values;
    for (int i = 0; i < 200000; ++i) values.push_back(unit(random) * std::pow(10.0, power(random)));
    // Halves of a hundredth and the doubles next to them, as the layout's
    // coordinates (whole pixels plus a float times 512) often are.
    for (int k = -40000; k <= 40000; ++k) {
        const double tie = (2.0 * k + 1) / 200;
        for (double v = std::nextafter(std::nextafter(tie, -1e300), -1e300), n = 0; n < 5;
             v = std::nextafter(v, 1e300), ++n)
            values.push_back(v);
        values.push_back(k + std::ldexp(static_cast<double>(k & 0xFFFF), -16) * 512);
    }
    int wrong = 0;
    for (const double v : values) {
        if (written(v) != printfNumber(v) && ++wrong <= 10)
            ADD_FAILURE() << v << ": " << written(v) << " against " << printfNumber(v);
    }
    EXPECT_EQ(wrong, 0);
}

TEST(SvgClipped, CutsOutlinesToTheBoxAndKeepsThemWithinIt) {
    const svg::Box box{0, 0, 10, 10};
    struct Case {
        const char* what;
        std::vector<PicturePoint> corners;
        std::vector<PicturePoint> expected;
    };
    const Case cases[] = {
        {"inside, as it was", {{1, 1}, {9, 1}, {5, 9}}, {{1, 1}, {9, 1}, {5, 9}}},
        {"all beyond one side", {{11, 1}, {19, 1}, {15, 9}}, {}},
        {"around the box, the box",
         {{-5, -5}, {15, -5}, {15, 15}, {-5, 15}},
         {{0, 10}, {0, 0}, {10, 0}, {10, 10}}},
        {"one corner beyond the right side",
         {{5, 2}, {20, 5}, {5, 8}},
         {{5, 2}, {10, 3}, {10, 7}, {5, 8}}},
        {"a far corner costs no precision",
         {{5, 5}, {1e38, 5}, {5, 6}},
         {{5, 5}, {10, 5}, {10, 6}, {5, 6}}},
        {"a segment", {{-10, 5}, {20, 5}}, {{10, 5}, {0, 5}, {0, 5}, {10, 5}}},
    };
    for (const Case& c : cases) {
        const std::vector<PicturePoint> cut = svg::clipped(c.corners, box);
        ASSERT_EQ(cut.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < cut.size(); ++i) {
            EXPECT_DOUBLE_EQ(cut[i].x, c.expected[i].x) << c.what << ", corner " << i;
            EXPECT_DOUBLE_EQ(cut[i].y, c.expected[i].y) << c.what << ", corner " << i;
            EXPECT_TRUE(box.holds(cut[i])) << c.what;
        }
    }
}

// A picture saved goes into its file a piece at a time, an embedded image
// (longer than a piece) among them; the file holds the bytes of the picture
// made whole.
TEST(SavedPicture, HoldsTheBytesOfThePictureMadeWhole) {
    const ScratchDir dir;
    InstanceMesh mesh;
    mesh.polygonCount = 3000;
    mesh.vertexCount = 3;
    mesh.allocate();
    for (std::size_t i = 0; i < mesh.polygonCount; ++i) {
        MeshPolygon p{};
        p.texture = static_cast<std::int16_t>(i % 3);
        const float u = static_cast<float>(i % 97) / 97;
        p.uv[0] = {u, 0.25f};
        p.uv[1] = {u + 0.01f, 0.5f};
        p.uv[2] = {u, 1.5f};
        mesh.polygons[i] = p;
    }
    RemapList list;
    ASSERT_TRUE(addSpec(list, "a:*:*=b:*:*"));
    TextureLayout layout(mesh, list);
    SheetImage image;
    image.width = image.height = 1;
    image.png.assign(3 * svg::Writer::kPiece, 0x5A);
    layout.setSheetImage(1, image);
    const std::vector<std::string> specs = {"a:*:*=b:*:*"};
    const std::string whole = layout.svg("m.prm", specs);
    EXPECT_GT(whole.size(), 8 * svg::Writer::kPiece);
    ASSERT_TRUE(layout.save("m.prm", specs, dir.file("layout.svg")));
    EXPECT_EQ(readBytes(dir.path() / "layout.svg"), whole);

    TrackModels models;
    auto block = std::make_unique<InstanceMesh>();
    block->polygonCount = 0;
    block->vertexCount = 2;
    block->allocate();
    block->vertices[0] = {{-2, 0, -1}, {0, 1, 0}};
    block->vertices[1] = {{2, 0, 1}, {0, 1, 0}};
    models.models.push_back({"block", "block.prm", std::move(block), 0});
    models.models.push_back({"startpos", "", nullptr, 0});
    std::vector<PlacementRecord> records(3000);
    for (std::size_t i = 0; i < records.size(); ++i) {
        PlacementRecord& r = records[i];
        std::strcpy(r.name, i % 10 == 0 ? "startpos" : "block");
        r.position = {static_cast<float>(i % 60) * 10, 0, static_cast<float>(i / 60) * 10};
        const float a = static_cast<float>(i) * 0.1f;
        const float turn[9] = {std::cos(a), 0, -std::sin(a), 0, 1, 0, std::sin(a), 0, std::cos(a)};
        std::memcpy(r.rotation, turn, sizeof turn);
        models.modelOfRecord.push_back(i % 10 == 0 ? 1 : 0);
    }
    Track parts;
    parts.records = records.data();
    parts.recordCount = records.size();
    parts.models = &models;
    parts.path = "t.fin";
    const std::string map = trackMapSvg(parts);
    EXPECT_GT(map.size(), 4 * svg::Writer::kPiece);
    ASSERT_TRUE(saveTrackMap(parts, dir.file("map.svg")));
    EXPECT_EQ(readBytes(dir.path() / "map.svg"), map);
}

}  // namespace
