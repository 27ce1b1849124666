// fuzz_seeds: writes the starting corpus of every fuzz target, tiny files
// built with the tests' own encoders, into <folder>/<target>/.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "mesh_bytes.h"
#include "random_mesh.h"
#include "track_bytes.h"
#include "zo/gltf_model.h"
#include "zo/instance_mesh.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

using namespace zo;

using namespace testsupport;

namespace {

struct Seed {
    std::string name;
    std::string bytes;
};

// Two polygons, a textured quad and a solid triangle, with non-zero extras.
std::vector<PolygonSpec> twoPolygons() {
    std::vector<PolygonSpec> p = quadAndSolidTriangle(2);
    p[0].flags |= 0x0004;
    p[0].extraValue = 77;
    p[0].surfaceType = 5;
    p[1].extraValue = 0xFFFFFFFF;
    p[1].surfaceType = -2;
    return p;
}

// More polygons than the library stages at once, so that the larger reads and
// writes are reached too; its size also lets the fuzzer grow inputs that far.
std::vector<PolygonSpec> manyPolygons() {
    std::vector<PolygonSpec> polygons(1100);
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        polygons[i].texture = static_cast<std::int16_t>(i % 30 - 3);
        polygons[i].flags = static_cast<std::uint16_t>(i);
        polygons[i].extraValue = static_cast<std::uint32_t>(i * 7919);
        polygons[i].surfaceType = static_cast<std::int32_t>(i % 45) - 3;
    }
    return polygons;
}

std::vector<Seed> prmSeeds() {
    const std::string full = prmBytes(twoPolygons(), 4);
    return {
        {"empty", prmBytes({}, 0)},         {"two-polygons", full},
        {"vertices-only", prmBytes({}, 3)}, {"one-byte-short", full.substr(0, full.size() - 1)},
        {"trailing-bytes", full + "tail"},  {"many-polygons", prmBytes(manyPolygons(), 5)},
    };
}

std::vector<Seed> ipSeeds() {
    const std::string full = ipBytes(twoPolygons(), 4);
    std::string dirtyHeader = full;
    dirtyHeader[3] = 'X';
    return {
        {"empty", ipBytes({}, 0)},
        {"two-polygons", full},
        {"improper-header", dirtyHeader},
        {"short-header", std::string(15, '\0')},
        {"one-byte-short", full.substr(0, full.size() - 1)},
        {"trailing-bytes", full + "tail"},
        {"many-polygons", ipBytes(manyPolygons(), 5)},
    };
}

// The first byte selects the forms: bit 0 the input's, the rest the output's.
std::vector<Seed> saveSeeds() {
    std::vector<Seed> seeds;
    const std::string forms[] = {"prm", "i-p"};
    const std::string outputs[] = {"prm", "i-p", "both"};
    for (int input = 0; input < 2; ++input) {
        for (int output = 0; output < 3; ++output) {
            const std::string file =
                input == 0 ? prmBytes(twoPolygons(), 4) : ipBytes(twoPolygons(), 4);
            seeds.push_back({forms[input] + "-to-" + outputs[output],
                             std::string(1, static_cast<char>(input | output << 1)) + file});
        }
    }
    seeds.push_back({"many-i-p-to-prm", std::string(1, '\1') + ipBytes(manyPolygons(), 5)});
    seeds.push_back({"many-prm-to-i-p", std::string(1, '\2') + prmBytes(manyPolygons(), 5)});
    return seeds;
}

// Placements: an ordinary instance, start instances of both kinds of
// direction, a name that fills its field, bytes behind a name's terminator.
std::vector<PlacementSpec> placements() {
    return {
        {"tree", {1.5f, -2.0f, 300.25f}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 'x'},
        {"StartPos", {10, 0.5f, -20}, {0, 0, 0, 0, 0, 0, 3, 0, 4}},
        {std::string(24, 'L'), {-7.0f, 8.0f, 1e6f}},
        {"startpos", {0, 0, 0}, {0, 0, 0, 0, 0, 0, 0.05f, 1, 0.05f}},
        {"startpos2", {1, 2, 3}, {0, 0, 0, 0, 0, 0, 1, 0, 0}},
    };
}

