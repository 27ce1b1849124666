// zocheck: finds what would break a model or a track in the game before the
// game does, and lists it one finding a line, as compilers do.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "zo/check.h"
#include "zo/options.h"

using namespace zo;

namespace {

const char* const kUsage[] = {
    "Usage: zocheck  <file>...  [--json]  [--sheet-images <pattern>]\n",
    "       zocheck  --track <track.fin>  [--models <folder>]  [--json]\n",
    "                [--sheet-images <pattern>]\n\n",
    "  Checks models (.prm, .i-p) and track files (.fin, .pan, .fan) for what\n",
    "  would break them in the game, one line per finding:\n",
    "    <file>: <place>: <error|warning|info>: <message> [<code>]\n\n",
    "Options:\n",
    "  --track <track.fin>       checks a whole track: its placements, the models\n",
    "                            they name and the .pan and .fan files beside it\n",
    "  --models <folder>         where the track's models (<name>.prm) are;\n",
    "                            default: the .fin file's folder\n",
    "  --sheet-images <pattern>  checks the pictures of the sheets the models use,\n",
    "                            %c standing for the sheet's letter (car%c.bmp)\n",
    "  --json                    writes the findings as one JSON document\n\n",
    "Status: 0 without errors, 1 with errors, 2 for a wrong command line.\n",
};

constexpr int kUsageStatus = 2;

int usage() {
    // The lines go through "%s" because the help text itself holds %c, which printf would take for
    // a conversion if a line were the format.
    for (const char* line : kUsage) std::printf("%s", line);
    return kUsageStatus;
}

// What the command line gave: either `files` or `track`, never both once readArguments has
// returned true.
struct Arguments {
    std::vector<std::string> files;
    std::optional<std::string> track;
    CheckOptions options;
    bool json = false;
};

// False, after the usage or an error line, for a command line that is not one.
bool readArguments(int argc, char** argv, Arguments& out) {
    // The tables point into `out`, so options land in its fields directly; an optional that stays
    // empty means its option was not given.
    const ValueOption values[] = {{"--track", &out.track},
                                  {"--models", &out.options.models},
                                  {"--sheet-images", &out.options.sheetImages}};
    const FlagOption flags[] = {{"--json", &out.json}};
    const OptionsRead read = readOptions(argc, argv, values, flags, out.files);
    // A repeated option ends here without the usage text, while a missing value shows it.
    if (read == OptionsRead::GivenTwice) return false;
    // A track run takes no bare files; a run without a track needs at least one file and refuses
    // --models, so `zocheck a.prm --models d` prints the usage. --sheet-images and --json suit
    // both.
    if (read == OptionsRead::MissingValue ||
        (out.track ? !out.files.empty() : out.files.empty() || out.options.models)) {
        usage();
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!readArguments(argc, argv, arguments)) return kUsageStatus;
    std::vector<FileReport> reports;
    if (arguments.track) {
        reports = checkTrack(*arguments.track, arguments.options);
    } else {
        // One report per file, in command-line order.
        for (const std::string& file : arguments.files)
            reports.push_back(checkFile(file, arguments.options));
    }
    const std::string out = arguments.json ? findingsJson(reports) : findingsText(reports);
    // Written by length, not as a format, so a '%' in a file name or message comes out as it is.
    std::fwrite(out.data(), 1, out.size(), stdout);
    return withoutErrors(reports) ? 0 : 1;
}
