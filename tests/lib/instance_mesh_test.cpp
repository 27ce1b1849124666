/*
 * Checks loading, saving and visiting of instance meshes in the .prm and .i-p forms, and the
 * choice of a form by file name. Most tests build the bytes of a file from polygon specs, write
 * them into a scratch folder, load them through the fixture and compare fields, messages or the
 * bytes saved again. The .i-p form differs from .prm by a 16-byte header and 8 bytes of extras for
 * each polygon, and many expected values rest on that. The visitor tests run callables over a
 * loaded mesh and look at what they counted or changed.
 */
#include "zo/instance_mesh.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mesh_bytes.h"
#include "scratch.h"
#include "zo/file_access.h"

using namespace zo;

using namespace testsupport;

namespace {

// A quad and a solid triangle with values that a careless read would lose: a high flag bit beside
// kQuad, the last texture coordinate (uv[7] is v of corner 3, as 3 * 2 + 1 = 7), 32-bit values
// with the top bit set and a negative surface type.
std::vector<PolygonSpec> sampleSpecs() {
    std::vector<PolygonSpec> p = quadAndSolidTriangle();
    p[0].flags |= 0x8000;
    p[0].uv[7] = 0.75f;
    p[1].color[3] = 0xDEADBEEF;
    p[1].extraValue = 0xCAFEBABE;
    p[1].surfaceType = -2;
    return p;
}

// A plain function has no state of its own, so the count lives here; a test sets it to 0 before it
// uses countVisit.
int visits;
void countVisit(MeshPolygon&, std::uint32_t&, std::int32_t&, MeshVertex*) { ++visits; }

// Writes through all four arguments, so a visitor handed copies would show. The vertices are the
// mesh's whole array and not the polygon's corners: vertices[0] is the same vertex on each visit.
void markVisit(MeshPolygon& polygon, std::uint32_t& extra, std::int32_t& surface,
               MeshVertex* vertices) {
    polygon.texture = static_cast<std::int16_t>(polygon.texture + 1);
    extra += 1;
    surface = 7;
    vertices[0].position.x = 0.5f;
}

// The register tells a kind by the text after the last '.', letter case
// ignored, as hasExtension does; a '.' in a folder's name counts.
TEST(FileKindOf, TellsTheKindByTheLastExtension) {
    const struct {
        const char* name;
        FileKind kind;
    } kCases[] = {
        {"car.prm", FileKind::Prm},
        {"CAR.I-P", FileKind::Intermediate},
        {"t.Fin", FileKind::Placements},
        {"t.pan", FileKind::PosNodes},
        {"t.FAN", FileKind::AiNodes},
        {"m.gltf", FileKind::GltfText},
        {"m.glb", FileKind::GltfBinary},
        {"m.bin", FileKind::GltfBuffer},
        {"cara.JPEG", FileKind::SheetImage},
        {"out.svg", FileKind::SvgPicture},
        {".prm", FileKind::Prm},
        {"car.prm.bak", FileKind::Unknown},
        {"car.", FileKind::Unknown},
        {"prm", FileKind::Unknown},
        {"dir.prm/car", FileKind::Unknown},
        {"car.pr", FileKind::Unknown},
        {"car.prmx", FileKind::Unknown},
        {"", FileKind::Unknown},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(fileKindOf(c.name), c.kind) << c.name;
        int rows = 0;
        // Walks the register directly as well: exactly one row may match a known name and none an
        // unknown one, so a second row with the same extension fails here even if fileKindOf still
        // answers correctly.
        for (const FileKindRow& row : kFileKinds) {
            if (!hasExtension(c.name, row.extension)) continue;
            ++rows;
            EXPECT_EQ(row.kind, c.kind) << c.name;
        }
        EXPECT_EQ(rows, c.kind == FileKind::Unknown ? 0 : 1) << c.name;
    }
    // A kind can be reached by several extensions, as cara.JPEG above shows, but extensionOf names
    // just one of them.
    EXPECT_STREQ(extensionOf(FileKind::SheetImage), "bmp");
    EXPECT_STREQ(extensionOf(FileKind::Unknown), "");
}

// A name of another known kind, such as car.fin, gives Unspecified just as a name without an
// extension does.
TEST(MeshFormOf, ChoosesByExtension) {
    EXPECT_EQ(meshFormOf("car.prm"), MeshForm::Prm);
    EXPECT_EQ(meshFormOf("CAR.PRM"), MeshForm::Prm);
    EXPECT_EQ(meshFormOf("car.I-P"), MeshForm::Intermediate);
    EXPECT_EQ(meshFormOf("car.fin"), MeshForm::Unspecified);
    EXPECT_EQ(meshFormOf("car"), MeshForm::Unspecified);
    // The numbers themselves are pinned, so reordering the enumerators fails here.
    EXPECT_EQ(static_cast<int>(MeshForm::Prm), 0);
    EXPECT_EQ(static_cast<int>(MeshForm::Intermediate), 1);
    EXPECT_EQ(static_cast<int>(MeshForm::Unspecified), 2);
}

// GoogleTest makes a new fixture object for each test, so files of one test are not seen by
// another.
class MeshTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_.file(name);
        writeBytes(path, bytes);
        return path;
    }
    // Loads with stdout captured; returns what was printed.
    std::string load(InstanceMesh& mesh, const std::string& path, MeshForm form, bool expected) {
        testing::internal::CaptureStdout();
        // A wrong result is recorded without stopping, so the capture begun above is still ended
        // and the next one can start.
        EXPECT_EQ(mesh.load(path, form), expected) << path;
        return testing::internal::GetCapturedStdout();
    }
    ScratchDir dir_;
};

