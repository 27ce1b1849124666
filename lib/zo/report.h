// Where the library's reports go. Every message of the library (a data
// problem, a refused argument, a warning) and every failure of the system it
// reports passes through these two functions. By default they print as printf
// to standard output and as perror to standard error, so a program's own
// printf lines and the library's keep their order. A ReportCapture collects
// them instead, for a caller that shows them its own way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#if defined(__MINGW_PRINTF_FORMAT)
#define ZO_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(__MINGW_PRINTF_FORMAT, formatIndex, firstArgument)))
#elif defined(__GNUC__)
#define ZO_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define ZO_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

namespace zo {

enum class ReportKind {
    Message,      // would have gone to standard output
    SystemError,  // would have gone to standard error
};

// One report, with its text exactly as it would have been printed (the line
// end included), so the texts of one kind joined give the bytes of that stream.
struct ReportLine {
    ReportKind kind;
    std::string text;
    int error = 0;  // a SystemError's errno, for a caller that tells causes apart
};

// A message, formatted as printf does.
void reportMessage(const char* format, ...) ZO_PRINTF_FORMAT(1, 2);

// The system's report of the current errno, as perror(text) prints it:
// "<text>: <the system's text for errno>" and a line end ("<that text>" alone
// when `text` is empty).
void reportSystemError(const std::string& text);
// The same for the text "<lead> '<path>'", e.g. ("Cant write file", path).
void reportSystemError(std::string_view lead, const std::string& path);

// While one lives, the reports made on its thread are collected in it and
// printed nowhere. Captures nest: the innermost one collects; when it goes,
// the one it covered collects again (or printing resumes). Other threads
// print, or collect in their own captures, as before.
class ReportCapture {
public:
    ReportCapture();
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;
    ~ReportCapture();

    const std::vector<ReportLine>& lines() const { return lines_; }
    // Hands the collected reports over and starts an empty collection.
    std::vector<ReportLine> take();

    // Used by the report functions: adds one report.
    void add(ReportKind kind, std::string text, int error = 0) {
        lines_.push_back({kind, std::move(text), error});
    }

private:
    std::vector<ReportLine> lines_;
    ReportCapture* covered_;
};

}  // namespace zo
