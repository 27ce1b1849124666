// The inputs and expectations of the hostile command-line tests
// (tests/tools/hostile_args_test.cpp): names of every awkward length and
// character, the small mesh and track files the rows change, what each change
// makes of them, and the programs' messages. The table of rows stays with the
// test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mesh_bytes.h"
#include "track_bytes.h"

namespace hostileargs {

using namespace testsupport;

// A relative name of exactly `length` characters ending in `leaf`, through
// nested folders whose names are 200 characters each (within the length a
// single directory entry may have).
inline std::string deepName(std::size_t length, const std::string& leaf) {
    std::string name;
    for (char letter = 'a'; name.size() + 201 + leaf.size() <= length; ++letter) {
        name += std::string(200, letter) + "/";
    }
    // The folder level that takes up the remainder.
    const std::size_t rest = length - name.size() - leaf.size();
    if (rest > 0) name += std::string(rest - 1, 'z') + "/";
    return name + leaf;
}

// Replaces the last '.'-extension of `name`.
inline std::string withExtension(const std::string& name, const std::string& extension) {
    return name.substr(0, name.rfind('.') + 1) + extension;
}

inline const std::string kPrm = prmBytes({PolygonSpec{}}, 3);
inline const std::string kIp = ipBytes({PolygonSpec{}}, 3);

inline const std::string kDeepPrm = deepName(4000, "car.prm");
inline const std::string kDeepIp = deepName(4000, "car.i-p");
inline const std::string kDeepOtherPrm = deepName(4000, "new.prm");  // beside kDeepIp
inline const std::string kDeepFin = deepName(4000, "track.fin");
inline const std::string kDeepFan = deepName(4000, "track.fan");
// Beyond the length of a whole path the system accepts.
inline const std::string kOverlongPrm = deepName(5000, "car.prm");
inline const std::string kOverlongIp = deepName(5000, "car.i-p");
// One name longer than a directory entry may be.
inline const std::string kWidePrm = std::string(300, 'w') + ".prm";
inline const std::string kWideIp = std::string(300, 'w') + ".i-p";
// The longest name a directory entry may have.
inline const std::string kLongestPrm = std::string(251, 'l') + ".prm";
inline const std::string kLongestIp = std::string(251, 'l') + ".i-p";
// Characters a format or a shell could take for its own, all of which a
// file name may hold on every system.
inline const std::string kOddPrm = "100%s %n%d 'q' $HOME;&`x` \xC3\xA9.prm";
inline const std::string kOddIp = withExtension(kOddPrm, "i-p");
inline const std::string kOddTxt = withExtension(kOddPrm, "txt");
inline const std::string kOddFin = withExtension(kOddPrm, "fin");
inline const std::string kOddPan = withExtension(kOddPrm, "pan");
// Characters only some systems take in a name: a double quote, a control
// character, a byte that is no UTF-8.
inline const std::string kUnportablePrm = "100%s \"dq\" \xC3\xA9\xFF\x01.prm";
inline const std::string kUnportableIp = withExtension(kUnportablePrm, "i-p");
inline const std::string kUnportableTxt = withExtension(kUnportablePrm, "txt");

// Why a row cannot hold for the Windows programs (run under a prefix).
inline constexpr char kPathLimit[] = "Windows takes at most 260 characters in a path";
inline constexpr char kTooLongReport[] =
    "the Windows C runtime reports a name the system cannot take as a missing file, not as too "
    "long";
inline constexpr char kNotAWindowsName[] =
    "a Windows name holds no '\"' and no control character, and the UTF-8 code page passes no byte "
    "that is "
    "no UTF-8";

// The mesh of the rows that change one: a textured quad on sheet F (5) and a
// solid triangle.
inline std::vector<PolygonSpec> meshPolygons() {
    std::vector<PolygonSpec> p = quadAndSolidTriangle(5);
    for (PolygonSpec& polygon : p) polygon.surfaceType = 9;
    return p;
}

// The mesh's polygons after `change`.
template <class Change>
inline std::vector<PolygonSpec> changed(Change change) {
    std::vector<PolygonSpec> polygons = meshPolygons();
    change(polygons);
    return polygons;
}
inline std::string prm(const std::vector<PolygonSpec>& polygons) { return prmBytes(polygons, 3); }
inline std::string ip(const std::vector<PolygonSpec>& polygons) { return ipBytes(polygons, 3); }

inline const std::string kMeshPrm = prm(meshPolygons());
inline const std::string kMeshIp = ip(meshPolygons());
// The quad moved to sheet B (1) by zoskin, or numbered sheet 0 by zopatch.
inline const std::string kSkinnedPrm = prm(changed([](auto& p) { p[0].texture = 1; }));
inline const std::string kPatchedPrm = prm(changed([](auto& p) { p[0].texture = 0; }));
// The solid triangle's three corners given red, green and blue in `rgb`.
inline std::string tintedPrm(std::uint32_t rgb) {
    return prm(changed([rgb](auto& p) {
        for (int k = 0; k < 3; ++k) p[1].color[k] = (p[1].color[k] & 0xFF000000u) | rgb;
    }));
}
// Every polygon transparent at `level`.
inline std::string fadedIp(std::uint32_t level) {
    return ip(changed([level](auto& p) {
        for (auto& polygon : p) {
            polygon.flags |= 0x0004;
            const int corners = (polygon.flags & 0x0001) ? 4 : 3;
            for (int k = 0; k < corners; ++k)
                polygon.color[k] = (polygon.color[k] & 0x00FFFFFFu) | (level << 24);
        }
    }));
}
// Every polygon of surface type `surface`.
inline std::string groundedIp(std::int32_t surface) {
    return ip(changed([surface](auto& p) {
        for (auto& polygon : p) polygon.surfaceType = surface;
    }));
}
inline const std::string kShownPrm = prm(changed([](auto& p) {
    const std::uint32_t markers[3] = {0xFF4040, 0x40FF40, 0x4040FF};
    for (auto& polygon : p) {
        for (int k = 0; k < 3; ++k)
            polygon.color[k] = (polygon.color[k] & 0xFF000000u) | markers[k];
    }
    p[0].color[3] |= 0xFFFFFF;
}));

// Track files, with the offsets of every point a move changes.
inline const std::string kFin =
    finBytes({{"tree", {1, 2, 3}}, {"startpos", {-4, 0.5f, 8}, {0, 0, 0, 0, 0, 0, 1, 0, 0}}});
inline const std::vector<std::size_t> kFinPoints = {kFinRecordsAt + 24, kFinRecordsAt + 72 + 24};
inline const std::string kPan =
    nodeHeaderBytes(2, "headerrest") + posNodeBytes({1, 2, 3}, 1) + posNodeBytes({-4, 0, 8}, 2);
inline const std::vector<std::size_t> kPanPoints = {kNodesAt, kNodesAt + 48};
inline const std::string kFan =
    nodeHeaderBytes(1, "0123456789") + aiNodeBytes({1, 2, 3}, {4, 5, 6}, 1);
inline const std::vector<std::size_t> kFanPoints = {kNodesAt + 40, kNodesAt + 56};
// A placement whose model name is all conversions.
inline const std::string kPercentFin = finBytes({{"%n%s%d", {1, 2, 3}}});

inline const std::string kListing =
    "    tree.prm at X 1, Y 2, Z 3\n"
    "-----------------\n"
    "Startpos instance:\n"
    "STARTPOS        -4 0.5 8\n"
    "STARTROT        0.25\n"
    "-----------------\n";

inline const std::string kReport =
    "Number of polygons:         1\n"
    "Number of vertices:         3\n"
    "Texture references:         1xA\n"
    "Solid colored polygons:     0\n"
    "Transparent polygons:       0\n"
    "Env-mapping disabled polys: 0\n"
    "Double-sided polygons:      0\n"
    "Invisible polygons:         N/A\n"
    "Surface types:              N/A\n"
    "Non-solid polygons:         N/A\n";

inline std::string noInstance(const std::string& name) {
    return "Error: File '" + name + "' is no instance. (Neither *.prm nor *.i-p)\n";
}
inline std::string expanded(const std::string& name) {
    return "Intermediate file '" + name + "' successfully created.\n";
}
inline std::string compacted(const std::string& name) {
    return "Instance file '" + name + "' successfully created.\n";
}
inline std::string modified(const std::string& name) { return "File '" + name + "' modified.\n"; }
inline std::string skinned(const std::string& name) {
    return "Instance file '" + name + "' successfully modified.\n";
}

// zoimport's input: a glTF model of one triangle, its positions (0, 0, 0),
// (1, 0, 0), (0, 1, 0) in a data URI; and the model it becomes: the corners
// in the model's order (the first, the last, the middle one), and the
// triangle's normal, glTF's +z, the game's -z.
inline const std::string kGltf =
    R"({"asset": {"version": "2.0"}, "nodes": [{"mesh": 0}],)"
    R"( "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],)"
    R"( "buffers": [{"byteLength": 36, "uri": "data:application/octet-stream;base64,)"
    R"(AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}],)"
    R"( "bufferViews": [{"buffer": 0, "byteLength": 36}],)"
    R"( "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}]})";
