// zocheck's checks of one file by itself, by its kind, and what those
// checks share: the file measured against its counts, and the texts of
// their findings.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check_private.h"
#include "zo/check.h"
#include "zo/file_kind.h"
#include "zo/platform.h"
#include "zo/report.h"

namespace zo {

namespace check_detail {

std::string numbered(const char* what, std::size_t n) {
    std::string text = what;
    text += ' ';
    text += std::to_string(n);
    return text;
}

// Six significant digits without trailing zeros: 0.50 gives "0.5", and 1234567 gives
// "1.23457e+06".
std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Works on its own copy and strips the whole run of line ends, so "text\r\n" gives "text"; breaks
// inside the text stay.
std::string withoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Turns the last collected line into the finding; earlier lines are dropped, and `otherwise`
// serves only when there are none.
void addReadFailure(FileReport& report, const std::vector<ReportLine>& lines,
                    const char* otherwise) {
    report.add("file-read", "",
               lines.empty() ? std::string(otherwise) : withoutLineEnd(lines.back().text));
}

// The handle is a temporary, gone on return: the caller keeps the header and `remaining`, and must
// open the file again to read records.
bool measureFile(const std::string& path, void* header, std::size_t headerSize,
                 std::int64_t& remaining, FileReport& report) {
    return openMeasured(path, header, headerSize, remaining, report) != nullptr;
}

// On success the stream stands just behind the header, ready for the first record. On failure the
// result is null, one finding has been added and `remaining` is untouched.
platform::FileHandle openMeasured(const std::string& path, void* header, std::size_t headerSize,
                                  std::int64_t& remaining, FileReport& report) {
    // Only a regular file is read: a named pipe's writer would be waited for
    // (and a check reads its file twice), a device never ends.
    std::string kind;
    platform::FileHandle stream = platform::openRegularFile(path, kind);
    // A null stream with a `kind` means the path was refused for what it is. This must be tested
    // before the plain open failure below, which takes its reason from errno.
    if (!stream && !kind.empty()) {
        report.add("file-read", "", "is " + kind + ", not a regular file");
        return nullptr;
    }
    if (!stream) {
        report.add("file-read", "", std::string("cannot be opened: ") + std::strerror(errno));
        return nullptr;
    }
    const std::size_t got = std::fread(header, 1, headerSize, stream.get());
    // A short read has two causes, and only ferror tells them apart: a failing device, or a file
    // that simply ends, such as 5 bytes against a header of 12.
    if (got < headerSize) {
        if (std::ferror(stream.get())) {
            report.add("file-read", "", std::string("cannot be read: ") + std::strerror(errno));
        } else {
            report.add("size-truncated", "",
                       "the file holds " + std::to_string(got) + " bytes, fewer than the " +
                           std::to_string(headerSize) + " of its header");
        }
        return nullptr;
    }
    remaining = platform::remainingBytes(stream.get());
    return stream;
}

// `needed` and `remaining` both leave out the header; with a header of 4, 100 bytes left and 152
// needed, the message says 104 against 156.
bool checkSize(std::size_t headerSize, std::int64_t remaining, std::uint64_t needed,
               const char* whatEnds, FileReport& report) {
    // Must come before the cast, which would turn -1 into a huge count and report trailing bytes.
    if (remaining < 0) return true;  // a pipe: its length cannot be told beforehand
    const auto left = static_cast<std::uint64_t>(remaining);
    if (left < needed) {
        report.add("size-truncated", "",
                   "the file holds " + std::to_string(headerSize + left) +
                       " bytes; its count asks for " + std::to_string(headerSize + needed));
        return false;
    }
    // Extra bytes are reported but the result stays true, since all counted records are there.
    if (left > needed) {
        report.add("size-trailing", "",
                   std::to_string(left - needed) + " bytes follow " + whatEnds +
                       "; the suite ignores them, and leaves them out when it writes the file");
    }
    return true;
}

}  // namespace check_detail

using namespace check_detail;

FileReport checkFile(const std::string& path, const CheckOptions& options) {
    FileReport report(path);
    const FileKind kind = fileKindOf(path);
    switch (kind) {
        case FileKind::Prm:
        case FileKind::Intermediate: {
            std::vector<int> sheets;
            // Without a usable mesh the sheet list is not relied on, so the pictures are skipped.
            if (!checkMesh(path, report, sheets)) break;
            if (options.sheetImages) {
                SheetVerdicts verdicts;
                checkSheetPictures(sheets, *options.sheetImages, verdicts, report);
            }
            break;
        }
        case FileKind::Placements: {
            // Required by the call; its result is not used for a single file.
            Extent extent;
            checkPlacements(path, report, nullptr, extent);
            break;
        }
        case FileKind::PosNodes:
        case FileKind::AiNodes:
            checkNodes(path, kind, nullptr, report);
            break;
        default:
            report.add("file-kind", "",
                       "zocheck checks models (.prm, .i-p) and track files (.fin, .pan, .fan), "
                       "not this kind of file");
            break;
    }
    return report;
}

}  // namespace zo