// Beyond one staged read of records, so that a pipe's array has to grow.
constexpr std::size_t kManyRecords = 4100;

std::string trailingOffset() {
    std::string out;
    putPoint(out, {0.25f, -1e-3f, 4096.0f});
    return out;
}

// The forms every track kind gets: empty, whole, cut, with an offset behind
// the records, and with a count far beyond the bytes.
std::vector<Seed> trackSeeds(const std::string& empty, const std::string& full,
                             const std::string& lying, const std::string& many) {
    return {
        {"empty", empty},
        {"records", full},
        {"one-byte-short", full.substr(0, full.size() - 1)},
        {"short-header", empty.substr(0, empty.size() - 1)},
        {"offset-behind", full + trailingOffset()},
        {"count-beyond-bytes", lying},
        {"many-records", many},
    };
}

std::vector<Seed> placementSeeds() {
    std::string lying;
    putU32(lying, 0xFFFFFFFFu);
    lying += placementBytes(placements()[0]);
    return trackSeeds(finBytes({}), finBytes(placements()), lying,
                      finBytes(std::vector<PlacementSpec>(kManyRecords, placements()[0])));
}

std::vector<Seed> posNodeSeeds() {
    const std::string rest = "\x01header\xFE\x7F";
    std::string nodes;
    for (int i = 0; i < 3; ++i) nodes += posNodeBytes({static_cast<float>(i), -2.5f, 1e7f}, i);
    std::string many;
    for (std::size_t i = 0; i < kManyRecords; ++i)
        many += posNodeBytes({0.5f, 1, 2}, static_cast<int>(i));
    return trackSeeds(nodeHeaderBytes(0, rest), nodeHeaderBytes(3, rest) + nodes,
                      nodeHeaderBytes(0xFFFF, rest) + nodes,
                      nodeHeaderBytes(static_cast<std::uint16_t>(kManyRecords), rest) + many);
}

std::vector<Seed> aiNodeSeeds() {
    const std::string rest("AI\0\0\0\0\0\0\0\x80", 10);
    std::string nodes;
    for (int i = 0; i < 3; ++i)
        nodes += aiNodeBytes({static_cast<float>(i), 2, 3}, {-4, 5.5f, -1e-7f}, i);
    std::string many;
    for (std::size_t i = 0; i < kManyRecords; ++i)
        many += aiNodeBytes({1, 2, 3}, {4, 5, 6}, static_cast<int>(i));
    return trackSeeds(nodeHeaderBytes(0, rest), nodeHeaderBytes(3, rest) + nodes,
                      nodeHeaderBytes(0xFFFF, rest) + nodes,
                      nodeHeaderBytes(static_cast<std::uint16_t>(kManyRecords), rest) + many);
}

