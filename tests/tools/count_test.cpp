// Program-level tests of zocount.
#include <gtest/gtest.h>

#include "mesh_bytes.h"
#include "scratch.h"
#include "tool_runner.h"

using namespace testsupport;

namespace {

PolygonSpec polygon(std::int16_t texture, std::uint16_t flags, std::int32_t surface) {
    PolygonSpec p;
    p.texture = texture;
    p.flags = flags;
    p.surfaceType = surface;
    return p;
}

// Six polygons on sheet A, two on C, one solid, one invisible; flag 0x4 on two
// textured ones and on the invisible one, 0x2 on one; surfaces 0, 5 and -2.
std::vector<PolygonSpec> exampleMesh() {
    std::vector<PolygonSpec> m;
    m.push_back(polygon(0, 0x4, 0));
    m.push_back(polygon(0, 0x4 | 0x1, 0));
    m.push_back(polygon(0, 0x2, 0));
    m.push_back(polygon(0, 0, 0));
    m.push_back(polygon(0, 0, 5));
    m.push_back(polygon(0, 0, 0));
    m.push_back(polygon(2, 0, 0));
    m.push_back(polygon(2, 0, 5));
    m.push_back(polygon(-1, 0, 0));
    m.push_back(polygon(-2, 0x4, -2));
    return m;
}

std::string report(const std::vector<std::string>& values) {
    static const char* const labels[] = {
        "Number of polygons:         ", "Number of vertices:         ",
        "Texture references:         ", "Solid colored polygons:     ",
        "Transparent polygons:       ", "Env-mapping disabled polys: ",
        "Double-sided polygons:      ", "Invisible polygons:         ",
        "Surface types:              ", "Non-solid polygons:         "};
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) out += labels[i] + values[i] + "\n";
    return out;
}

RunResult countFile(const std::string& name, const std::string& bytes) {
    ScratchDir dir;
    writeBytes(dir.path() / name, bytes);
    RunResult r = runTool("zocount", {name}, dir.path());
    EXPECT_EQ(readBytes(dir.path() / name), bytes) << "zocount must not change the file";
    return r;
}

TEST(Count, ExampleIntermediateReport) {
    const RunResult r = countFile("m.i-p", ipBytes(exampleMesh(), 24));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "Number of polygons:         10\n"
              "Number of vertices:         24\n"
              "Texture references:         6xA, 2xC\n"
              "Solid colored polygons:     1\n"
              "Transparent polygons:       2\n"
              "Env-mapping disabled polys: 0\n"
              "Double-sided polygons:      1\n"
              "Invisible polygons:         1\n"
              "Surface types:              #0, #5\n"
              "Non-solid polygons:         1\n");
}

TEST(Count, PrmPrintsNotApplicableForSurfaceLines) {
    for (const char* name : {"m.prm", "MODEL.PRM"}) {
        const RunResult r = countFile(name, prmBytes(exampleMesh(), 24));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, report({"10", "24", "6xA, 2xC", "1", "2", "0", "1", "N/A", "N/A", "N/A"}))
            << name;
    }
}

TEST(Count, EmptyMeshPrintsEmptyLists) {
    const RunResult r = countFile("e.i-p", ipBytes({}, 0));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, report({"0", "0", "", "0", "0", "0", "0", "0", "", "0"}));
}

TEST(Count, ClassesAndOddValues) {
    std::vector<PolygonSpec> m;
    m.push_back(polygon(-2, 0x4 | 0x400 | 0x2, 3));  // invisible: no flag counts, surface counted
    m.push_back(polygon(26, 0x400, 40));             // no sheet, flags counted, no surface
    m.push_back(polygon(-3, 0x2, -1));               // no class, flags counted
    m.push_back(polygon(25, 0, -3));                 // sheet Z
    m.push_back(polygon(25, 0, 39));
    m.push_back(polygon(1, 0, -2));
    const RunResult r = countFile("odd.i-p", ipBytes(m, 0));
    EXPECT_EQ(r.out, report({"6", "0", "1xB, 2xZ", "0", "0", "1", "1", "1", "#3, #39", "1"}));
}

TEST(Count, CountsPrintUnsigned) {
    std::string bytes;
    putU16(bytes, 0);
    putU16(bytes, 40000);
    bytes += std::string(40000 * 24, 'v');
    const RunResult r = countFile("big.prm", bytes);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, report({"0", "40000", "", "0", "0", "0", "0", "N/A", "N/A", "N/A"}));
}

TEST(Count, Failures) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    };
    const std::string usage = "Usage: zocount <filename>\n\nPrints some infos about instances.\n";
    const Case cases[] = {
        {{}, usage, ""},
        {{"a.prm", "b.prm"}, usage, ""},
        {{"model.txt"}, "Error: File 'model.txt' is no instance. (Neither *.prm nor *.i-p)\n", ""},
        {{"missing.prm"}, "", "Cant read file: No such file or directory\n"},
        {{"short.i-p"}, "File 'short.i-p' is truncated or corrupt.\n", ""},
    };
    ScratchDir dir;
    writeBytes(dir.path() / "model.txt", prmBytes(exampleMesh(), 1));
    writeBytes(dir.path() / "short.i-p", ipBytes(exampleMesh(), 1).substr(0, 100));
    for (const auto& c : cases) {
        const RunResult r = runTool("zocount", c.args, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace
