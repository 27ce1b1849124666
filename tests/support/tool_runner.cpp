#include "tool_runner.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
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

}  // namespace

bool toolsRunUnderPrefix() { return !setting("ZO_TOOL_PREFIX", "").empty(); }

RunResult runTool(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& cwd) {
    const std::filesystem::path dir = setting("ZO_TOOL_DIR", ZO_DEFAULT_TOOL_DIR);
    std::vector<std::string> command = splitWords(setting("ZO_TOOL_PREFIX", ""));
    command.push_back((dir / (program + setting("ZO_TOOL_SUFFIX", ""))).string());
    command.insert(command.end(), args.begin(), args.end());

    ScratchDir capture;
    const std::string outPath = capture.file("stdout");
    const std::string errPath = capture.file("stderr");

    std::vector<char*> argv;
    for (auto& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    RunResult result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.out = readBytes(outPath);
    result.err = readBytes(errPath);
    return result;
}

}  // namespace testsupport