// zocheck's seeds: those of every kind's reader behind the byte that
// chooses the kind, and a track whose placements name the model "f".
std::vector<Seed> checkSeeds() {
    std::vector<Seed> out;
    const std::pair<char, std::vector<Seed> (*)()> kinds[] = {{'\0', prmSeeds},
                                                              {'\1', ipSeeds},
                                                              {'\2', placementSeeds},
                                                              {'\3', posNodeSeeds},
                                                              {'\4', aiNodeSeeds}};
    for (const auto& [kind, seeds] : kinds) {
        for (const Seed& seed : seeds())
            out.push_back(
                {std::to_string(kind) + "-" + seed.name, std::string(1, kind) + seed.bytes});
    }
    out.push_back({"track-of-f", '\2' + finBytes({{"f", {1, 2, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
                                                  {"startpos", {0, 0, 0}}})});
    return out;
}

// zostart's listing reads records one at a time; no file needs to be large.
std::vector<Seed> dumpSeeds() {
    const std::string full = finBytes(placements());
    return {
        {"empty", finBytes({})},
        {"records", full},
        {"cut-in-a-record", full.substr(0, 4 + 72 + 30)},
        {"short-count", std::string(2, '\x01')},
        {"start-alone", finBytes({placements()[1]})},
    };
}

// Two floats, the direction's x and z.
std::string directionBytes(float a, float b) {
    std::string out;
    putF32(out, a);
    putF32(out, b);
    return out;
}

std::vector<Seed> rotationSeeds() {
    const std::pair<float, float> directions[] = {
        {0, 1},   {1, 0},      {0, -1},        {-1, 0},   {3, 4},
        {-3, -4}, {-0.01f, 1}, {0.05f, 0.05f}, {0, 0.1f}, {1, -0.0f},
    };
    std::vector<Seed> seeds;
    for (const auto& [a, b] : directions) {
        seeds.push_back({"direction-" + std::to_string(seeds.size()), directionBytes(a, b)});
    }
    return seeds;
}

// Specifications of every form, accepted and refused, one a zero byte apart.
const char* const kSpecs[] = {
    "a:*:*=b:*:*",
    "c:0,0:128x128=c:128,128:128x128",
    "d:*:*=e:*:*rot",
    "a:200,0:100x10=b:*:*",
    "a:128,128:*=*:*:*",
    "a:256,0:*=b:*:*",
    "a:0,0:0x16=b:*:*",
    "A:*:*=J:*:*",
    "k:*:*=a:*:*",
    "ab:*:*=b:*:*",
    "a:*,5:*=b:*:*",
    "a:5,*:*=b:*:*",
    "a:,5:*=b:*:*",
    "a:5:*=b:*:*",
    "a:0,0:128X128=b:*:*",
    "a:1,2,3:*=b:*:*",
    "c:0,128:128x128=b:*:*",
    "c:0,0:128x128=d:*:*rot",
    "a:*:*rot=b:*:*",
    "a:*:*ROT=b:*:*",
    "a:*:*",
    "=b:*:*",
    "a:*:*=b:*:*=c",
    "*:*:*=*:*:*",
    "a:99999999999,0:1x1=b:*:*",
    "a:0,0:255x255=b:255,255:*rot",
};

std::vector<Seed> specSeeds() {
    std::vector<Seed> seeds;
    std::string all;
    for (const char* spec : kSpecs) {
        seeds.push_back({"spec-" + std::to_string(seeds.size()), spec});
        all += spec;
        all += '\0';
    }
    seeds.push_back({"all-in-a-row", all});
    // One more than a run accepts.
    std::string tooMany;
    for (int i = 0; i < 101; ++i) {
        if (i > 0) tooMany += '\0';
        tooMany += "a:*:*=b:*:*";
    }
    seeds.push_back({"one-too-many", tooMany});
    return seeds;
}

// Polygons on several sheets, triangles and quads, with coordinates inside
// the quarters of a sheet, across it, and off it.
std::vector<PolygonSpec> sheetPolygons() {
    std::vector<PolygonSpec> polygons(6);
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        polygons[i].texture = static_cast<std::int16_t>(i) - 1;
        polygons[i].flags = static_cast<std::uint16_t>(i % 2);
        polygons[i].extraValue = static_cast<std::uint32_t>(i * 1000 + 7);
        polygons[i].surfaceType = static_cast<std::int32_t>(i) - 2;
    }
    const float quarter[8] = {0, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f};
    const float off[8] = {0.1f, 0.2f, 1.002f, 0.5f, 0.9f, 0.1f, -7, 7};
    std::copy(std::begin(quarter), std::end(quarter), polygons[2].uv);
    std::copy(std::begin(quarter), std::end(quarter), polygons[3].uv);
    std::copy(std::begin(off), std::end(off), polygons[4].uv);
    return polygons;
}

// The form byte, the specifications a line each, a zero byte, the file.
std::vector<Seed> skinSeeds() {
    const std::string example = "a:*:*=b:*:*\nc:0,0:128x128=c:128,128:128x128\nd:*:*=e:*:*rot";
    return {
        {"prm-example", std::string(1, '\0') + example + '\0' + prmBytes(sheetPolygons(), 4)},
        {"i-p-example", std::string(1, '\1') + example + '\0' + ipBytes(sheetPolygons(), 4)},
        {"i-p-any-sheet", std::string(1, '\1') + "*:*:*=b:*:*\nb:0,0:128x128=*:*:*rot" + '\0' +
                              ipBytes(sheetPolygons(), 2)},
        {"prm-refused-spec",
         std::string(1, '\0') + "a:*:*=b:*:*\nc:0,0" + '\0' + prmBytes(sheetPolygons(), 4)},
        {"prm-cut", std::string(1, '\0') + "c:0,0:128x128=d:*:*rot" + '\0' +
                        prmBytes(sheetPolygons(), 4).substr(0, 100)},
        {"i-p-many",
         std::string(1, '\1') + "*:*:*=a:64,64:64x64" + '\0' + ipBytes(manyPolygons(), 5)},
    };
}

// The form byte (1: .glb, 0: .gltf), then the file: exports of models of
// every kind, and files that other tools could have written.
// Scenes as zoscene writes them and as modellers change them: placement
// nodes with extras, a copy, a parent's transform, a matrix, a cycle; and
// the shapes of hostile ones.
std::vector<Seed> sceneSeeds() {
    const std::string record =
        "626f78000000000000000000000000000000000000000000000088c1000080bf00000000f304353f0000"
        "0000f30435bf000000000000803f00000000f304353f00000000f304353f";
    const std::string scenes[] = {
        R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0, 1, 2]}],)"
        R"( "meshes": [{"name": "box", "primitives": []}],)"
        R"( "nodes": [{"name": "box #1", "mesh": 0, "translation": [-17, 1, 0],)"
        R"( "rotation": [0, -0.3826834323650897, 0, 0.9238795325112867],)"
        R"( "extras": {"record": 1, "placement": ")" +
            record +
            R"("}},)"
            R"( {"name": "box #1.001", "mesh": 0, "translation": [3, 0, 0]},)"
            R"( {"name": "pos nodes"}]})",
        R"({"nodes": [{"name": "group", "children": [1], "scale": [2, 2, 2]},)"
        R"( {"name": "tree #1", "mesh": 0, "matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1]}],)"
        R"( "meshes": [{"name": "tree"}]})",
        R"({"nodes": [{"name": "a #1", "children": [1]}, {"name": "b #2", "children": [0]}]})",
        // What a reader must bound as it reads: bare entries, a child and a
        // root named over and over, lists of meshes that are no objects.
        R"({"nodes": [0, 0, {}, 0, {}], "meshes": [0, 0, 0]})",
        R"({"nodes": [{"children": [0, 0, 0, 0, 0, 0, 0, 0]}], "scenes": [{"nodes": [0, 0, 0, 0]}]})",
    };
    std::vector<Seed> seeds;
    int n = 0;
    for (const std::string& scene : scenes)
        seeds.push_back({"scene-" + std::to_string(n++), '\0' + scene});
    std::string glb = "glTF";
    const auto put32 = [&glb](std::uint32_t v) {
        glb.append(reinterpret_cast<const char*>(&v), 4);
    };
    const std::string& json = scenes[0];
    put32(2);
    put32(static_cast<std::uint32_t>(20 + json.size()));
    put32(static_cast<std::uint32_t>(json.size()));
    put32(0x4E4F534A);
    seeds.push_back({"scene-glb", '\1' + glb + json});
    return seeds;
}

