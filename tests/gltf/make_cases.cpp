// make_gltf_cases: writes the models whose exports the checks with outside
// tools open: the largest model and a few hundred random ones in both forms,
// from a fixed seed, into the folder given.
#include <cstdio>
#include <filesystem>
#include <string>

#include "largest_mesh.h"
#include "random_mesh.h"
#include "scratch.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("Usage: make_gltf_cases <folder>\n");
        return 1;
    }
    const std::filesystem::path folder = argv[1];
    testsupport::writeBytes(folder / "largest.prm", testsupport::largestMesh());
    testsupport::RandomMesh random(4242u);
    constexpr int kModels = 600;
    for (int i = 0; i < kModels; ++i) {
        const bool intermediate = i % 2 == 1;
        char name[32];
        std::snprintf(name, sizeof name, "random%03d.%s", i, intermediate ? "i-p" : "prm");
        testsupport::writeBytes(folder / name, random.next(intermediate));
    }
    return 0;
}
