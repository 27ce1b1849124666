// Program-level tests of zocount.
#include <gtest/gtest.h>

#include "mesh_bytes.h"
#include "program_case.h"

using namespace testsupport;

namespace {

// Checks the report zocount prints for meshes built polygon by polygon, and the way it refuses bad
// arguments or files. Small builders make the meshes, report() turns ten values into the expected
// text, and reportOn() and refused() wrap these into cases that also require the input files to
// stay unchanged. Two parameterised suites run the cases, one for successful reports with status 0
// and one for failures with status 1.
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

// Pairs values with labels by position, so their order is fixed and there may be at most ten. An
// empty value still prints its label with the padding blanks, as the empty mesh needs.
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

// A run on one file, which zocount must leave as it is.
ProgramCase reportOn(const char* name, const std::string& file, const std::string& bytes,
                     const std::string& out) {
    // The same file appears before and after the run, with status 0 and nothing on standard error.
    return {name, "zocount", {file}, {{file, bytes}}, 0, out, "", {{file, bytes}}};
}

// Values at and beyond the limits of what is counted. Textures 1, 25 and 25 give "1xB, 2xZ", while
// 26 and -3 name no sheet. Surfaces 3 and 39 are listed but 40, -1 and -3 are not, and -2 counts
// as the one non-solid polygon. Flag 0x400 is set twice yet counted once, because the first
// polygon is invisible.
std::string oddMesh() {
    std::vector<PolygonSpec> m;
    m.push_back(polygon(-2, 0x4 | 0x400 | 0x2, 3));  // invisible: no flag counts, surface counted
    m.push_back(polygon(26, 0x400, 40));             // no sheet, flags counted, no surface
    m.push_back(polygon(-3, 0x2, -1));               // no class, flags counted
    m.push_back(polygon(25, 0, -3));                 // sheet Z
    m.push_back(polygon(25, 0, 39));
    m.push_back(polygon(1, 0, -2));
    return ipBytes(m, 0);
}

// 40000 vertices: more than a signed 16-bit count holds.
std::string manyVertices() {
    std::string bytes;
    // No polygons, then 40000 vertices of 24 bytes, 960000 bytes in all, so the file is complete
    // and loads. Read as a signed 16-bit number the count would print as -25536.
    putU16(bytes, 0);
    putU16(bytes, 40000);
    return bytes + std::string(40000 * 24, 'v');
}

// The first seven values match the .i-p report of the same mesh; the last three are N/A for a
// .prm, whatever the case of its extension.
const std::string kPrmReport =
    report({"10", "24", "6xA, 2xC", "1", "2", "0", "1", "N/A", "N/A", "N/A"});

// The first row spells its text out instead of calling report(), so the labels there are checked
// against a second copy.
const ProgramCase kReports[] = {
    reportOn("ExampleIntermediateReport", "m.i-p", ipBytes(exampleMesh(), 24),
             "Number of polygons:         10\n"
             "Number of vertices:         24\n"
             "Texture references:         6xA, 2xC\n"
             "Solid colored polygons:     1\n"
             "Transparent polygons:       2\n"
             "Env-mapping disabled polys: 0\n"
             "Double-sided polygons:      1\n"
             "Invisible polygons:         1\n"
             "Surface types:              #0, #5\n"
             "Non-solid polygons:         1\n"),
    reportOn("PrmPrintsNotApplicableForSurfaceLines", "m.prm", prmBytes(exampleMesh(), 24),
             kPrmReport),
    reportOn("UpperCasePrmPrintsNotApplicableForSurfaceLines", "MODEL.PRM",
             prmBytes(exampleMesh(), 24), kPrmReport),
    reportOn("EmptyMeshPrintsEmptyLists", "e.i-p", ipBytes({}, 0),
             report({"0", "0", "", "0", "0", "0", "0", "0", "", "0"})),
    reportOn("ClassesAndOddValues", "odd.i-p", oddMesh(),
             report({"6", "0", "1xB, 2xZ", "0", "0", "1", "1", "1", "#3, #39", "1"})),
    reportOn("CountsPrintUnsigned", "big.prm", manyVertices(),
             report({"0", "40000", "", "0", "0", "0", "0", "N/A", "N/A", "N/A"})),
};

class CountReports : public ProgramTable {};

TEST_P(CountReports, Runs) { expectCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Count, CountReports, ::testing::ValuesIn(kReports), caseName);

const std::string kUsage = "Usage: zocount <filename>\n\nPrints some infos about instances.\n";
// model.txt holds a valid mesh, so only its name can cause the refusal. short.i-p has a proper
// name but stops after 100 bytes.
const Files kFiles = {{"model.txt", prmBytes(exampleMesh(), 1)},
                      {"short.i-p", ipBytes(exampleMesh(), 1).substr(0, 100)}};

// Every failure starts with both files present, even when it names neither, and must leave them as
// they were.
ProgramCase refused(const char* name, std::vector<std::string> args, const std::string& out,
                    const std::string& err) {
    return {name, "zocount", std::move(args), kFiles, 1, out, err, kFiles};
}

// TwoArguments names files that do not exist and still expects only the usage text, so the
// argument count has to be checked before anything is opened.
const ProgramCase kFailures[] = {
    refused("NoArguments", {}, kUsage, ""),
    refused("TwoArguments", {"a.prm", "b.prm"}, kUsage, ""),
    refused("NoMeshExtension", {"model.txt"},
            "Error: File 'model.txt' is no instance. (Neither *.prm nor *.i-p)\n", ""),
    refused("MissingFile", {"missing.prm"}, "", "Cant read file: No such file or directory\n"),
    refused("TruncatedFile", {"short.i-p"}, "File 'short.i-p' is truncated or corrupt.\n", ""),
};

// A class of its own keeps these rows apart from the reports; both suites can then share the
// prefix Count.
class CountFailures : public ProgramTable {};

TEST_P(CountFailures, Runs) { expectCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Count, CountFailures, ::testing::ValuesIn(kFailures), caseName);

}  // namespace