// The compressed boxes claiming far more than they hold, from the fixture
// `bytes` (a .glb of one JSON and one binary chunk): the Draco stream's
// edgebreaker counts of faces and symbols made a thousand million, the
// meshopt views' counts past the corners of a model.
void hostileCompressed(const std::string& name, const std::string& bytes,
                       std::vector<Seed>& seeds) {
    std::uint32_t jsonLength;
    std::memcpy(&jsonLength, bytes.data() + 12, 4);
    if (bytes.size() < 28 + std::size_t{jsonLength}) return;
    std::string json = bytes.substr(20, jsonLength);
    std::string bin = bytes.substr(28 + std::size_t{jsonLength});
    const auto replaceAll = [&json](const std::string& from, const std::string& to) {
        for (std::size_t at = json.find(from); at != std::string::npos;
             at = json.find(from, at + to.size()))
            json.replace(at, from.size(), to);
    };
    if (bin.size() >= 245 && bin.compare(0, 5, "DRACO") == 0 &&
        bin.compare(12, 5, std::string("\x08\x0c\x02\x0b\x00", 5)) == 0) {
        const std::string billion = "\x80\x94\xeb\xdc\x03";
        bin = bin.substr(0, 13) + billion + "\x02" + billion + bin.substr(16, 245 - 16);
        replaceAll("\"byteLength\":245", "\"byteLength\":253");
    } else if (json.find("EXT_meshopt_compression") != std::string::npos) {
        replaceAll("\"count\":24}", "\"count\":400000}");
        replaceAll("\"count\":36}", "\"count\":393213}");
    } else {
        return;
    }
    json.resize((json.size() + 3) / 4 * 4, ' ');
    bin.resize((bin.size() + 3) / 4 * 4, '\0');
    std::string glb = "glTF";
    const auto put32 = [&glb](std::size_t v) {
        const auto word = static_cast<std::uint32_t>(v);
        glb.append(reinterpret_cast<const char*>(&word), 4);
    };
    put32(2);
    put32(28 + json.size() + bin.size());
    put32(json.size());
    glb += "JSON" + json;
    put32(bin.size());
    glb += std::string("BIN\0", 4) + bin;
    seeds.push_back({name + "-claims", '\1' + glb});
}

