// Helpers shared by the tests of the programs that change a mesh in place:
// run a program on a file the test writes, and check that a refused run left
// everything as it was.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "scratch.h"
#include "tool_runner.h"

namespace testsupport {

struct FileRun {
    RunResult result;
    std::string bytes;  // the file's content after the run
};

// Writes `bytes` as `name` in a fresh folder, runs `program` there with
// `args`, and returns what it did together with the file's new content.
inline FileRun runOnFile(const std::string& program, const std::string& name,
                         const std::string& bytes, const std::vector<std::string>& args) {
    ScratchDir dir;
    writeBytes(dir.path() / name, bytes);
    FileRun run{runTool(program, args, dir.path()), ""};
    run.bytes = readBytes(dir.path() / name);
    return run;
}

// A run that must end with status 1 and print exactly `out` and `err`.
struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    std::string err;
};

inline void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// Runs `program` with the case's arguments in a folder holding `files`, and
// checks its output and that every file is exactly as before, with nothing
// added to the folder.
inline void expectRefused(const std::string& program, const RefusedCase& c,
                          const std::vector<std::pair<std::string, std::string>>& files) {
    ScratchDir dir;
    for (const auto& [name, bytes] : files) writeBytes(dir.path() / name, bytes);
    const std::string before = listFolder(dir.path());
    const RunResult r = runTool(program, c.args, dir.path());
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(readBytes(dir.path() / name), bytes) << c.name << ": " << name;
    EXPECT_EQ(listFolder(dir.path()), before) << c.name;
}

}  // namespace testsupport
