// zocheck's report of a file: the codes of its findings and their
// severities, the findings counted and listed, and the findings written out
// (as lines, as compilers write theirs, or as one JSON document).
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zo/check.h"

namespace zo {

// The one table of codes: a finding's severity comes from here, and a code missing from it stops
// the program in findCounter. Its order is also the order in which folded() lists codes, so moving
// a row moves lines in both the text and the JSON output.
const CheckCode kCheckCodes[] = {
    {"file-kind", Severity::Error},
    {"file-read", Severity::Error},
    {"size-truncated", Severity::Error},
    {"size-trailing", Severity::Warning},
    {"not-finite", Severity::Error},
    {"mesh-header", Severity::Warning},
    {"mesh-vertex-index", Severity::Error},
    {"mesh-fourth-corner", Severity::Warning},
    {"mesh-quad-corner", Severity::Warning},
    {"mesh-texture", Severity::Warning},
    {"mesh-zero-area", Severity::Warning},
    {"mesh-normal-zero", Severity::Warning},
    {"mesh-normal-length", Severity::Warning},
    {"mesh-unused-vertex", Severity::Info},
    {"mesh-duplicate-vertex", Severity::Info},
    {"sheet-missing", Severity::Warning},
    {"sheet-undecodable", Severity::Error},
    {"track-model-missing", Severity::Error},
    {"track-model-case", Severity::Warning},
    {"track-model-twins", Severity::Warning},
    {"track-model-errors", Severity::Error},
    {"track-rotation", Severity::Warning},
    {"track-start-none", Severity::Warning},
    {"track-start-many", Severity::Warning},
    {"track-duplicate", Severity::Warning},
    {"track-name-unterminated", Severity::Warning},
    {"track-name-bytes", Severity::Error},
    {"node-far", Severity::Warning},
};
const std::size_t kCheckCodeCount = std::size(kCheckCodes);

// Both outputs print these words. Info leaves the switch for the last return, which a value
// outside the enumeration would reach too.
const char* severityName(Severity severity) {
    switch (severity) {
        case Severity::Error:
            return "error";
        case Severity::Warning:
            return "warning";
        case Severity::Info:
            break;
    }
    return "info";
}

// Looks among the codes already counted first, then in kCheckCodes, where a match starts a new
// counter at zero. The counter keeps the table's pointer, not the caller's, and folded() relies on
// that. What comes back is an index, which stays good when a later push_back moves the counters.
std::size_t FileReport::findCounter(const char* code) {
    for (std::size_t i = 0; i < counters_.size(); ++i) {
        if (std::strcmp(counters_[i].code, code) == 0) return i;
    }
    for (const CheckCode& known : kCheckCodes) {
        if (std::strcmp(known.code, code) == 0) {
            counters_.push_back({known.code, known.severity, 0});
            return counters_.size() - 1;
        }
    }
    // A code outside the table is a fault of the checker itself.
    std::fprintf(stderr, "zocheck: unknown finding code '%s'\n", code);
    std::abort();
}

// Adds the other report's counts in full but lists its findings only up to the limit per code.
// Were the limit 5, a code with 4 findings here and 3 there would list one more and count 7, and
// folded() would then tell of 2 not listed.
void FileReport::append(FileReport&& other) {
    // How many of each code are listed here so far.
    std::vector<std::size_t> listed;
    // Must come before the counts are added below: what is listed is worked out from this report's
    // own count, which runs on past the limit.
    for (const Counter& counter : counters_)
        listed.push_back(std::min(counter.count, kListedPerCode));
    auto indexOf = [&](const char* code) {
        return static_cast<std::size_t>(&counterOf(code) - counters_.data());
    };
    for (const Counter& counter : other.counters_) {
        counters_[indexOf(counter.code)].count += counter.count;
        counts_[static_cast<std::size_t>(counter.severity)] += counter.count;
    }
    // Codes that only the other report had were given counters at the end by the loop above, and
    // none of their findings are listed here yet.
    listed.resize(counters_.size(), 0);
    for (Finding& finding : other.findings_) {
        std::size_t& n = listed[indexOf(finding.code)];
        if (n == kListedPerCode) continue;
        ++n;
        findings_.push_back(std::move(finding));
    }
}

// Goes through the table outside and the counters inside, so the result follows the table and not
// the order in which codes first turned up. The codes are compared as pointers, not as text. A
// code with exactly kListedPerCode findings has nothing folded.
std::vector<FoldedFindings> FileReport::folded() const {
    std::vector<FoldedFindings> out;
    for (const CheckCode& known : kCheckCodes) {
        for (const Counter& counter : counters_) {
            if (counter.code == known.code && counter.count > kListedPerCode)
                out.push_back({counter.code, counter.severity, counter.count - kListedPerCode});
        }
    }
    return out;
}

// Compares the text, so the code may come from any string. One never counted, or unknown, gives 0
// and does not abort.
std::size_t FileReport::countOf(std::string_view code) const {
    for (const Counter& counter : counters_) {
        if (code == counter.code) return counter.count;
    }
    return 0;
}

namespace {

// 3412 as "3,412".
std::string grouped(std::size_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes wherever a multiple of three digits is left: in 3412 at i = 1, with 3 left.
        // Without i > 0, a number such as 123 would begin with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

std::string counted(std::size_t n, const char* one, const char* many) {
    return grouped(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Warnings and infos do not matter here, and an empty list passes.
bool withoutErrors(const std::vector<FileReport>& reports) {
    for (const FileReport& report : reports) {
        if (report.count(Severity::Error) > 0) return false;
    }
    return true;
}

std::string findingsText(const std::vector<FileReport>& reports) {
    std::string out;
    std::size_t totals[kSeverityCount] = {};
    for (const FileReport& report : reports) {
        for (const Finding& finding : report.findings()) {
            out += report.file() + ": ";
            // A finding about the whole file has no place, and its line goes straight from the
            // file to the severity.
            if (!finding.place.empty()) out += finding.place + ": ";
            out += std::string(severityName(finding.severity)) + ": " + finding.message + " [" +
                   finding.code + "]\n";
        }
        for (const FoldedFindings& folded : report.folded()) {
            out += report.file() + ": " + severityName(folded.severity) + ": and " +
                   grouped(folded.count) + " more [" + folded.code + "]\n";
        }
        // These counts include the findings not listed, so the totals can exceed the lines
        // written. The sums are read below by position, which needs Error, Warning and Info to be
        // 0, 1 and 2.
        for (std::size_t s = 0; s < kSeverityCount; ++s)
            totals[s] += report.count(static_cast<Severity>(s));
    }
    out += "Checked " + counted(reports.size(), "file", "files") + ": " +
           counted(totals[0], "error", "errors") + ", " +
           counted(totals[1], "warning", "warnings") + ", " + counted(totals[2], "info", "infos") +
           ".\n";
    return out;
}

std::string findingsJson(const std::vector<FileReport>& reports) {
    using nlohmann::ordered_json;
    // Made an array outright: a default value would be written as null, not [], when there are no
    // reports.
    ordered_json files = ordered_json::array();
    std::size_t totals[kSeverityCount] = {};
    for (const FileReport& report : reports) {
        ordered_json findings = ordered_json::array();
        for (const Finding& finding : report.findings()) {
            // The place is written even when empty, so each finding has the same four keys.
            findings.push_back({{"code", finding.code},
                                {"severity", severityName(finding.severity)},
                                {"message", finding.message},
                                {"place", finding.place}});
        }
        ordered_json more = ordered_json::array();
        for (const FoldedFindings& folded : report.folded()) {
            more.push_back({{"code", folded.code},
                            {"severity", severityName(folded.severity)},
                            {"count", folded.count}});
        }
        for (std::size_t s = 0; s < kSeverityCount; ++s)
            totals[s] += report.count(static_cast<Severity>(s));
        // The entries are evaluated in order: "truncated" has to look at `more` before "notListed"
        // moves it away, or it would be false each time.
        files.push_back({{"file", report.file()},
                         {"numErrors", report.count(Severity::Error)},
                         {"numWarnings", report.count(Severity::Warning)},
                         {"numInfos", report.count(Severity::Info)},
                         {"findings", std::move(findings)},
                         {"truncated", !more.empty()},
                         {"notListed", std::move(more)}});
    }
    const ordered_json document = {{"files", std::move(files)},
                                   {"numErrors", totals[0]},
                                   {"numWarnings", totals[1]},
                                   {"numInfos", totals[2]}};
    // Bytes that are no UTF-8 (a name of a placement, say) are replaced, so
    // that the document is always valid JSON.
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace zo