std::vector<Seed> gltfSeeds() {
    std::vector<Seed> seeds;
    const auto exported = [&seeds](const std::string& name, const std::string& meshBytes,
                                   bool intermediate) {
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("zoseed." + std::string(intermediate ? "i-p" : "prm")))
                                     .string();
        {
            std::ofstream out(path, std::ios::binary);
            out << meshBytes;
        }
        InstanceMesh mesh;
        const bool loaded = mesh.load(path, intermediate ? MeshForm::Intermediate : MeshForm::Prm);
        std::filesystem::remove(path);
        if (!loaded) return;
        for (const GltfForm form : {GltfForm::Binary, GltfForm::Text}) {
            std::string file;
            if (!encodeGltf(mesh, name, form, {}, file)) continue;
            seeds.push_back({name + (form == GltfForm::Binary ? "-glb" : "-gltf"),
                             std::string(1, form == GltfForm::Binary ? '\1' : '\0') + file});
        }
    };
    RandomMesh random(7u);
    for (int i = 0; i < 6; ++i) {
        exported("random-" + std::to_string(i), random.next(i % 2 == 1), i % 2 == 1);
    }
    const char* const foreign[] = {
        R"({"asset": {"version": "2.0"}, "nodes": [{"mesh": 0, "translation": [1, 2, 3]}],)"
        R"( "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],)"
        R"( "accessors": [{"componentType": 5126, "count": 3, "type": "VEC3"}]})",
        R"({"asset": {"version": "2.0"}, "nodes": [{"mesh": 0}],)"
        R"( "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "mode": 1}]}],)"
        R"( "accessors": [{"componentType": 5126, "count": 2, "type": "VEC3"}]})",
        R"({"asset": {"version": "2.0"}, "nodes": [{}]})",
        // One triangle over a buffer in a data URI (three positions, then
        // the indices 0, 1, 2), its accessors at the edges of their view:
        // the offsets and counts the bounds checks guard.
        R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}],)"
        R"( "nodes": [{"mesh": 0, "children": [1]}, {"mesh": 0}],)"
        R"( "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],)"
        R"( "buffers": [{"byteLength": 44, "uri": "data:application/octet-stream;base64,)"
        R"(AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAIAAAA="}],)"
        R"( "bufferViews": [{"buffer": 0, "byteLength": 36, "byteStride": 12},)"
        R"( {"buffer": 0, "byteOffset": 36, "byteLength": 6}],)"
        R"( "accessors": [{"bufferView": 0, "byteOffset": 0, "componentType": 5126,)"
        R"( "count": 3, "type": "VEC3"},)"
        R"( {"bufferView": 1, "byteOffset": 0, "componentType": 5123, "count": 3,)"
        R"( "type": "SCALAR"}]})",
        // An accessor without data, placed by several nodes.
        R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0, 1, 2]}],)"
        R"( "nodes": [{"mesh": 0}, {"mesh": 0}, {"mesh": 0, "scale": [2, 2, 2]}],)"
        R"( "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],)"
        R"( "accessors": [{"componentType": 5126, "count": 393210, "type": "VEC3"}]})",
    };
    for (const char* file : foreign)
        seeds.push_back({"foreign-" + std::to_string(seeds.size()), std::string(1, '\0') + file});
    // Nesting just within the bound, in extras.
    seeds.push_back({"nested-63", std::string(1, '\0') +
                                      R"({"asset": {"version": "2.0"}, "extras": )" +
                                      std::string(63, '[') + std::string(63, ']') + "}"});
    // A box as glTF-Transform wrote it: plain, with Draco's compression and
    // with meshopt's, for the decoders; boxes of normalized integers (also
    // through Draco), of morph targets and of a skin.
    const std::pair<const char*, GltfForm> tools[] = {
        {"box.gltf", GltfForm::Text},
        {"box-draco.glb", GltfForm::Binary},
        {"box-meshopt.glb", GltfForm::Binary},
        {"box-normalized.gltf", GltfForm::Text},
        {"box-normalized-draco.glb", GltfForm::Binary},
        {"box-morph.gltf", GltfForm::Text},
        {"box-skin.gltf", GltfForm::Text}};
    for (const auto& [name, form] : tools) {
        std::ifstream in(std::string(ZO_GLTF_FIXTURES) + "/" + name, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        if (bytes.empty()) continue;
        std::string seed = std::string("tool-") + name;
        seed[seed.rfind('.')] = '-';
        seeds.push_back({seed, std::string(1, form == GltfForm::Binary ? '\1' : '\0') + bytes});
        if (form == GltfForm::Binary && bytes.size() >= 20) hostileCompressed(seed, bytes, seeds);
    }
    return seeds;
}

