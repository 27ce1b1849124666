// Any bytes as a file zocheck checks: the first byte chooses the kind (.prm,
// .i-p, .fin checked as a track, .pan, .fan), the rest is the file. Whatever
// the bytes, the check ends; a file shorter than its counts gets the one
// finding size-truncated; every finding has a known code at its severity;
// no code lists more than its share, and the counts per severity are the
// listed findings and the folded ones together, as the text report says.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "zo/check.h"

using namespace zo;

namespace {

const char* const kNames[] = {"f.prm", "f.i-p", "f.fin", "f.pan", "f.fan"};

void checkReport(const FileReport& report) {
    std::size_t listed[kSeverityCount] = {};
    for (const Finding& finding : report.findings()) {
        bool known = false;
        for (std::size_t i = 0; i < kCheckCodeCount; ++i) {
            known = known || (std::strcmp(kCheckCodes[i].code, finding.code) == 0 &&
                              kCheckCodes[i].severity == finding.severity);
        }
        FUZZ_CHECK(known);
        FUZZ_CHECK(report.countOf(finding.code) >= 1);
        ++listed[static_cast<std::size_t>(finding.severity)];
    }
    for (const FoldedFindings& folded : report.folded()) {
        FUZZ_CHECK(report.countOf(folded.code) == kListedPerCode + folded.count);
        listed[static_cast<std::size_t>(folded.severity)] += folded.count;
    }
    for (std::size_t s = 0; s < kSeverityCount; ++s)
        FUZZ_CHECK(listed[s] == report.count(static_cast<Severity>(s)));
    if (report.countOf("size-truncated") > 0) FUZZ_CHECK(report.findings().size() == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t kind = data[0] % std::size(kNames);
    const std::string path = fuzzsupport::writeScratch(kNames[kind], data + 1, size - 1);
    // A model the track may name ("f") is the same bytes.
    fuzzsupport::writeScratch("f.prm", data + 1, size - 1);
    CheckOptions options;
    std::vector<FileReport> reports;
    if (kind == 2) {
        options.models = path.substr(0, path.rfind('/'));
        reports = checkTrack(path, options);
    } else {
        reports.push_back(checkFile(path, options));
    }
    std::size_t lines = 1;
    for (const FileReport& report : reports) {
        checkReport(report);
        lines += report.findings().size() + report.folded().size();
    }
    const std::string text = findingsText(reports);
    std::size_t newlines = 0;
    for (const char c : text) newlines += c == '\n';
    FUZZ_CHECK(newlines >= lines);
    FUZZ_CHECK(!findingsJson(reports).empty());
    return 0;
}