inline std::string importedPrm() {
    PolygonSpec p;
    p.texture = -1;
    p.vertexIndex[0] = 0, p.vertexIndex[1] = 1, p.vertexIndex[2] = 2, p.vertexIndex[3] = 0;
    for (auto& color : p.color) color = 0xFFFFFFFF;
    p.color[3] = 0;
    for (auto& f : p.uv) f = 0;
    std::string out;
    putU16(out, 1);
    putU16(out, 3);
    out += polygonBytes(p);
    const float positions[3][3] = {{0, -0.0f, -0.0f}, {0, -1, -0.0f}, {1, -0.0f, -0.0f}};
    for (const auto& position : positions)
        for (const float f : {position[0], position[1], position[2], 0.0f, -0.0f, -1.0f})
            putF32(out, f);
    return out;
}
inline const std::string kImportedPrm = importedPrm();
inline const std::string kOddGltf = "100%s %n%d 'q' $HOME;&`x` \xC3\xA9.gltf";
inline const std::string kOverlongGltf = deepName(5000, "car.gltf");
// The same triangle with its positions in a buffer of that odd name beside
// it, named by a percent-encoded URI.
inline std::string triangleBin() {
    std::string out;
    for (const float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) putF32(out, f);
    return out;
}
inline const std::string kTriangleBin = triangleBin();
inline const std::string kOddBin = "100%s %n%d 'q' $HOME;&`x` \xC3\xA9.bin";
inline const std::string kGltfBesideOddBin =
    R"({"asset": {"version": "2.0"}, "nodes": [{"mesh": 0}],)"
    R"( "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],)"
    R"( "buffers": [{"uri": "100%25s%20%25n%25d%20%27q%27%20%24HOME%3B%26%60x%60%20%C3%A9.bin",)"
    R"( "byteLength": 36}], "bufferViews": [{"buffer": 0, "byteLength": 36}],)"
    R"( "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}]})";
inline const std::string kWrongExportInput = "Error: Input file must be a .prm or .i-p file\n";
inline const std::string kWrongExportOutput = "Error: Output file must be a .gltf or .glb file\n";
inline const std::string kWrongImportInput = "Error: Input file must be a .gltf or .glb file\n";
inline const std::string kWrongImportOutput = "Error: Output file must be a .prm or .i-p file\n";

inline const std::string kMissing = "Cant read file: No such file or directory\n";
inline const std::string kTooLong = "Cant read file: File name too long\n";
inline const std::string kNoInstanceFile = "Error: File must be an instance file\n";
inline const std::string kNoTrackFile = "Error: File must be a FIN / FAN / PAN file\n";
inline const std::string kBadVector = "Error: invalid translation vector.\n";
inline const std::string kNoFinName = "Error: Argument must be a .fin file's name.\n";

// A track of no placements.
inline const std::string kSceneFin = std::string(4, '\0');

}  // namespace hostileargs