// Zero counts alone do not make a mesh valid: compare the empty file in the next test, which has
// the same counts and is valid.
TEST_F(MeshTest, ConstructedEmpty) {
    InstanceMesh mesh;
    EXPECT_FALSE(mesh.isValid());
    EXPECT_EQ(mesh.polygonCount, 0);
    EXPECT_EQ(mesh.vertexCount, 0);
}

TEST_F(MeshTest, EmptyPrmLoadsWithAllArraysPresent) {
    InstanceMesh mesh;
    // Four zero bytes are a complete file: two 16-bit counts, both 0, and no records after them.
    EXPECT_EQ(load(mesh, write("e.prm", std::string(4, '\0')), MeshForm::Prm, true), "");
    EXPECT_TRUE(mesh.isValid());
    visits = 0;
    mesh.forEachPolygon(countVisit);
    EXPECT_EQ(visits, 0);
}

// The .prm form has no room for the extras, so the 0xCAFEBABE and -2 of the sample specs must come
// out as 0.
TEST_F(MeshTest, PrmLoadFillsFieldsAndZeroExtras) {
    InstanceMesh mesh;
    load(mesh, write("m.prm", prmBytes(sampleSpecs(), 3)), MeshForm::Prm, true);
    ASSERT_EQ(mesh.polygonCount, 2);
    ASSERT_EQ(mesh.vertexCount, 3);
    EXPECT_EQ(mesh.polygons[0].flags, MeshPolygon::kQuad | 0x8000);
    EXPECT_EQ(mesh.polygons[0].texture, 3);
    EXPECT_EQ(mesh.polygons[0].cornerCount(), 4);
    EXPECT_EQ(mesh.polygons[0].uv[3].v, 0.75f);
    EXPECT_EQ(mesh.polygons[1].texture, MeshPolygon::kTextureSolid);
    EXPECT_EQ(mesh.polygons[1].color[3], 0xDEADBEEFu);
    EXPECT_EQ(mesh.polygons[1].cornerCount(), 3);
    EXPECT_EQ(mesh.extraValue[1], 0u);
    EXPECT_EQ(mesh.surfaceType[1], 0);
    // Compares the 24 bytes of the last vertex in memory with those in the file, which covers
    // position and normal at once.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&mesh.vertices[2]), 24), vertexBytes(2));
}

