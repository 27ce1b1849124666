// Runs a built program as a real process and captures what it did.
//
// The programs are found through one setting, so the same tests can run
// against another build: ZO_TOOL_DIR (the programs' folder; default: this
// build's), ZO_TOOL_PREFIX (a command put before each program, e.g. "wine")
// and ZO_TOOL_SUFFIX (appended to each name, e.g. ".exe").
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    int status = -1;  // exit status; -1 if the program did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs `program` (e.g. "zocount") with `args`, in folder `cwd` when given,
// with no standard input.
RunResult runTool(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& cwd = {});

// True when the programs run under a command prefix such as wine, where
// things only a Linux host offers (symbolic links, tmpfs) do not apply.
bool toolsRunUnderPrefix();

}  // namespace testsupport
