// Program-level tests of zoground.
#include <gtest/gtest.h>

#include <limits>

#include "mesh_bytes.h"
#include "program_case.h"

using namespace testsupport;

namespace {

// Triangles and quads of every kind of texture, each with its own extra value
// and surface type.
std::vector<PolygonSpec> mesh() {
    // The loop bound 8 is the length of this array, so the two must change together.
    const std::int16_t textures[] = {-1, -1, -2, -2, 0, 9, 25, -4};
    std::vector<PolygonSpec> m;
    for (int i = 0; i < 8; ++i) {
        PolygonSpec p;
        p.texture = textures[i];
        // Bit 0 follows the index, so triangles and quads alternate: polygon 2 gets 0x0104 and
        // polygon 3 gets 0x0105.
        p.flags = static_cast<std::uint16_t>((i % 2) | 0x0104);
        p.color[3] = 0x01010101u * static_cast<std::uint32_t>(i);
        p.extraValue = 0xC0DE0000u + static_cast<std::uint32_t>(i);
        // The types run from -10 to 25 in steps of 5. Of the values the rows ask for, only 0 is
        // already present, on polygon 2, so every row has to change at least seven polygons.
        p.surfaceType = i * 5 - 10;
        m.push_back(p);
    }
    return m;
}

// Everything but the surface type stays as in mesh(), so comparing whole files against this also
// catches a change to any other stored field.
std::vector<PolygonSpec> grounded(std::int32_t surface) {
    std::vector<PolygonSpec> m = mesh();
    for (PolygonSpec& p : m) p.surfaceType = surface;
    return m;
}

std::string modified(const std::string& name) { return "File '" + name + "' modified.\n"; }

// A run that gives every polygon of `file` the surface type `surface`, which
// must be stored as `written`.
ProgramCase grounds(const char* name, const std::string& file, const std::string& surface,
                    std::int32_t written) {
    // The fields are name, program, arguments, files before, exit status, standard output,
    // standard error and files after. Both file images pass the same second argument to ipBytes,
    // so the surface types are their only difference.
    return {name,
            "zoground",
            {file, surface},
            {{file, ipBytes(mesh(), 3)}},
            0,
            modified(file),
            "",
            {{file, ipBytes(grounded(written), 3)}}};
}

// Works on its own copy of the bytes, which must number at least 6 for index 5 to exist.
std::string withImproperHeader(std::string ip) {
    ip[5] = 'X';
    return ip;
}

// Any number is stored as given; an argument without one means 0.
const ProgramCase kSurfaces[] = {
    grounds("NonSolid", "m.i-p", "-2", -2),
    grounds("BeyondTheKnownTypes", "m.i-p", "100", 100),
    grounds("Zero", "m.i-p", "0", 0),
    grounds("NotANumberMeansZero", "m.i-p", "abc", 0),
    grounds("EmptyMeansZero", "m.i-p", "", 0),
    grounds("TrailingTextIgnored", "m.i-p", "7x", 7),
    grounds("HugeSaturates", "m.i-p", "99999999999", std::numeric_limits<std::int32_t>::max()),
    grounds("HugeNegativeSaturates", "m.i-p", "-99999999999",
            std::numeric_limits<std::int32_t>::min()),
    grounds("UpperCaseExtension", "MODEL.I-P", "3", 3),
    // An improper header is warned of and written back as zeros.
    {"ImproperHeaderWarnsAndIsWrittenAsZeros",
     "zoground",
     {"m.i-p", "12"},
     {{"m.i-p", withImproperHeader(ipBytes(mesh(), 3))}},
     0,
     "Warning: Intermediate file 'm.i-p' has improper header. May be a corrupt file.\n" +
         modified("m.i-p"),
     "",
     {{"m.i-p", ipBytes(grounded(12), 3)}}},
};

// A fixture of its own keeps these rows apart from kRefused, since a parameterised test runs with
// every value instantiated for its fixture.
class GroundSurfaces : public ProgramTable {};

TEST_P(GroundSurfaces, SetsOnlyTheSurfaceType) { expectCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Ground, GroundSurfaces, ::testing::ValuesIn(kSurfaces), caseName);

// Must stay above kFiles, and kFiles above kRefused: these constants are built from one another,
// in order from top to bottom.
const std::string kFull = ipBytes(mesh(), 2);
// m.txt holds valid .i-p bytes, so only its extension can cause the refusal. short.i-p has the
// right extension but just the first 19 bytes.
const Files kFiles = {{"m.i-p", kFull},
                      {"m.prm", prmBytes(mesh(), 2)},
                      {"m.txt", kFull},
                      {"short.i-p", kFull.substr(0, 19)}};

ProgramCase refused(const char* name, std::vector<std::string> args, const std::string& out,
                    const std::string& err) {
    return refusedCase(name, "zoground", std::move(args), kFiles, out, err);
}

const std::string kUsage =
    "Usage: zoground  <filename>  <surface-type>\n\n"
    "Sets the surface type for intermediate instance files\n\n";
const std::string kNotIntermediate = "Error: File must be a .i-p file\n";

// A missing file is reported on standard error, while the usage text, a wrong extension and a
// truncated file are reported on standard output.
const ProgramCase kRefused[] = {
    refused("NoArguments", {}, kUsage, ""),
    refused("OneArgument", {"m.i-p"}, kUsage, ""),
    refused("ThreeArguments", {"m.i-p", "1", "2"}, kUsage, ""),
    refused("PrmFile", {"m.prm", "1"}, kNotIntermediate, ""),
    refused("OtherExtension", {"m.txt", "1"}, kNotIntermediate, ""),
    refused("MissingFile", {"none.i-p", "1"}, "", "Cant read file: No such file or directory\n"),
    refused("TruncatedFile", {"short.i-p", "1"}, "File 'short.i-p' is truncated or corrupt.\n", ""),
};

class GroundRefused : public ProgramTable {};

TEST_P(GroundRefused, LeavesTheFileUntouched) { expectCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Ground, GroundRefused, ::testing::ValuesIn(kRefused), caseName);

}  // namespace
