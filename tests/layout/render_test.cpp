// zolayout's pictures as a renderer shows them: each is rendered with
// rsvg-convert to PNG, and pixels are checked where a polygon's outline lies,
// where nothing lies, and where a moved polygon has gone.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "mesh_bytes.h"
#include "scratch.h"
#include "tool_runner.h"
#include "zo/texture_layout.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

using namespace zo;

using namespace testsupport;

namespace {

struct Rgb {
    int r, g, b;
};

// A rendered picture, RGB.
class Rendered {
public:
    explicit Rendered(const std::string& png) {
        int channels = 0;
        stbi_uc* pixels =
            stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                  static_cast<int>(png.size()), &width_, &height_, &channels, 3);
        if (pixels != nullptr) {
            pixels_.assign(pixels, pixels + static_cast<std::size_t>(width_ * height_ * 3));
            stbi_image_free(pixels);
        }
    }
    bool valid() const { return !pixels_.empty(); }
    Rgb at(double x, double y) const {
        const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                        static_cast<std::size_t>(x)) *
                       3;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }

private:
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

::testing::AssertionResult near(const Rgb& seen, const Rgb& expected) {
    const auto close = [](int a, int b) { return a - b <= 6 && b - a <= 6; };
    if (close(seen.r, expected.r) && close(seen.g, expected.g) && close(seen.b, expected.b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << seen.r << ", " << seen.g << ", " << seen.b << ") instead of (" << expected.r
           << ", " << expected.g << ", " << expected.b << ")";
}

const Rgb kWhite{255, 255, 255};
const Rgb kOutline{0x1f, 0x5f, 0xa8};
const Rgb kFirstTarget{0x1a, 0x9e, 0x3a};

PolygonSpec triangle(std::int16_t sheet, float x0, float y0, float x1, float y1, float x2,
                     float y2) {
    PolygonSpec p;
    p.texture = sheet;
    const float px = 1.0f / 256;
    const float uv[8] = {x0 * px, y0 * px, x1 * px, y1 * px, x2 * px, y2 * px, 0, 0};
    for (int i = 0; i < 8; ++i) p.uv[i] = uv[i];
    return p;
}

PolygonSpec quad(std::int16_t sheet, float left, float top, float right, float bottom) {
    PolygonSpec p = triangle(sheet, left, top, right, top, right, bottom);
    p.flags = 0x0001;
    p.uv[6] = left / 256;
    p.uv[7] = bottom / 256;
    return p;
}

// Runs zolayout on `polygons` with `args` after the two names, and renders
// the picture at its own size.
Rendered layoutOf(const std::vector<PolygonSpec>& polygons, std::vector<std::string> args,
                  const std::vector<std::pair<std::string, std::string>>& files = {}) {
    ScratchDir dir;
    writeBytes(dir.path() / "m.prm", prmBytes(polygons, 3));
    for (const auto& [name, bytes] : files) writeBytes(dir.path() / name, bytes);
    args.insert(args.begin(), {"m.prm", "m.svg"});
    const RunResult layout = runTool("zolayout", args, dir.path());
    EXPECT_EQ(layout.status, 0) << layout.out << layout.err;
    RunOptions plain;
    plain.cwd = dir.path();
    plain.memcheck = false;
    const RunResult render = runTool(ZO_RSVG_CONVERT, {"-o", "m.png", "m.svg"}, plain);
    EXPECT_EQ(render.status, 0) << render.err;
    return Rendered(readBytes(dir.path() / "m.png"));
}

class LayoutRender : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(ZO_RSVG_CONVERT).empty())
            GTEST_SKIP() << "rsvg-convert is missing (Debian package librsvg2-bin)";
    }
};

// Sheet pixel (x, y) of panel `panel` in the picture, at the centre of the
// screen pixel that holds it.
PicturePoint on(std::size_t panel, double x, double y) {
    const PicturePoint corner = layoutSheetCorner(panel);
    return {corner.x + x * kLayoutScale, corner.y + y * kLayoutScale};
}

TEST_F(LayoutRender, OutlinesLieOnThePolygonsEdgesAndNothingElsewhere) {
    const Rendered picture = layoutOf({triangle(0, 40, 40, 168, 40, 40, 168)}, {});
    ASSERT_TRUE(picture.valid());
    // The top edge, y = 40 sheet pixels: the two screen rows its 2-pixel stroke covers.
    const PicturePoint edge = on(0, 100, 40);
    EXPECT_TRUE(near(picture.at(edge.x, edge.y - 1), kOutline));
    EXPECT_TRUE(near(picture.at(edge.x, edge.y), kOutline));
    // The left edge, x = 40.
    const PicturePoint left = on(0, 40, 100);
    EXPECT_TRUE(near(picture.at(left.x - 1, left.y), kOutline));
    // Inside: the faint fill over white, lighter than the outline, bluish.
    const PicturePoint inside = on(0, 70, 70);
    const Rgb fill = picture.at(inside.x, inside.y);
    EXPECT_GT(fill.r, 200);
    EXPECT_GT(fill.b, fill.r);
    // Beyond the hypotenuse, off the grid lines: nothing.
    const PicturePoint empty = on(0, 150, 150);
    EXPECT_TRUE(near(picture.at(empty.x, empty.y), kWhite));
}

