// Runs a built program as a real process and captures what it did.
//
// The programs are found through one setting, so the same tests can run
// against another build: ZO_TOOL_DIR (the programs' folder; default: this
// build's), ZO_TOOL_PREFIX (a command put before each program, e.g. "wine")
// and ZO_TOOL_SUFFIX (appended to each name, e.g. ".exe"). Under a prefix, a
// program that wine could not start at all is started again (see
// prefixDidNotStart); any other failure stands.
//
// With ZO_TOOL_MEMCHECK=1 every program runs under valgrind's memcheck, its
// report kept apart from the program's standard error; any memory error or
// definite or indirect leak fails the running test, with the report in the
// failure message. ZO_TOOL_MEMCHECK_RUNS names a file to which one line per
// such run is appended ("clean" or "errors", the status, the command), so
// that a whole pass can be counted.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace testsupport {

struct RunResult {
    int status = -1;  // exit status; -1 if the program did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

struct RunOptions {
    std::filesystem::path cwd;  // folder to run in; empty: the test's own
    // Run as unprivilegedUser(). When that means leaving root, the program
    // runs from a copy that user can reach, wherever the build lies.
    bool unprivileged = false;
    // Under memcheck or not; empty: as ZO_TOOL_MEMCHECK says. Runs whose
    // choice is made here are not recorded in ZO_TOOL_MEMCHECK_RUNS.
    std::optional<bool> memcheck;
    // Standard output is a pseudo-terminal, as when a person runs the program,
    // rather than a file; raw, so that its bytes come through unchanged.
    bool terminal = false;
    // Variables set in the program's environment, over those of the test.
    std::vector<std::pair<std::string, std::string>> environment;
    // The most address space the program may take, in bytes (not under a
    // command prefix such as wine, nor under memcheck or the sanitizers,
    // which need far more of it themselves).
    std::optional<std::size_t> memoryLimit;
};

// Runs `program` (e.g. "zocount"; a name holding '/' is taken as a path)
// with `args`, with no standard input.
RunResult runTool(const std::string& program, const std::vector<std::string>& args,
                  const RunOptions& options);
// The same, in folder `cwd` when given.
RunResult runTool(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& cwd = {});

// True when a run under the command prefix shows that wine failed to start
// the program at all: nothing on standard output, and standard error opening
// with wine's own report (the programs' messages never do) or, with status 1,
// empty too (the programs never fail without a message). The runner then
// starts the program again, a few times at most.
bool prefixDidNotStart(const RunResult& r);

// True when the programs run under a command prefix such as wine, where
// things only a Linux host offers (symbolic links, tmpfs) do not apply.
bool toolsRunUnderPrefix();

// The user an unprivileged run has: the current one when that is not root,
// else "nobody"; empty when root and there is no such user. Files a test
// prepares for such a run must belong to this user.
struct UserIds {
    uid_t uid;
    gid_t gid;
};
std::optional<UserIds> unprivilegedUser();

// The exit status memcheck gives a run in which it found errors.
inline constexpr int kMemcheckStatus = 86;

}  // namespace testsupport
