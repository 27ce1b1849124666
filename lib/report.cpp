/*
 * Sends messages to stdout and system errors to stderr, unless the calling thread has a
 * ReportCapture alive, which then collects them as lines. A thread-local pointer to the innermost
 * capture decides this at each call, so one thread's capture leaves the reports of others alone.
 */
#include "zo/report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "zo/file_access.h"
#include "zo/platform.h"
#include "zo/text.h"

namespace zo {

namespace {

thread_local ReportCapture* activeCapture = nullptr;

std::string formatted(const char* format, std::va_list arguments) {
    std::va_list measuring;
    // The measuring pass uses up its list, so it gets a copy.
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length <= 0) return {};
    // One byte more for vsnprintf's terminator: "abc" measures 3, takes 4, and is 3 again after
    // pop_back.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.pop_back();
    return text;
}

}  // namespace

// Captures nest: each restores the one it covered, so they must end in reverse order, on the
// thread that made them.
ReportCapture::ReportCapture() : covered_(activeCapture) { activeCapture = this; }

ReportCapture::~ReportCapture() { activeCapture = covered_; }

std::vector<ReportLine> ReportCapture::take() { return std::exchange(lines_, {}); }

void reportMessage(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    if (activeCapture == nullptr) {
        std::vprintf(format, arguments);
    } else {
        activeCapture->add(ReportKind::Message, formatted(format, arguments));
    }
    va_end(arguments);
}

std::string reportedName(std::string_view name) {
    if (activeCapture == nullptr && platform::isTerminal(stdout)) return terminalEscaped(name);
    return std::string(name);
}

void reportSystemError(const std::string& text) {
    if (activeCapture == nullptr) {
        std::perror(text.c_str());
        return;
    }
    // Read before anything else can change it.
    const int error = errno;
    std::string line = text;
    // As perror does, an empty text gets no separator.
    if (!line.empty()) line += ": ";
    line += std::strerror(error);
    line += '\n';
    activeCapture->add(ReportKind::SystemError, std::move(line), error);
}

void reportSystemError(std::string_view lead, const std::string& path) {
    std::string text(lead);
    text += " '";
    text += path;
    text += '\'';
    reportSystemError(text);
}

}  // namespace zo
