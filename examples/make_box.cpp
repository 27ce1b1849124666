// make_box: writes the suite's sample model, a small box with textured, solid
// and transparent faces, and the pictures of its two texture sheets, so that
// the quick start needs no file from the game. The bottom takes only the
// top-left quarter of sheet A (a:0,0:128x128), so that an area smaller than
// a sheet has a polygon to move.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zo/instance_mesh.h"
#include "zo/safe_file.h"

using namespace zo;

namespace {

using P3 = std::array<float, 3>;

struct Face {
    P3 normal;
    // Seen from outside, upright: top-left, top-right, bottom-right,
    // bottom-left, the corners that take the picture's corners in turn.
    std::array<P3, 4> corners;
    std::int16_t texture;
    std::uint16_t flags;
    std::uint32_t color;
    // The part of the sheet the face takes, from its top-left corner.
    float sheetPart = 1.0f;
};

// A 2 x 2 x 2 box around the origin, in the game's axes: y points down, so
// the top is at y = -1; the front faces -z, which the glTF export turns
// towards the viewer. Each side is read standing in front of it; the top
// seen from above with the back away from the viewer, the bottom seen from
// below with the front away.
const Face kFaces[] = {
    {{0, -1, 0},  // top
     {{{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}},
     0,
     MeshPolygon::kQuad,
     0xFFFFFFFF},
    {{0, 1, 0},  // bottom: the top-left quarter of sheet A
     {{{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}},
     0,
     MeshPolygon::kQuad,
     0xFFFFFFFF,
     0.5f},
    {{0, 0, -1},  // front
     {{{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}},
     1,
     MeshPolygon::kQuad,
     0xFFFFFFFF},
    {{0, 0, 1},  // back
     {{{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}},
     1,
     MeshPolygon::kQuad | MeshPolygon::kEnvMappingOff,
     0xFFFFFFFF},
    {{-1, 0, 0},  // left
     {{{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}}},
     MeshPolygon::kTextureSolid,
     MeshPolygon::kQuad,
     0xFF808080},
};

// The right face is two transparent, double-sided triangles.
const P3 kRightCorners[4] = {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}};
const TexCoord kQuadUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

void setVertex(MeshVertex& vertex, const P3& position, const P3& normal) {
    vertex.position = {position[0], position[1], position[2]};
    vertex.normal = {normal[0], normal[1], normal[2]};
}

// ---- The sheet pictures ----

constexpr int kPictureSize = 64;

struct Rgb {
    std::uint8_t r, g, b;
};

// A picture that shows which way is up: a red square in its top-left
// corner, an arrow pointing up, and the sheet's letter below it.
struct Picture {
    std::vector<Rgb> pixels = std::vector<Rgb>(kPictureSize * kPictureSize);

    void fill(int left, int top, int width, int height, Rgb colour) {
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                pixels[static_cast<std::size_t>(y * kPictureSize + x)] = colour;
    }
};

// The letters A and B, 5 x 7, a row a string from the top.
const char* const kLetters[2][7] = {
    {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},
    {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."},
};

Picture sheetPicture(int sheet, Rgb background) {
    const Rgb ink{32, 32, 32};
    Picture picture;
    picture.fill(0, 0, kPictureSize, kPictureSize, background);
    picture.fill(0, 0, 16, 16, Rgb{208, 16, 16});
    // The arrow: a head widening downwards from its tip, on a shaft.
    for (int row = 0; row < 10; ++row) picture.fill(31 - row, 8 + row, 2 + 2 * row, 1, ink);
    picture.fill(29, 18, 6, 14, ink);
    // The letter, each of its dots 3 x 3 pixels.
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 5; ++column)
            if (kLetters[sheet][row][column] == '#')
                picture.fill(25 + 3 * column, 37 + 3 * row, 3, 3, ink);
    return picture;
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// An uncompressed 24-bit BMP: rows from the bottom up, blue green red.
bool saveBmp(const std::string& path, const Picture& picture) {
    constexpr std::uint32_t kHeaders = 14 + 40;
    constexpr std::uint32_t kPixelBytes = kPictureSize * kPictureSize * 3;
    static_assert(kPictureSize * 3 % 4 == 0, "rows need no padding");
    std::vector<std::uint8_t> bytes;
    bytes.push_back('B');
    bytes.push_back('M');
    put32(bytes, kHeaders + kPixelBytes);
    put32(bytes, 0);
    put32(bytes, kHeaders);
    put32(bytes, 40);
    put32(bytes, kPictureSize);
    put32(bytes, kPictureSize);
    put16(bytes, 1);
    put16(bytes, 24);
    put32(bytes, 0);
    put32(bytes, kPixelBytes);
    put32(bytes, 2835);
    put32(bytes, 2835);
    put32(bytes, 0);
    put32(bytes, 0);
    for (int y = kPictureSize - 1; y >= 0; --y) {
        for (int x = 0; x < kPictureSize; ++x) {
            const Rgb& pixel = picture.pixels[static_cast<std::size_t>(y * kPictureSize + x)];
            bytes.insert(bytes.end(), {pixel.b, pixel.g, pixel.r});
        }
    }
    SafeFile file;
    if (!file.open(path)) return false;
    file.write(bytes.data(), bytes.size());
    return file.commit();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("Usage: make_box <output.prm>\n");
        return 1;
    }

    InstanceMesh mesh;
    mesh.polygonCount = 7;
    mesh.vertexCount = 24;
    mesh.allocate();

    int polygon = 0;
    int vertex = 0;
    for (const Face& face : kFaces) {
        MeshPolygon& p = mesh.polygons[polygon++];
        p = MeshPolygon{};
        p.flags = face.flags;
        p.texture = face.texture;
        for (int k = 0; k < 4; ++k) {
            p.vertexIndex[k] = static_cast<std::uint16_t>(vertex);
            p.color[k] = face.color;
            p.uv[k] = {kQuadUv[k].u * face.sheetPart, kQuadUv[k].v * face.sheetPart};
            setVertex(mesh.vertices[vertex++], face.corners[static_cast<std::size_t>(k)],
                      face.normal);
        }
    }
    const P3 rightNormal = {1, 0, 0};
    const int rightFirst = vertex;
    for (const auto& corner : kRightCorners)
        setVertex(mesh.vertices[vertex++], corner, rightNormal);
    const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& triangle : triangles) {
        MeshPolygon& p = mesh.polygons[polygon++];
        p = MeshPolygon{};
        p.flags = MeshPolygon::kTransparent | MeshPolygon::kDoubleSided;
        p.texture = MeshPolygon::kTextureSolid;
        for (int k = 0; k < 3; ++k) {
            p.vertexIndex[k] = static_cast<std::uint16_t>(rightFirst + triangle[k]);
            p.color[k] = 0x8040A0FF;
        }
    }
    for (int i = 0; i < mesh.polygonCount; ++i) {
        mesh.extraValue[i] = 0;
        mesh.surfaceType[i] = 0;
    }

    const std::string out = argv[1];
    if (!mesh.save(out, MeshForm::Prm)) return 1;
    std::printf("Sample model '%s' written.\n", argv[1]);

    // Its sheets' pictures beside it, named as zoexport's pattern
    // <stem>%c.bmp finds them: box.prm, boxa.bmp and boxb.bmp.
    const std::string stem = out.size() > 4 ? out.substr(0, out.size() - 4) : out;
    const Rgb backgrounds[2] = {{168, 200, 240}, {240, 200, 144}};
    for (int sheet = 0; sheet < 2; ++sheet) {
        const std::string name = stem + static_cast<char>('a' + sheet) + ".bmp";
        if (!saveBmp(name, sheetPicture(sheet, backgrounds[sheet]))) return 1;
        std::printf("Sheet picture '%s' written.\n", name.c_str());
    }
    return 0;
}