TEST_F(LayoutRender, MovedPolygonStandsAtItsTargetInTheTargetColour) {
    const Rendered picture =
        layoutOf({triangle(0, 40, 40, 100, 40, 40, 100)}, {"a:0,0:128x128=b:128,128:128x128"});
    ASSERT_TRUE(picture.valid());
    // Panel 1 is sheet B: the triangle's top edge now at y = 168, from x = 168 to 228.
    const PicturePoint edge = on(1, 190, 168);
    EXPECT_TRUE(near(picture.at(edge.x, edge.y - 1), kFirstTarget));
    EXPECT_TRUE(near(picture.at(edge.x, edge.y), kFirstTarget));
    // Its old place on A holds only the grey ghost: inside it, no fill.
    const PicturePoint old = on(0, 55, 55);
    EXPECT_TRUE(near(picture.at(old.x, old.y), kWhite));
    // And B's old area of the same place is empty too.
    const PicturePoint nothing = on(1, 55, 55);
    EXPECT_TRUE(near(picture.at(nothing.x, nothing.y), kWhite));
}

TEST_F(LayoutRender, TargetLabelStandsOnAWhiteHaloOverTheMovedFill) {
    // The whole of sheet A moved to B: B's area is filled in the target's
    // colour, where its label "to spec 1" lies.
    const Rendered picture = layoutOf({quad(0, 0, 0, 256, 256)}, {"a:*:*=b:*:*"});
    ASSERT_TRUE(picture.valid());
    const PicturePoint corner = on(1, 0, 0);
    int white = 0, ink = 0;
    // The label's box: from 4 units right of the area's corner, its text of
    // 12 units with the baseline 28 units down.
    for (double y = corner.y + 17; y < corner.y + 32; ++y) {
        for (double x = corner.x + 4; x < corner.x + 64; ++x) {
            const Rgb seen = picture.at(x, y);
            if (near(seen, kWhite)) ++white;
            if (seen.g > seen.r + 60 && seen.g < 200) ++ink;
        }
    }
    EXPECT_GT(ink, 20) << "the label is drawn";
    EXPECT_GT(white, 100) << "the label's letters have white round them";
    // Away from the label the fill is not white.
    const PicturePoint inside = on(1, 128, 128);
    EXPECT_FALSE(near(picture.at(inside.x, inside.y), kWhite));
}

TEST_F(LayoutRender, SheetImageLiesUnderTheOutlines) {
    std::vector<std::uint8_t> red(8 * 8 * 3);
    for (std::size_t i = 0; i < red.size(); i += 3) red[i] = 220, red[i + 1] = 30, red[i + 2] = 30;
    std::string png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                       static_cast<std::size_t>(size));
        },
        &png, 8, 8, 3, red.data(), 24);
    const Rendered picture = layoutOf({triangle(0, 40, 40, 168, 40, 40, 168)},
                                      {"--sheet-images", "sheet-%c.png"}, {{"sheet-a.png", png}});
    ASSERT_TRUE(picture.valid());
    const PicturePoint empty = on(0, 150, 150);
    EXPECT_TRUE(near(picture.at(empty.x, empty.y), {220, 30, 30}));
    const PicturePoint edge = on(0, 100, 40);
    EXPECT_TRUE(near(picture.at(edge.x, edge.y), kOutline));
}

// Corners far beyond the sheet, up to the limits of a float, show inside the
// panel's margin exactly as corners just past the margin (and short of the
// cut) do; polygons wholly beyond it, and corners that are no finite number,
// show nothing.
TEST_F(LayoutRender, FarCornersShowInsideTheMarginAsNearOnesDo) {
    const float far = 2.89e38f;  // sheet pixels: u, v near the largest float
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Rendered farPicture = layoutOf(
        {
            quad(0, 40, 40, far, far),
            triangle(0, 200, 200, -far, 200, -far, -far),
            triangle(0, far, far, far, -far, far / 2, 0),
            triangle(0, 40, 40, inf, 40, 40, 100),
            triangle(0, 40, 40, -inf, 40, 40, 100),
            triangle(0, 40, 40, nan, 40, 40, 100),
        },
        {});
    // The margin reaches 16 sheet pixels past the sheet's edges. (The notes
    // under the panels differ, and are not compared.)
    const Rendered nearPicture =
        layoutOf({quad(0, 40, 40, 276, 276), triangle(0, 200, 200, -20, 200, -20, -20)}, {});
    ASSERT_TRUE(farPicture.valid());
    ASSERT_TRUE(nearPicture.valid());

    EXPECT_TRUE(near(farPicture.at(on(0, 100, 40).x, on(0, 100, 40).y), kOutline));
    const PicturePoint from = on(0, -16, -16), to = on(0, 272, 272);
    int differing = 0;
    for (double y = from.y; y < to.y; ++y) {
        for (double x = from.x; x < to.x; ++x) {
            if (!near(farPicture.at(x, y), nearPicture.at(x, y))) ++differing;
        }
    }
    EXPECT_EQ(differing, 0) << "pixels of the panel and its margin that differ";
}

}  // namespace
