// Any text as zoskin's specifications, one after the other as on a command
// line (split at zero bytes, which no argument can hold), into a list emptied
// for each input: each accepted specification adds exactly one pair, whose
// areas lie on the sheet and are large enough, and prints warnings only; each
// refused one adds nothing and prints its one message after any warnings.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "remap_run.h"
#include "zo/remap.h"

using namespace zo;

namespace {

bool isWarning(std::string_view line) {
    return line == "ignore tex-lett-trail!" || line == "ignore trail in 'top-left corner'" ||
           line == "ignore trail in 'texture size'";
}

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        FUZZ_CHECK(end != std::string_view::npos);  // every message ends its line
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

void checkArea(const TextureArea& area) {
    for (const float edge : {area.left, area.right, area.top, area.bottom}) {
        FUZZ_CHECK(edge >= 0.0f && edge <= 1.0f);
    }
    FUZZ_CHECK(double{area.right} - double{area.left} >= kMinAreaSize);
    FUZZ_CHECK(double{area.bottom} - double{area.top} >= kMinAreaSize);
    FUZZ_CHECK(area.sheet == kAnySheet || (area.sheet >= 0 && area.sheet <= 9));
}

bool sameArea(const TextureArea& a, const TextureArea& b) {
    return std::memcmp(&a.left, &b.left, 4 * sizeof(float)) == 0 && a.sheet == b.sheet &&
           a.rotated == b.rotated;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    remapList.release();
    std::vector<std::pair<TextureArea, TextureArea>> accepted;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (bool more = true; more;) {
        const std::size_t end = rest.find('\0');
        more = end != std::string_view::npos;
        const std::string_view spec = rest.substr(0, end);
        if (more) rest.remove_prefix(end + 1);

        const int before = remapList.count();
        fuzzsupport::beginCapture();
        const bool added = addSpec(spec);
        const std::string printed = fuzzsupport::endCapture();
        FUZZ_CHECK(remapList.count() == before + (added ? 1 : 0));

        const std::vector<std::string_view> lines = linesOf(printed);
        // A message that quotes the text of a specification holding a line
        // break spans several lines; the rest of the check needs single lines.
        const bool oneLineText = spec.find('\n') == std::string_view::npos;
        if (added) {
            FUZZ_CHECK(before < kMaxRemapSpecs);
            const TextureArea& source = remapList.source(before);
            const TextureArea& target = remapList.target(before);
            checkArea(source);
            checkArea(target);
            FUZZ_CHECK(!source.rotated);
            accepted.emplace_back(source, target);
            for (const std::string_view line : lines) FUZZ_CHECK(isWarning(line));
        } else {
            FUZZ_CHECK(!lines.empty());
            if (oneLineText) {
                for (std::size_t i = 0; i + 1 < lines.size(); ++i) FUZZ_CHECK(isWarning(lines[i]));
                FUZZ_CHECK(!isWarning(lines.back()));
            }
        }
    }
    // Earlier pairs stay as they were added.
    FUZZ_CHECK(remapList.count() == static_cast<int>(accepted.size()));
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        FUZZ_CHECK(sameArea(remapList.source(static_cast<int>(i)), accepted[i].first));
        FUZZ_CHECK(sameArea(remapList.target(static_cast<int>(i)), accepted[i].second));
    }
    remapList.release();
    return 0;
}
