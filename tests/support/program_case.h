// One run of a program as a row of a table: the program, its arguments and
// the files its folder holds before; the exit status, both output streams and
// every file there is afterwards. Every program test states its runs this way,
// so that one runner makes the folder, runs the program as a real process and
// checks all of it.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Files by their path relative to the run's folder, with their bytes. A path
// may lead through folders; they are made as needed and not listed.
using Files = std::vector<std::pair<std::string, std::string>>;

struct ProgramCase {
    std::string name;  // the row's name in test listings
    std::string program;
    std::vector<std::string> args;
    Files before;  // files written before the run
    int status;
    std::string out;
    std::string err;
    Files after;  // every file there is afterwards, with its bytes
    // Why the row cannot hold for the Windows programs (run under a command
    // prefix such as wine), if it cannot: the row is skipped there with it.
    const char* notOnWindows = nullptr;
    // Standard output is a terminal (RunOptions::terminal), as when a person
    // runs the program.
    bool onTerminal = false;
};

// A run refused with status 1 that leaves `files`, written before it, exactly
// as they were, with nothing added.
ProgramCase refusedCase(std::string name, std::string program, std::vector<std::string> args,
                        const Files& files, std::string out, std::string err);

// Names the row instead of dumping its bytes.
void PrintTo(const ProgramCase& row, std::ostream* os);

// Runs the row in a fresh scratch folder and checks the status, both streams,
// the bytes of every file of `after` and that no other file is there.
void expectCase(const ProgramCase& row);

// The fixture of a table of rows; each table derives its own, so that its
// tests keep their own name:
//   class FadeTable : public ProgramTable {};
//   TEST_P(FadeTable, Runs) { expectCase(GetParam()); }
//   INSTANTIATE_TEST_SUITE_P(Fade, FadeTable, ::testing::ValuesIn(kCases), caseName);
class ProgramTable : public ::testing::TestWithParam<ProgramCase> {};

// A row's test name: its `name`.
std::string caseName(const ::testing::TestParamInfo<ProgramCase>& info);

}  // namespace testsupport
