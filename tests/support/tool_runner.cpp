#include "tool_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "scratch.h"

#ifndef ZO_DEFAULT_TOOL_DIR
#error "ZO_DEFAULT_TOOL_DIR must name the folder of the built programs"
#endif

namespace testsupport {
namespace {

std::string setting(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : fallback;
}

std::vector<std::string> splitWords(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

bool memcheckRequested() { return setting("ZO_TOOL_MEMCHECK", "0") == "1"; }

std::string commandLine(const std::vector<std::string>& words) {
    std::string line;
    for (const auto& word : words) {
        if (!line.empty()) line += ' ';
        line += '\'' + word + '\'';
    }
    return line;
}

// Checks memcheck's report of one run: a failure of the running test on any
// error it counted, or when it left no report at all (it did not run).
// Returns whether the run was clean.
bool checkMemcheckReport(const std::string& logPath, int status, const std::string& command) {
    std::string log;
    try {
        log = readBytes(logPath);
    } catch (const std::runtime_error&) {
    }
    static const std::regex kSummary("ERROR SUMMARY: ([0-9]+) errors");
    std::smatch match;
    const bool summarised = std::regex_search(log, match, kSummary);
    const bool clean = summarised && match[1] == "0" && status != kMemcheckStatus;
    if (!summarised) {
        ADD_FAILURE() << "memcheck left no report for " << command << " (is valgrind installed?)\n"
                      << log;
    } else if (!clean) {
        ADD_FAILURE() << "memcheck found errors in " << command << ":\n" << log;
    }
    return clean;
}

void recordMemcheckRun(bool clean, int status, const std::string& command) {
    const std::string path = setting("ZO_TOOL_MEMCHECK_RUNS", "");
    if (path.empty()) return;
    const std::string line = std::string(clean ? "clean" : "errors") + ' ' +
                             std::to_string(status) + ' ' + command + '\n';
    // One write of a short line to a file opened for appending: the lines of
    // tests running side by side do not mix.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        ADD_FAILURE() << "cannot append to " << path;
        return;
    }
    const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
    if (written != static_cast<ssize_t>(line.size())) ADD_FAILURE() << "cannot append to " << path;
}

// A copy of `program` that any user may run, for a run that drops root's
// privileges: the user it becomes may not be able to enter the folders on the
// way to the program itself (a checkout inside a folder of mode 0700, as a
// home folder or a container's /root is). The copies live in one folder of
// the system's temporary folder, open to everyone, until the tests end; each
// program is copied once.
std::string reachableCopy(const std::filesystem::path& program) {
    namespace fs = std::filesystem;
    static const ScratchDir folder;
    static std::map<std::string, std::string> copies;
    const auto known = copies.find(program.string());
    if (known != copies.end()) return known->second;

    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(folder.path(), open);
    // One subfolder per copy, so that each keeps its program's own name.
    const fs::path place = folder.path() / std::to_string(copies.size());
    fs::create_directory(place);
    fs::permissions(place, open);
    const fs::path copy = place / program.filename();
    fs::copy_file(program, copy);
    fs::permissions(copy, open);
    return copies.emplace(program.string(), copy.string()).first->second;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// How many times a program that wine could not start is tried.
constexpr int kStartAttempts = 3;

}  // namespace

bool prefixDidNotStart(const RunResult& r) {
    if (!r.out.empty()) return false;
    // Now and then wine ends a program within its own start-up, before the
    // program runs, with status 1 and not a byte on either stream. No
    // program ends so by itself: each of its refusals prints a line.
    if (r.status == 1 && r.err.empty()) return true;
    for (const char* start : {"wine: ", "wine client error", "wineserver: "}) {
        if (r.err.rfind(start, 0) == 0) return true;
    }
    return false;
}

bool toolsRunUnderPrefix() { return !setting("ZO_TOOL_PREFIX", "").empty(); }

std::optional<UserIds> unprivilegedUser() {
    if (::geteuid() != 0) return UserIds{::geteuid(), ::getegid()};
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) return std::nullopt;
    return UserIds{nobody->pw_uid, nobody->pw_gid};
}

RunResult runTool(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& cwd) {
    RunOptions options;
    options.cwd = cwd;
    return runTool(program, args, options);
}

RunResult runTool(const std::string& program, const std::vector<std::string>& args,
                  const RunOptions& options) {
    const bool memcheck = options.memcheck.value_or(memcheckRequested());
    if (memcheck && toolsRunUnderPrefix()) {
        throw std::runtime_error("ZO_TOOL_MEMCHECK and ZO_TOOL_PREFIX cannot be combined");
    }
    ScratchDir capture;
    const std::string outPath = capture.file("stdout");
    const std::string errPath = capture.file("stderr");
    const std::string logPath = capture.file("memcheck.log");

    const std::filesystem::path dir = setting("ZO_TOOL_DIR", ZO_DEFAULT_TOOL_DIR);
    std::vector<std::string> command = splitWords(setting("ZO_TOOL_PREFIX", ""));
    if (memcheck) {
        command = {"valgrind",
                   "--tool=memcheck",
                   "--leak-check=full",
                   "--errors-for-leak-kinds=definite,indirect",
                   "--error-exitcode=" + std::to_string(kMemcheckStatus),
                   "--log-file=" + logPath};
    }
    const std::size_t programAt = command.size();
    command.push_back(program.find('/') != std::string::npos
                          ? program
                          : (dir / (program + setting("ZO_TOOL_SUFFIX", ""))).string());
    command.insert(command.end(), args.begin(), args.end());

    std::optional<UserIds> user;
    if (options.unprivileged) {
        user = unprivilegedUser();
        if (!user) throw std::runtime_error("no unprivileged user to run as");
        // memcheck, running as that user, writes its report here.
        if (::chown(capture.path().c_str(), user->uid, user->gid) != 0) {
            throw std::runtime_error("cannot hand the capture folder to the unprivileged user");
        }
    }
    const bool dropPrivileges = user && ::geteuid() == 0;
    if (dropPrivileges) command[programAt] = reachableCopy(command[programAt]);

    std::vector<char*> argv;
    for (auto& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    const auto runOnce = [&] {
        int terminal = -1, terminalSide = -1;
        if (options.terminal) {
            termios raw{};
            ::cfmakeraw(&raw);
            if (::openpty(&terminal, &terminalSide, nullptr, &raw, nullptr) != 0) {
                throw std::runtime_error("no pseudo-terminal");
            }
        }
        const pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            // A program starts as from a person's shell, Ctrl-C and SIGQUIT
            // heard, even where the tests run in the background of one that
            // ignores them.
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGQUIT, SIG_DFL);
            if (options.terminal) ::close(terminal);
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = options.terminal
                                ? terminalSide
                                : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0 || err < 0) ::_exit(126);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            if (dropPrivileges && (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 ||
                                   ::setuid(user->uid) != 0)) {
                ::_exit(126);
            }
            if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
            for (const auto& [name, value] : options.environment) {
                if (::setenv(name.c_str(), value.c_str(), 1) != 0) ::_exit(126);
            }
            if (options.memoryLimit) {
                const rlimit limit{*options.memoryLimit, *options.memoryLimit};
                if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
            }
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        RunResult once;
        if (options.terminal) {
            // The terminal's other side reads until the program has closed it
            // (then a read fails with EIO).
            ::close(terminalSide);
            char block[4096];
            for (;;) {
                const ssize_t got = ::read(terminal, block, sizeof block);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) break;
                once.out.append(block, static_cast<std::size_t>(got));
            }
            ::close(terminal);
        }
        int wstatus = 0;
        while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
        once.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
        if (!options.terminal) once.out = readBytes(outPath);
        once.err = readBytes(errPath);
        return once;
    };
    RunResult result = runOnce();
    // Now and then wine fails to start a program at all. The program has then
    // done nothing, so it is started again, a few times at most; a program
    // that started and failed is never run twice.
    for (int attempt = 1;
         attempt < kStartAttempts && toolsRunUnderPrefix() && prefixDidNotStart(result);
         ++attempt) {
        const std::string why =
            result.err.empty() ? "status 1 and no output" : firstLine(result.err);
        std::fprintf(stderr, "%s did not start (%s); starting it again\n",
                     command[programAt].c_str(), why.c_str());
        result = runOnce();
    }
    if (memcheck) {
        const std::string shown =
            commandLine(std::vector<std::string>(command.begin() + programAt, command.end()));
        const bool clean = checkMemcheckReport(logPath, result.status, shown);
        if (!options.memcheck) recordMemcheckRun(clean, result.status, shown);
    }
    return result;
}

}  // namespace testsupport