// A container of `json` (padded with blanks to a 4-byte boundary when `pad`)
// and then the chunks `after`, its header's length `declared` or, when that
// is 0, the container's own.
std::string glbOf(std::string json, const std::string& after, bool pad = true,
                  std::uint32_t declared = 0) {
    if (pad) json.resize((json.size() + 3) / 4 * 4, ' ');
    std::string glb = "glTF";
    const auto put32 = [&glb](std::size_t v) {
        const auto word = static_cast<std::uint32_t>(v);
        glb.append(reinterpret_cast<const char*>(&word), 4);
    };
    put32(2);
    put32(declared != 0 ? declared : 20 + json.size() + after.size());
    put32(json.size());
    glb += "JSON" + json + after;
    return glb;
}

// A chunk of `type` (its four bytes: "BIN" with its terminator) and `data`, its header's length
// `declared` or, when that is 0, the data's own.
std::string chunkOf(const char* type, const std::string& data, std::uint32_t declared = 0) {
    const std::uint32_t length = declared != 0 ? declared : static_cast<std::uint32_t>(data.size());
    return std::string(reinterpret_cast<const char*>(&length), 4) + std::string(type, 4) + data;
}

// The .glb our export makes of `polygons`; empty when it cannot.
std::string exportedGlb(const std::vector<PolygonSpec>& polygons) {
    InstanceMesh mesh;
    const std::string meshPath =
        (std::filesystem::temp_directory_path() / "zoseed-glb.prm").string();
    {
        std::ofstream out(meshPath, std::ios::binary);
        out << prmBytes(polygons, 4);
    }
    const bool loaded = mesh.load(meshPath, MeshForm::Prm);
    std::filesystem::remove(meshPath);
    std::string glb;
    if (!loaded || !encodeGltf(mesh, "model.prm", GltfForm::Binary, {}, glb)) return {};
    return glb;
}

