// The bundled sample model and sample track are what their generators write,
// and the mesh programs take the model through a full round trip and through
// the manual's first chapter as that chapter shows.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "scratch.h"
#include "tool_runner.h"

using namespace testsupport;

#ifndef ZO_SAMPLE_MODEL
#error "ZO_SAMPLE_MODEL must name the bundled sample model"
#endif
#ifndef ZO_SAMPLE_GENERATOR
#error "ZO_SAMPLE_GENERATOR must name the sample generator"
#endif
#if !defined(ZO_TRACK_GENERATOR) || !defined(ZO_SAMPLE_DIR)
#error "ZO_TRACK_GENERATOR and ZO_SAMPLE_DIR must name the track generator and the samples' folder"
#endif
#ifndef ZO_MANUAL
#error "ZO_MANUAL must name the user manual"
#endif

namespace {

// The generator is given only the model's path; the pictures are expected beside it, in the same
// folder. The quotes keep a path with blanks in one piece for the shell.
TEST(Sample, GeneratorReproducesTheBundledModelAndItsSheetPictures) {
    ScratchDir dir;
    const std::string command =
        std::string(ZO_SAMPLE_GENERATOR) + " '" + dir.file("box.prm") + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readBytes(dir.file("box.prm")), readBytes(ZO_SAMPLE_MODEL));
    for (const char* name : {"boxa.bmp", "boxb.bmp"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readBytes(dir.file(name)), readBytes(std::string(ZO_SAMPLE_DIR) + "/" + name));
    }
}

// Unlike the model's generator, this one takes a folder and picks the file names itself.
TEST(Sample, GeneratorReproducesTheBundledTrack) {
    ScratchDir dir;
    const std::string command =
        std::string(ZO_TRACK_GENERATOR) + " '" + dir.path().string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name :
         {"tree.prm", "cone.prm", "ramp.prm", "track.fin", "track.pan", "track.fan"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readBytes(dir.file(name)), readBytes(std::string(ZO_SAMPLE_DIR) + "/" + name));
    }
}

// The report is taken from the expanded file, so a fault in zoexpand would show here too. The
// counts must add up: 2 + 2 textured and 3 solid colored polygons make the 7.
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

// One command of the chapter TRY IT ("  $ zocount box.prm") and the lines
// shown below it, up to the next empty line.
struct ShownRun {
    // The program's name, then its arguments; never empty for a usable run, as the test takes the
    // first word off.
    std::vector<std::string> command;
    std::string out;
};

std::vector<ShownRun> tryItRuns() {
    std::ifstream manual(ZO_MANUAL);
    EXPECT_TRUE(manual) << "cannot read " << ZO_MANUAL;
    std::vector<ShownRun> runs;
    bool inChapter = false;
    ShownRun* open = nullptr;
    for (std::string line; std::getline(manual, line);) {
        if (line == "0. TRY IT")
            inChapter = true;
        else if (inChapter && line == "1. FILE KINDS")
            break;
        if (!inChapter) continue;
        if (line.starts_with("  $ ")) {
            ShownRun& run = runs.emplace_back();
            std::istringstream words(line.substr(4));
            // A word in single quotes, as the manual quotes specifications,
            // reaches the program without them, as from a shell.
            for (std::string word; words >> word;) {
                if (word.size() >= 2 && word.front() == '\'' && word.back() == '\'')
                    word = word.substr(1, word.size() - 2);
                run.command.push_back(word);
            }
            open = &run;
        } else if (line.empty()) {
            open = nullptr;
        } else if (open) {
            open->out += line.substr(line.starts_with("  ") ? 2 : 0) + "\n";
        }
    }
    return runs;
}

// All commands run in one folder and in the manual's order, so a later one can use the files that
// an earlier one made.
TEST(Sample, TryItChapterShowsWhatTheProgramsPrint) {
    ScratchDir dir;
    writeBytes(dir.path() / "box.prm", readBytes(ZO_SAMPLE_MODEL));
    const std::vector<ShownRun> runs = tryItRuns();
    // Without this check, a renamed chapter heading would leave nothing to run and the loop would
    // pass without testing a single command.
    ASSERT_FALSE(runs.empty()) << "the chapter TRY IT shows no command";
    for (const ShownRun& shown : runs) {
        std::string command;
        for (const std::string& word : shown.command) command += word + " ";
        SCOPED_TRACE(command);
        const std::vector<std::string> args(shown.command.begin() + 1, shown.command.end());
        const RunResult r = runTool(shown.command.front(), args, dir.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, shown.out);
        EXPECT_EQ(r.err, "");
    }
    // The walk works on copies; the model it starts from stays as it was.
    EXPECT_EQ(readBytes(dir.path() / "box.prm"), readBytes(ZO_SAMPLE_MODEL));
}

}  // namespace