TEST_F(MeshTest, IntermediateLoadReadsExtras) {
    InstanceMesh mesh;
    load(mesh, write("m.i-p", ipBytes(sampleSpecs(), 3)), MeshForm::Intermediate, true);
    EXPECT_EQ(mesh.extraValue[1], 0xCAFEBABEu);
    EXPECT_EQ(mesh.surfaceType[1], -2);
    EXPECT_EQ(mesh.polygons[1].color[3], 0xDEADBEEFu);
}

// 40000 is above 32767; read as a signed 16-bit number it would be -25536.
TEST_F(MeshTest, CountsAreUnsigned) {
    std::string bytes;
    putU16(bytes, 0);
    putU16(bytes, 40000);
    bytes += std::string(40000 * 24, 'x');
    InstanceMesh mesh;
    load(mesh, write("big.prm", bytes), MeshForm::Prm, true);
    EXPECT_EQ(mesh.vertexCount, 40000);
}

TEST_F(MeshTest, EveryTruncatedLengthFailsAndReleases) {
    // Cuts both forms at all lengths from 0 to one byte short of the full file, so the cut falls
    // inside counts, polygons and vertices alike. A new mesh for each length keeps an earlier
    // result from hiding a failure.
    for (const auto& [name, form, full] :
         {std::tuple{"t.prm", MeshForm::Prm, prmBytes(sampleSpecs(), 3)},
          std::tuple{"t.i-p", MeshForm::Intermediate, ipBytes(sampleSpecs(), 3)}}) {
        for (std::size_t length = 0; length < full.size(); ++length) {
            const std::string path = write(name, full.substr(0, length));
            InstanceMesh mesh;
            EXPECT_EQ(load(mesh, path, form, false),
                      "File '" + path + "' is truncated or corrupt.\n")
                << "length " << length;
            EXPECT_FALSE(mesh.isValid());
        }
    }
}

TEST_F(MeshTest, CountsBeyondTheFileFailWithoutCrashing) {
    std::string bytes;
    // The largest count of both kinds, followed by only 100 bytes of data.
    putU16(bytes, 65535);
    putU16(bytes, 65535);
    const std::string path = write("over.prm", bytes + std::string(100, '\0'));
    InstanceMesh mesh;
    EXPECT_EQ(load(mesh, path, MeshForm::Prm, false),
              "File '" + path + "' is truncated or corrupt.\n");
    EXPECT_FALSE(mesh.isValid());
    EXPECT_EQ(mesh.polygonCount, 65535);  // the counts keep what was read
}

TEST_F(MeshTest, ImproperHeaderWarnsThenLoads) {
    // 16 header bytes and two 16-bit counts make 20. Byte 5 lies in the header, so the counts stay
    // 0 and the mesh is empty but valid.
    std::string bytes(20, '\0');
    bytes[5] = 1;
    const std::string path = write("w.i-p", bytes);
    InstanceMesh mesh;
    EXPECT_EQ(
        load(mesh, path, MeshForm::Intermediate, true),
        "Warning: Intermediate file '" + path + "' has improper header. May be a corrupt file.\n");
    EXPECT_TRUE(mesh.isValid());
}

TEST_F(MeshTest, UnspecifiedFormChoosesByExtension) {
    const std::string prm = prmBytes(sampleSpecs(), 3);
    InstanceMesh mesh;
    load(mesh, write("CAR.PRM", prm), MeshForm::Unspecified, true);
    EXPECT_EQ(mesh.polygonCount, 2);
    EXPECT_EQ(mesh.loadedForm, MeshForm::Prm);
    load(mesh, write("car.I-p", ipBytes(sampleSpecs(), 3)), MeshForm::Unspecified, true);
    EXPECT_EQ(mesh.loadedForm, MeshForm::Intermediate);

    // The bytes are those of a good .prm, so the refusal can only come from the name; the load
    // further down succeeds with the same file once the form is given.
    const std::string txt = write("car.txt", prm);
    EXPECT_EQ(load(mesh, txt, MeshForm::Unspecified, false),
              "Error: File '" + txt + "' is no instance. (Neither *.prm nor *.i-p)\n");
    EXPECT_EQ(mesh.loadedForm, MeshForm::Unspecified) << "a failed load forgets the last form";
    // The form the caller gives is the one remembered, whatever the name.
    load(mesh, txt, MeshForm::Prm, true);
    EXPECT_EQ(mesh.loadedForm, MeshForm::Prm);
}