// The export `glb` and its variants, each named `prefix` and what it is.
void addGlbVariants(const std::string& prefix, const std::string& glb, std::vector<Seed>& seeds) {
    if (glb.empty()) return;
    std::uint32_t jsonLength;
    std::memcpy(&jsonLength, glb.data() + 12, 4);
    std::string json = glb.substr(20, jsonLength);
    json.erase(json.find_last_not_of(' ') + 1);
    const std::string bin = glb.substr(28 + std::size_t{jsonLength});
    const std::string length = std::to_string(bin.size());
    const std::string buffers = R"("buffers":[{"byteLength":)" + length + "}]";
    const auto withBuffers = [&](const std::string& replacement) {
        std::string changed = json;
        const std::size_t at = changed.find(buffers);
        if (at != std::string::npos) changed.replace(at, buffers.size(), replacement);
        return changed;
    };
    const std::string special = "zotools:glb-binary-chunk/" + length;
    const std::string binChunk = chunkOf("BIN", bin);
    const auto size = static_cast<std::uint32_t>(glb.size());
    std::string generator = json;
    if (const std::size_t at = generator.find("zoexport"); at != std::string::npos)
        generator.replace(at, 8, special);
    const Seed variants[] = {
        {"exact", glb},
        {"header-longer", glbOf(json, binChunk, true, size + 4)},
        {"header-shorter", glbOf(json, binChunk, true, size - 4)},
        {"file-longer", glb + std::string(4, '\0')},
        {"json-past-end", glbOf(json, binChunk, true, 0).replace(12, 4, "\xF0\xFF\xFF\x7F", 4)},
        {"bin-past-end", glbOf(json, chunkOf("BIN", bin, size))},
        {"bin-cut", glbOf(json, chunkOf("BIN", bin).substr(0, 8 + bin.size() - 4))},
        {"json-misaligned",
         glbOf(json + std::string(json.size() % 4 == 3 ? 2 : 1, ' '), binChunk, false)},
        {"bin-misaligned", glbOf(json, chunkOf("BIN", bin + std::string(2, '\0')))},
        {"bin-empty", glbOf(json, chunkOf("BIN", ""))},
        {"bin-not-last", glbOf(json, binChunk + chunkOf("XTRA", std::string(4, '\0')))},
        {"two-buffers",
         glbOf(withBuffers(R"("buffers":[{"byteLength":)" + length + R"(},{"byteLength":4}])"),
               binChunk)},
        {"buffer-too-long",
         glbOf(withBuffers(R"("buffers":[{"byteLength":)" + std::to_string(bin.size() + 4) + "}]"),
               binChunk)},
        {"buffer-empty", glbOf(withBuffers(R"("buffers":[{"byteLength":0}])"), binChunk)},
        {"buffer-special-uri", glbOf(withBuffers(R"("buffers":[{"byteLength":)" + length +
                                                 R"(,"uri":")" + special + "\"}]"),
                                     binChunk)},
        {"special-name-elsewhere", glbOf(generator, binChunk)},
    };
    for (const Seed& seed : variants) seeds.push_back({prefix + seed.name, seed.bytes});
}

// A .glb of our export, whole and as the file-based read must tell apart
// from one laid out exactly: header and file of other lengths, chunks
// running past the end or ending off a 4-byte boundary, a chunk after the
// binary one, more buffers than one and buffers named as the import names
// those it reads from the file. Of a small model, which the fuzzer runs
// quickly, and of one of a quad and a triangle on each of many sheets, a
// primitive each, so that the runs the import sets aside are more than the
// names it gives the buffers: only where that leaves the JSON no longer
// does it rewrite it in place and read the buffers from the file.
std::vector<Seed> glbSeeds() {
    std::vector<Seed> seeds;
    addGlbVariants("small-", exportedGlb(twoPolygons()), seeds);
    std::vector<PolygonSpec> polygons;
    for (std::int16_t sheet = 0; sheet < 24; ++sheet) {
        for (PolygonSpec polygon : twoPolygons()) {
            polygon.texture = sheet;
            polygons.push_back(polygon);
        }
    }
    addGlbVariants("sheets-", exportedGlb(polygons), seeds);
    return seeds;
}

