/*
 * Turns a table row into a real program run: the files of `before` are laid out in a scratch
 * folder, the program runs there, and its status, streams and resulting files are compared with
 * the row. The checks do not stop at the first mismatch, so one run reports each difference.
 */
#include "program_case.h"

#include <filesystem>
#include <set>
#include <utility>

#include "scratch.h"
#include "tool_runner.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

// Every file below `folder`, by its path relative to it.
std::set<std::string> filesBelow(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) names.insert(entry.path().lexically_relative(folder).string());
    }
    return names;
}

// The end of a name, short enough to read in a failure message.
std::string tail(const std::string& name) {
    // A 4000-character path is cut to its last 60 characters, which keep the file name; shorter
    // names stay whole.
    return name.substr(name.size() > 60 ? name.size() - 60 : 0);
}

}  // namespace

ProgramCase refusedCase(std::string name, std::string program, std::vector<std::string> args,
                        const Files& files, std::string out, std::string err) {
    // Positional, so the order must match ProgramCase's fields; `files` serves as both `before`
    // and `after`.
    return {std::move(name),
            std::move(program),
            std::move(args),
            files,
            1,
            std::move(out),
            std::move(err),
            files};
}

void PrintTo(const ProgramCase& row, std::ostream* os) { *os << row.name; }

std::string caseName(const ::testing::TestParamInfo<ProgramCase>& info) { return info.param.name; }

void expectCase(const ProgramCase& row) {
    if (row.notOnWindows != nullptr && toolsRunUnderPrefix()) GTEST_SKIP() << row.notOnWindows;
    ScratchDir dir;
    for (const auto& [name, bytes] : row.before) {
        fs::create_directories((dir.path() / name).parent_path());
        writeBytes(dir.path() / name, bytes);
    }
    RunOptions options;
    options.cwd = dir.path();
    options.terminal = row.onTerminal;
    const RunResult r = runTool(row.program, row.args, options);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    std::set<std::string> expected;
    for (const auto& [name, bytes] : row.after) {
        expected.insert(name);
        // With an error code, a path the system cannot look up counts as absent instead of
        // throwing.
        std::error_code missing;
        if (!fs::is_regular_file(dir.path() / name, missing)) {
            ADD_FAILURE() << "no file " << tail(name);
            continue;
        }
        EXPECT_EQ(readBytes(dir.path() / name), bytes) << tail(name);
    }
    // Compares path strings, so `after` must spell names as "a/b.prm", not "./a/b.prm"; leftover
    // empty folders go unnoticed.
    EXPECT_EQ(filesBelow(dir.path()), expected);
}

}  // namespace testsupport