TEST_F(MeshTest, MissingFileReportsCantRead) {
    InstanceMesh mesh;
    // This message goes to standard error, which the load helper does not capture; the empty
    // string it returns shows that nothing went to standard output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(mesh, dir_.file("none.prm"), MeshForm::Prm, false), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cant read file: No such file or directory\n");
}

TEST_F(MeshTest, PrmToIntermediateAndBack) {
    const std::string prm = prmBytes(sampleSpecs(), 3);
    InstanceMesh mesh;
    // The extra bytes behind the last vertex are ignored by the load and must not turn up in
    // either file saved below.
    load(mesh, write("a.prm", prm + "trailing"), MeshForm::Prm, true);
    ASSERT_TRUE(mesh.save(dir_.file("a.i-p"), MeshForm::Intermediate));
    auto specs = sampleSpecs();
    // A mesh from a .prm has zero extras, so the expected .i-p is built from specs with theirs
    // cleared.
    for (auto& s : specs) s.extraValue = 0, s.surfaceType = 0;
    const std::string ip = readBytes(dir_.file("a.i-p"));
    EXPECT_EQ(ip, ipBytes(specs, 3));
    // The 16-byte header plus 8 bytes for each of the two polygons, a 32-bit extra value and a
    // 32-bit surface type: 32 bytes more.
    EXPECT_EQ(ip.size(), prm.size() + 16 + 8 * 2);

    InstanceMesh again;
    load(again, dir_.file("a.i-p"), MeshForm::Intermediate, true);
    ASSERT_TRUE(again.save(dir_.file("b.prm"), MeshForm::Prm));
    EXPECT_EQ(readBytes(dir_.file("b.prm")), prm);
}

TEST_F(MeshTest, IntermediateRoundTripKeepsExtrasDropsHeaderAndTrailer) {
    const std::string ip = ipBytes(sampleSpecs(), 3);
    std::string odd = ip + "tail";
    // Byte 3 is in the header. The load accepts it, and the save writes a regular header instead
    // of the one read, so the result equals the bytes before both changes.
    odd[3] = 9;
    InstanceMesh mesh;
    load(mesh, write("odd.i-p", odd), MeshForm::Intermediate, true);
    ASSERT_TRUE(mesh.save(dir_.file("out.i-p"), MeshForm::Intermediate));
    EXPECT_EQ(readBytes(dir_.file("out.i-p")), ip);
}

TEST_F(MeshTest, LargeIntermediateRoundTrip) {
    // More polygons than one staging chunk holds, each one different.
    std::vector<PolygonSpec> specs(3000);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        specs[i].texture = static_cast<std::int16_t>(i % 26);
        // The products differ from polygon to polygon and stay far below 2^32, the largest being
        // 2999 * 7919 = 23749081, so a polygon swapped or repeated at a chunk's edge changes the
        // saved bytes.
        specs[i].extraValue = static_cast<std::uint32_t>(i * 7919);
        // Runs from -2 to 42, so negative values take part as well.
        specs[i].surfaceType = static_cast<std::int32_t>(i % 45) - 2;
        specs[i].uv[0] = static_cast<float>(i) / 3000.0f;
    }
    const std::string ip = ipBytes(specs, 500);
    InstanceMesh mesh;
    load(mesh, write("big.i-p", ip), MeshForm::Intermediate, true);
    ASSERT_TRUE(mesh.save(dir_.file("copy.i-p"), MeshForm::Intermediate));
    EXPECT_EQ(readBytes(dir_.file("copy.i-p")), ip);
}

