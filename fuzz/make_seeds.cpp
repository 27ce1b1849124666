// fuzz_seeds: writes the starting corpus of every fuzz target, tiny files
// built with the tests' own encoders, into <folder>/<target>/.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mesh_bytes.h"

using namespace testsupport;

namespace {

struct Seed {
    std::string name;
    std::string bytes;
};

// Two polygons, a textured quad and a solid triangle, with non-zero extras.
std::vector<PolygonSpec> twoPolygons() {
    PolygonSpec quad;
    quad.flags = 0x0001 | 0x0004;
    quad.texture = 2;
    quad.extraValue = 77;
    quad.surfaceType = 5;
    PolygonSpec triangle;
    triangle.texture = -1;
    triangle.extraValue = 0xFFFFFFFF;
    triangle.surfaceType = -2;
    return {quad, triangle};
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
        {"empty", prmBytes({}, 0)},
        {"two-polygons", full},
        {"vertices-only", prmBytes({}, 3)},
        {"one-byte-short", full.substr(0, full.size() - 1)},
        {"trailing-bytes", full + "tail"},
        {"many-polygons", prmBytes(manyPolygons(), 5)},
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

struct Corpus {
    const char* target;
    std::vector<Seed> (*seeds)();
};

// One row per fuzz target.
const Corpus kCorpora[] = {
    {"mesh_load_prm", prmSeeds},
    {"mesh_load_ip", ipSeeds},
    {"mesh_save", saveSeeds},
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
