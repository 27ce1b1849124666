// The models and glTF files that the program tests of zoexport and zoimport
// (tests/tools/gltf_*_test.cpp) share: mesh files from records, the round
// trip through both programs, the import of a glTF document over its
// buffer, and the small .gltf over an external buffer that the import and
// refusal tests vary.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "mesh_bytes.h"
#include "scratch.h"
#include "tool_runner.h"

#ifndef ZO_SAMPLE_MODEL
#error "ZO_SAMPLE_MODEL must name the bundled sample model"
#endif

namespace gltffiles {

using namespace testsupport;

// A vertex of six floats: position, then normal.
inline std::string vertex(float x, float y, float z, float nx, float ny, float nz) {
    std::string out;
    for (const float f : {x, y, z, nx, ny, nz}) putF32(out, f);
    return out;
}

// A mesh file from polygon records and vertex records.
inline std::string meshBytes(const std::vector<PolygonSpec>& polygons,
                             const std::vector<std::string>& vertices, bool intermediate) {
    std::string out = intermediate ? std::string(16, '\0') : std::string();
    putU16(out, static_cast<std::uint16_t>(polygons.size()));
    putU16(out, static_cast<std::uint16_t>(vertices.size()));
    for (const PolygonSpec& p : polygons) {
        out += polygonBytes(p);
        if (intermediate) {
            putU32(out, p.extraValue);
            putU32(out, static_cast<std::uint32_t>(p.surfaceType));
        }
    }
    for (const std::string& v : vertices) out += v;
    return out;
}

inline bool hasSuffix(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Exports `bytes` (a file named `meshName`) to `gltfName` and imports that
// back to `meshName` in another folder; expects both runs to succeed and
// returns the imported file.
inline std::string roundTrip(const std::string& meshName, const std::string& bytes,
                             const std::string& gltfName) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "back");
    writeBytes(dir.path() / meshName, bytes);
    const RunResult out = runTool("zoexport", {meshName, gltfName}, dir.path());
    EXPECT_EQ(out.status, 0) << out.out << out.err;
    EXPECT_EQ(out.out, "glTF file '" + gltfName + "' successfully created.\n");
    const std::string back = "back/" + meshName;
    const RunResult in = runTool("zoimport", {gltfName, back}, dir.path());
    EXPECT_EQ(in.status, 0) << in.out << in.err;
    EXPECT_EQ(in.err, "");
    const bool prm = hasSuffix(meshName, ".prm") || hasSuffix(meshName, ".PRM");
    EXPECT_EQ(in.out, std::string(prm ? "Instance" : "Intermediate") + " file '" + back +
                          "' successfully created.\n");
    return std::filesystem::exists(dir.path() / back) ? readBytes(dir.path() / back)
                                                      : std::string();
}

inline void putFloats(std::string& bin, std::initializer_list<float> values) {
    for (const float f : values) putF32(bin, f);
}

// `doc` as t.gltf over the buffer `bin` in the file `binName`, imported as
// t.prm: the run, and the file it made (empty when none).
struct Imported {
    RunResult run;
    std::string prm;
};
inline Imported import(nlohmann::json doc, const std::string& bin,
                       const std::string& binName = "t.bin") {
    doc["asset"] = {{"version", "2.0"}};
    doc["buffers"] = {{{"uri", binName}, {"byteLength", bin.size()}}};
    ScratchDir dir;
    writeBytes(dir.path() / "t.gltf", doc.dump());
    writeBytes(dir.path() / binName, bin);
    Imported out{runTool("zoimport", {"t.gltf", "t.prm"}, dir.path()), ""};
    if (std::filesystem::exists(dir.path() / "t.prm")) out.prm = readBytes(dir.path() / "t.prm");
    return out;
}
inline const std::string kCreated = "Instance file 't.prm' successfully created.\n";

// One triangle (and a spare vertex), the model the refusals start from.
inline const std::string kTriangle = meshBytes({PolygonSpec{}},
                                               {vertex(0, 0, 0, 0, 0, 1), vertex(1, 0, 0, 0, 0, 1),
                                                vertex(0, 1, 0, 0, 0, 1), vertex(1, 1, 0, 0, 0, 1)},
                                               false);

// A .gltf of one primitive over the external buffer "b.bin" (12 floats: four
// positions), with `primitive` and `more` put in.
inline std::string gltfWith(const std::string& primitive, const std::string& more = "") {
    return R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
      "meshes": [{"primitives": [)" +
           primitive + R"(]}],
      "buffers": [{"uri": "b.bin", "byteLength": 48}],
      "bufferViews": [{"buffer": 0, "byteLength": 48}],
      "accessors": [{"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"},
                    {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}])" +
           more + "}";
}
inline std::string fourPositions(float last) {
    std::string bin;
    putFloats(bin, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, last});
    return bin;
}

// `gltf` with its buffer's URI "b.bin" replaced by `uri`.
inline std::string withBufferUri(std::string gltf, const std::string& uri) {
    const std::string from = R"("uri": "b.bin")";
    return gltf.replace(gltf.find(from), from.size(), R"("uri": ")" + uri + "\"");
}

// `nodes` nodes each placing the one triangle (indices 0, 1, 2, in a data
// URI) over a position accessor without data of `count` elements.
inline std::string datalessPlacements(int nodes, std::uint64_t count) {
    std::string list;
    std::string placements;
    for (int i = 0; i < nodes; ++i) {
        list += (i ? ", " : "") + std::to_string(i);
        placements += i ? R"(, {"mesh": 0})" : R"({"mesh": 0})";
    }
    return R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [)" + list + R"(]}], "nodes": [)" +
           placements + R"(],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
      "buffers": [{"uri": "data:application/octet-stream;base64,AAABAAIAAAA=", "byteLength": 8}],
      "bufferViews": [{"buffer": 0, "byteLength": 6}],
      "accessors": [{"componentType": 5126, "count": )" +
           std::to_string(count) + R"(, "type": "VEC3"},
                    {"bufferView": 0, "componentType": 5123, "count": 3, "type": "SCALAR"}]})";
}

// Arrays `depth` deep, the innermost empty.
inline std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}
// The JSON object `gltf` given the root member "extras": `extras`.
inline std::string withExtras(std::string gltf, const std::string& extras) {
    return gltf.insert(1, R"("extras": )" + extras + ", ");
}
}  // namespace gltffiles
