// zoscene's map as a renderer shows it: rendered with rsvg-convert, a
// placement's outline lies where its position and rotation put it on the
// ground plane (x to the right, z up the page), and a far or huge one does
// not push the rest out of sight.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"
#include "tool_runner.h"
#include "zo/track_map.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

using namespace zo;
using namespace testsupport;

namespace {

struct Rgb {
    int r, g, b;
};

// A model whose footprint is the box x in [-w, w], z in [-d, d].
std::unique_ptr<InstanceMesh> block(float w, float d) {
    auto mesh = std::make_unique<InstanceMesh>();
    mesh->polygonCount = 0;
    mesh->vertexCount = 2;
    mesh->allocate();
    mesh->vertices[0] = {{-w, 0, -d}, {0, 1, 0}};
    mesh->vertices[1] = {{w, -1, d}, {0, 1, 0}};
    return mesh;
}

PlacementRecord placed(const char* name, float x, float z, std::array<float, 9> rotation) {
    PlacementRecord r{};
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.position = {x, 0, z};
    std::memcpy(r.rotation, rotation.data(), sizeof r.rotation);
    return r;
}

// The map of `records` (each of model `modelOf[i]`), rendered at its size.
class RenderedMap {
public:
    RenderedMap(const std::vector<PlacementRecord>& records, TrackModels& models) {
        parts_.records = records.data();
        parts_.recordCount = records.size();
        parts_.models = &models;
        parts_.path = "t.fin";
        view_ = trackMapView(parts_);
        ScratchDir dir;
        writeBytes(dir.path() / "m.svg", trackMapSvg(parts_));
        RunOptions plain;
        plain.cwd = dir.path();
        plain.memcheck = false;
        const RunResult render = runTool(ZO_RSVG_CONVERT, {"-o", "m.png", "m.svg"}, plain);
        EXPECT_EQ(render.status, 0) << render.err;
        const std::string png = readBytes(dir.path() / "m.png");
        int channels = 0;
        stbi_uc* pixels =
            stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                  static_cast<int>(png.size()), &width_, &height_, &channels, 3);
        if (pixels != nullptr) {
            pixels_.assign(pixels, pixels + static_cast<std::size_t>(width_ * height_ * 3));
            stbi_image_free(pixels);
        }
    }
    // The colour where the world point (x, z) is drawn.
    Rgb at(double x, double z) const {
        const double px = view_.toX(x), py = view_.toY(z);
        EXPECT_TRUE(px >= 0 && py >= 0 && px < width_ && py < height_) << x << ", " << z;
        if (!(px >= 0 && py >= 0 && px < width_ && py < height_)) return {-1, -1, -1};
        const auto i = (static_cast<std::size_t>(py) * static_cast<std::size_t>(width_) +
                        static_cast<std::size_t>(px)) *
                       3;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }
    bool valid() const { return !pixels_.empty(); }
    const TrackMapView& view() const { return view_; }

private:
    Track parts_;
    TrackMapView view_;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

// The fill of the model "bar": the map's colour of that name at 35 % over
// white.
bool isBarFill(const Rgb& c) {
    const unsigned long colour = std::strtoul(trackMapColour("bar") + 1, nullptr, 16);
    const auto near = [](int seen, unsigned long part) {
        return std::abs(seen - (255 * 0.65 + static_cast<double>(part & 0xFF) * 0.35)) <= 8;
    };
    return near(c.r, colour >> 16) && near(c.g, colour >> 8) && near(c.b, colour);
}

class MapRender : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(ZO_RSVG_CONVERT).empty())
            GTEST_SKIP() << "rsvg-convert is missing (Debian package librsvg2-bin)";
    }
};

constexpr std::array<float, 9> kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};
// A quarter turn: the model's x along the world's -z, its z along +x.
constexpr std::array<float, 9> kQuarter{0, 0, -1, 0, 1, 0, 1, 0, 0};

TEST_F(MapRender, AnOutlineLiesWhereItsPositionAndRotationPutIt) {
    TrackModels models;
    models.models.push_back({"bar", "bar.prm", block(4, 1), 2});
    // A bar 8 long along its x, turned so that it lies along z at (20, 10);
    // another, unturned, at (-20, -10).
    const std::vector<PlacementRecord> records = {placed("bar", 20, 10, kQuarter),
                                                  placed("bar", -20, -10, kIdentity)};
    models.modelOfRecord = {0, 0};
    const RenderedMap map(records, models);
    ASSERT_TRUE(map.valid());
    // Turned: it covers (20, 13), not (23, 10).
    EXPECT_TRUE(isBarFill(map.at(20.2, 12.7)));
    EXPECT_FALSE(isBarFill(map.at(23.2, 10.2)));
    // Unturned: it covers (-23, -10), not (-20, -13).
    EXPECT_TRUE(isBarFill(map.at(-22.7, -9.8)));
    EXPECT_FALSE(isBarFill(map.at(-19.8, -12.7)));
    // x to the right, z up the page.
    EXPECT_LT(map.view().toX(-20), map.view().toX(20));
    EXPECT_GT(map.view().toY(-10), map.view().toY(10));
}

// A model of the largest coordinates a float holds, and one placed near that
// far: the view holds the positions, and every number written stays within
// the picture's reach.
TEST(Map, FarAndHugeCoordinatesAreCutAtThePicture) {
    TrackModels models;
    models.models.push_back({"bar", "bar.prm", block(4, 1), 2});
    models.models.push_back({"huge", "huge.prm", block(3e38f, 3e38f), 1});
    const std::vector<PlacementRecord> records = {placed("bar", 20, 10, kQuarter),
                                                  placed("bar", -3e38f, 3e38f, kIdentity),
                                                  placed("huge", 0, 0, kQuarter)};
    models.modelOfRecord = {0, 0, 1};
    Track parts;
    parts.records = records.data();
    parts.recordCount = records.size();
    parts.models = &models;
    const TrackMapView view = trackMapView(parts);
    EXPECT_TRUE(std::isfinite(view.scale) && view.scale > 0);
    for (const double x : {20.0, -3e38})
        EXPECT_TRUE(view.toX(x) >= 0 && view.toX(x) <= view.width) << x;
    const std::string svg = trackMapSvg(parts);
    // Outside the titles, no number reaches beyond the picture and its slack.
    const std::regex number(R"re(\s(points|x[12]?|y[12]?|cx|cy|width|height)="([^"]*)")re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), number);
         it != std::sregex_iterator(); ++it) {
        std::istringstream values((*it)[2].str());
        for (std::string value; std::getline(values, value, ' ');) {
            for (std::size_t at = 0; at < value.size();) {
                const std::size_t comma = value.find(',', at);
                const std::string token = value.substr(at, comma - at);
                char* end = nullptr;
                const double v = std::strtod(token.c_str(), &end);
                EXPECT_TRUE(!token.empty() && *end == '\0') << (*it)[0];
                EXPECT_LE(std::fabs(v), view.width + view.height + 100) << (*it)[0];
                at = comma == std::string::npos ? value.size() : comma + 1;
            }
        }
    }
    // The huge model's outline is there, cut to the picture.
    EXPECT_NE(svg.find("id=\"placement-3\""), std::string::npos);
}

}  // namespace
