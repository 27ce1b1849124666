// What would break a model or a track in the game, found before the game:
// zocheck's findings. Each finding has a code (its kind of fault), a
// severity, a place in its file and a message. Findings come from the file's
// own facts and the formats of the suite's manual; where the game's own
// limits are unknown, a message says that the suite does not know.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zo {

enum class Severity {
    Error,    // the file is damaged, or the game cannot use it as it is
    Warning,  // legal, but almost surely a mistake
    Info,     // worth knowing
};
inline constexpr std::size_t kSeverityCount = 3;

// "error", "warning", "info".
const char* severityName(Severity severity);

// Every kind of finding, with its severity.
struct CheckCode {
    const char* code;
    Severity severity;
};
extern const CheckCode kCheckCodes[];
extern const std::size_t kCheckCodeCount;

// A file's findings are listed up to this many of each code; the rest of
// that code are counted only, as one more finding.
inline constexpr std::size_t kListedPerCode = 20;

struct Finding {
    const char* code;
    Severity severity;
    std::string place;  // "polygon 12", "placement 3"; empty for the whole file
    std::string message;
};

// The findings beyond kListedPerCode of one code.
struct FoldedFindings {
    const char* code;
    Severity severity;
    std::size_t count;
};

// The findings of one file.
class FileReport {
public:
    explicit FileReport(std::string file) : file_(std::move(file)) {}

    // Adds a finding of `code` (one of kCheckCodes). `describe` gives its
    // place and message, and is called only while findings of that code are
    // still listed: describe(std::string& place, std::string& message).
    template <class Describe>
    void add(const char* code, Describe&& describe) {
        Counter& counter = counterOf(code);
        ++counts_[static_cast<std::size_t>(counter.severity)];
        if (++counter.count > kListedPerCode) return;
        Finding finding{counter.code, counter.severity, {}, {}};
        describe(finding.place, finding.message);
        findings_.push_back(std::move(finding));
    }
    void add(const char* code, std::string place, std::string message) {
        add(code, [&](std::string& p, std::string& m) {
            p = std::move(place);
            m = std::move(message);
        });
    }

    // Adds the findings of `other` (of the same file) behind these, as if
    // each had been added here.
    void append(FileReport&& other);

    const std::string& file() const { return file_; }
    const std::vector<Finding>& findings() const { return findings_; }
    // Per code with more than kListedPerCode findings, how many more, in the
    // order of kCheckCodes.
    std::vector<FoldedFindings> folded() const;
    // All findings of `severity`, the folded ones included.
    std::size_t count(Severity severity) const {
        return counts_[static_cast<std::size_t>(severity)];
    }
    // How many findings of `code` there are.
    std::size_t countOf(std::string_view code) const;

private:
    struct Counter {
        const char* code;
        Severity severity;
        std::size_t count;
        const char* asked = nullptr;  // the text it was last asked for by
    };
    Counter& counterOf(const char* code) {
        // Findings of one code mostly come in a row, under the same text,
        // or two codes by turns (a polygon's two faults).
        if (code != lastAsked_ && code == previousAsked_) {
            std::swap(last_, previous_);
            std::swap(lastAsked_, previousAsked_);
        } else if (code != lastAsked_) {
            previous_ = last_;
            previousAsked_ = lastAsked_;
            last_ = counters_.size();
            for (std::size_t i = 0; i < counters_.size() && last_ == counters_.size(); ++i)
                if (counters_[i].asked == code) last_ = i;
            if (last_ == counters_.size()) last_ = findCounter(code);
            counters_[last_].asked = code;
            lastAsked_ = code;
        }
        return counters_[last_];
    }
    std::size_t findCounter(const char* code);

    const char* lastAsked_ = nullptr;
    std::size_t last_ = 0;
    const char* previousAsked_ = nullptr;
    std::size_t previous_ = 0;
    std::string file_;
    std::vector<Finding> findings_;
    std::vector<Counter> counters_;
    std::size_t counts_[kSeverityCount] = {};
};

struct CheckOptions {
    // The texture sheets' pictures, "%c" standing for the sheet's letter (as
    // zoexport takes them); none: the pictures are not checked.
    std::optional<std::string> sheetImages;
    // Where a track's models are; none: the placement file's folder.
    std::optional<std::string> models;
};

// Checks one model (.prm, .i-p), placement file or node file (.pan, .fan)
// by itself. A file of another kind gets the finding file-kind.
FileReport checkFile(const std::string& path, const CheckOptions& options);

// Checks a track: the placement file, the models its placements name (each
// model file once, as a report of its own), and the pos-node and AI-node
// files beside it (the same name with .pan and .fan), when they are there.
// The placement file's report comes first, then the node files', then the
// models' in the order the track first names them.
std::vector<FileReport> checkTrack(const std::string& finPath, const CheckOptions& options);

// The reports as lines, one per finding, as compilers write them:
// "box.prm: polygon 12: error: vertex index 70 is past the last vertex (64)
// [mesh-vertex-index]"; the findings beyond those listed as "<file>:
// <severity>: and 3,412 more [<code>]"; then one line of the totals.
std::string findingsText(const std::vector<FileReport>& reports);

// The reports as one JSON document: per file its name, its counts per
// severity, its findings (code, severity, message, place) and the numbers
// of those not listed; and the counts over all files.
std::string findingsJson(const std::vector<FileReport>& reports);

// True when no report holds an error.
bool withoutErrors(const std::vector<FileReport>& reports);

}  // namespace zo