TEST_F(MeshTest, UnspecifiedSaveWritesBothForms) {
    InstanceMesh mesh;
    load(mesh, write("src.prm", prmBytes(sampleSpecs(), 3)), MeshForm::Prm, true);
    // The extension given is replaced, not kept: track.x becomes track.prm and track.i-p.
    ASSERT_TRUE(mesh.save(dir_.file("track.x"), MeshForm::Unspecified));
    EXPECT_EQ(readBytes(dir_.file("track.prm")), prmBytes(sampleSpecs(), 3));
    // 32 is again the 16-byte header and 8 bytes for each of two polygons.
    EXPECT_EQ(readBytes(dir_.file("track.i-p")).size(), prmBytes(sampleSpecs(), 3).size() + 32);
}

TEST_F(MeshTest, VisitorChangesPolygonExtrasAndVertices) {
    InstanceMesh mesh;
    load(mesh, write("v.i-p", ipBytes(sampleSpecs(), 3)), MeshForm::Intermediate, true);
    mesh.forEachPolygon(markVisit);
    EXPECT_EQ(mesh.polygons[0].texture, 4);
    // kTextureSolid is one below sheet 0, so adding 1 gives 0.
    EXPECT_EQ(mesh.polygons[1].texture, 0);
    EXPECT_EQ(mesh.extraValue[1], 0xCAFEBABFu);
    EXPECT_EQ(mesh.surfaceType[0], 7);
    EXPECT_EQ(mesh.vertices[0].position.x, 0.5f);
}

// A visit that carries its own state: a lambda that counts and changes, a
// function object kept by the caller, and a visitor held as a pointer.
TEST_F(MeshTest, VisitorMayBeAnyCallable) {
    InstanceMesh mesh;
    load(mesh, write("c.i-p", ipBytes(sampleSpecs(), 3)), MeshForm::Intermediate, true);
    std::vector<int> sheets;
    const std::int32_t surface = 12;
    mesh.forEachPolygon([&](MeshPolygon& polygon, std::uint32_t&, std::int32_t& type, MeshVertex*) {
        sheets.push_back(polygon.texture);
        // The sheet is pushed first, so the size is already 1 on the first visit: the surfaces
        // become 12 + 1 = 13 and 12 + 2 = 14.
        type = surface + static_cast<std::int32_t>(sheets.size());
    });
    EXPECT_EQ(sheets, (std::vector<int>{3, MeshPolygon::kTextureSolid}));
    EXPECT_EQ(mesh.surfaceType[0], 13);
    EXPECT_EQ(mesh.surfaceType[1], 14);

    struct Tally {
        int corners = 0;
        void operator()(MeshPolygon& p, std::uint32_t&, std::int32_t&, MeshVertex*) {
            corners += p.cornerCount();
        }
    } tally;
    mesh.forEachPolygon(tally);
    // Four corners of the quad and three of the triangle. The caller's own object holds the sum,
    // so forEachPolygon must not work on a copy of the visitor.
    EXPECT_EQ(tally.corners, 7);

    visits = 0;
    // Two passes over two polygons give four visits, here through a variable of the function
    // pointer type.
    for (const PolygonVisitor visitor : {countVisit, countVisit}) mesh.forEachPolygon(visitor);
    EXPECT_EQ(visits, 4);
}

// The second file is smaller in both counts, so a count left over from the first load would show.
TEST_F(MeshTest, ReloadReplacesArrays) {
    InstanceMesh mesh;
    load(mesh, write("one.prm", prmBytes(sampleSpecs(), 3)), MeshForm::Prm, true);
    load(mesh, write("two.prm", prmBytes({PolygonSpec{}}, 1)), MeshForm::Prm, true);
    EXPECT_EQ(mesh.polygonCount, 1);
    EXPECT_EQ(mesh.vertexCount, 1);
    EXPECT_TRUE(mesh.isValid());
    mesh.release();
    EXPECT_FALSE(mesh.isValid());
    // release() drops the arrays but leaves the counts, so code must ask isValid() and not the
    // counts before it reads an array.
    EXPECT_EQ(mesh.polygonCount, 1);
}

}  // namespace
