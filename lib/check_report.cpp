// zocheck's findings written out: as lines, as compilers write theirs, or as
// one JSON document.
#include <nlohmann/json.hpp>

#include <string>

#include "zo/check.h"

namespace zo {

namespace {

// 3412 as "3,412".
std::string grouped(std::size_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

std::string counted(std::size_t n, const char* one, const char* many) {
    return grouped(n) + " " + (n == 1 ? one : many);
}

}  // namespace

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
            if (!finding.place.empty()) out += finding.place + ": ";
            out += std::string(severityName(finding.severity)) + ": " + finding.message + " [" +
                   finding.code + "]\n";
        }
        for (const FoldedFindings& folded : report.folded()) {
            out += report.file() + ": " + severityName(folded.severity) + ": and " +
                   grouped(folded.count) + " more [" + folded.code + "]\n";
        }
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
    ordered_json files = ordered_json::array();
    std::size_t totals[kSeverityCount] = {};
    for (const FileReport& report : reports) {
        ordered_json findings = ordered_json::array();
        for (const Finding& finding : report.findings()) {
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
