// The bundled sample model is what its generator writes, and the mesh
// programs take it through a full round trip.
#include <gtest/gtest.h>

#include "scratch.h"
#include "tool_runner.h"

using namespace testsupport;

#ifndef ZO_SAMPLE_MODEL
#error "ZO_SAMPLE_MODEL must name the bundled sample model"
#endif
#ifndef ZO_SAMPLE_GENERATOR
#error "ZO_SAMPLE_GENERATOR must name the sample generator"
#endif

namespace {

TEST(Sample, GeneratorReproducesTheBundledModel) {
    ScratchDir dir;
    const std::string out = dir.file("box.prm");
    const std::string command = std::string(ZO_SAMPLE_GENERATOR) + " '" + out + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readBytes(out), readBytes(ZO_SAMPLE_MODEL));
}

TEST(Sample, ReportOfTheBundledModel) {
    ScratchDir dir;
    writeBytes(dir.path() / "box.prm", readBytes(ZO_SAMPLE_MODEL));
    ASSERT_EQ(runTool("zoexpand", {"box.prm"}, dir.path()).status, 0);
    const RunResult r = runTool("zocount", {"box.i-p"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Number of polygons:         7\n"
              "Number of vertices:         24\n"
              "Texture references:         2xA, 2xB\n"
              "Solid colored polygons:     3\n"
              "Transparent polygons:       2\n"
              "Env-mapping disabled polys: 1\n"
              "Double-sided polygons:      2\n"
              "Invisible polygons:         0\n"
              "Surface types:              #0\n"
              "Non-solid polygons:         0\n");
}

}  // namespace
