// The quad runs written into a document's text against the same runs put in
// as values and dumped, compact (.glb) and pretty (.gltf).
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "gltf/export.h"

using namespace zo;
using namespace zo::gltfparts;

namespace {

TEST(GltfQuadRuns, TextRunsAreTheDumpsOwn) {
    // Two meshes, runs on some of their primitives (one of a single run,
    // one of many-digit values), and names that hold quotes and a newline.
    const nlohmann::json document = {
        {"asset", {{"version", "2.0"}}},
        {"meshes",
         {{{"name", "model \"a\"\n"},
           {"primitives", {{{"mode", 4}}, {{"mode", 4}}, {{"mode", 4}, {"extras", {{"x", 1}}}}}}},
          {{"name", "invisible"}, {"primitives", {{{"mode", 4}}}}}}},
        {"extras", {{"zotools", {{"version", 1}}}}}};
    const std::vector<std::uint32_t> one = {0, 1};
    const std::vector<std::uint32_t> many = {4, 2, 10, 1, 2147483647, 3, 99999, 12};
    const QuadRuns quads = {{0, 2, &many}, {1, 0, &one}, {0, 0, &one}};
    for (const bool pretty : {false, true}) {
        SCOPED_TRACE(pretty ? "pretty" : "compact");
        nlohmann::json values = document;
        putQuadRuns(values, quads);
        nlohmann::json marked = document;
        markQuadRuns(marked, quads);
        const std::string expected = pretty ? gltfText(values) : values.dump();
        EXPECT_EQ(withQuadRuns(pretty ? gltfText(marked) : marked.dump(), quads, pretty), expected);
    }
}

}  // namespace