// Small images of every kind the sheet-image reader takes, and one it does not.
std::vector<Seed> imageSeeds() {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 6 * 4; ++i) {
        pixels.insert(pixels.end(), {static_cast<std::uint8_t>(i * 10), 128,
                                     static_cast<std::uint8_t>(255 - i * 10), 200});
    }
    std::vector<Seed> seeds;
    const auto add = [&](const char* name, auto write) {
        std::string bytes;
        write(
            [](void* context, void* data, int size) {
                static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                           static_cast<std::size_t>(size));
            },
            &bytes);
        seeds.push_back({name, bytes});
    };
    add("rgba.png",
        [&](auto f, void* c) { stbi_write_png_to_func(f, c, 6, 4, 4, pixels.data(), 24); });
    add("grey.png",
        [&](auto f, void* c) { stbi_write_png_to_func(f, c, 8, 3, 1, pixels.data(), 8); });
    add("rgb.bmp", [&](auto f, void* c) { stbi_write_bmp_to_func(f, c, 6, 4, 3, pixels.data()); });
    add("rgba.tga", [&](auto f, void* c) { stbi_write_tga_to_func(f, c, 6, 4, 4, pixels.data()); });
    add("rgb.jpg",
        [&](auto f, void* c) { stbi_write_jpg_to_func(f, c, 6, 4, 3, pixels.data(), 90); });
    seeds.push_back({"text", "no image at all"});
    // Where the pre-checks look: a JPEG's tables and scans (a progressive
    // picture, and one with more scans of no data), and the bytes of a table
    // marker where neither format has tables (a JPEG's comment, a PNG's text).
    std::ifstream fixture(ZO_FIXTURES "/sheet_image/progressive.jpg", std::ios::binary);
    const std::string progressive{std::istreambuf_iterator<char>(fixture), {}};
    seeds.push_back({"progressive.jpg", progressive});
    std::string scans;
    for (int i = 0; i < 20; ++i) scans += std::string("\xFF\xDA\0\x08\x01\x01\0\x01\x3F\0", 10);
    seeds.push_back(
        {"more-scans.jpg", progressive.substr(0, progressive.size() - 2) + scans + "\xFF\xD9"});
    const std::string table = std::string("\xFF\xC4\0\x13\0", 5) + std::string(16, '\xFF');
    const std::string jpeg = seeds[4].bytes, png = seeds[0].bytes;
    seeds.push_back(
        {"comment-table.jpg", jpeg.substr(0, 2) + "\xFF\xFE\0\x17" + table + jpeg.substr(2)});
    seeds.push_back({"text-table.png", png.substr(0, 33) + std::string("\0\0\0\x17tEXtk\0", 10) +
                                           table + std::string(4, '\0') + png.substr(33)});
    return seeds;
}

struct Corpus {
    const char* target;
    std::vector<Seed> (*seeds)();
};

// One row per fuzz target.
const Corpus kCorpora[] = {
    {"mesh_load_prm", prmSeeds},     {"mesh_load_ip", ipSeeds},
    {"mesh_save", saveSeeds},        {"placement_load", placementSeeds},
    {"pos_node_load", posNodeSeeds}, {"ai_node_load", aiNodeSeeds},
    {"start_dump", dumpSeeds},       {"start_rotation", rotationSeeds},
    {"remap_spec", specSeeds},       {"skin_remap", skinSeeds},
    {"gltf_decode", gltfSeeds},      {"glb_load", glbSeeds},
    {"sheet_image", imageSeeds},     {"scene_nodes", sceneSeeds},
    {"check_file", checkSeeds},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: fuzz_seeds <folder>\n");
        return 1;
    }
    namespace fs = std::filesystem;
    for (const Corpus& corpus : kCorpora) {
        const fs::path folder = fs::path(argv[1]) / corpus.target;
        fs::create_directories(folder);
        for (const Seed& seed : corpus.seeds()) {
            std::ofstream out(folder / seed.name, std::ios::binary | std::ios::trunc);
            out.write(seed.bytes.data(), static_cast<std::streamsize>(seed.bytes.size()));
            if (!out) {
                std::fprintf(stderr, "Cannot write %s\n", (folder / seed.name).c_str());
                return 1;
            }
        }
    }
    return 0;
}
