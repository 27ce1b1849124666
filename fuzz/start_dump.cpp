// Any bytes as the placement file that zostart lists, read by its own loop:
// the listing must be exactly one line per complete record (the five-line
// block for a start instance), names never read beyond their field, then the
// truncation message when the file ends before its count.
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "zo/file_access.h"
#include "zo/placement_dump.h"
#include "zo/placement_file.h"

using namespace zo;

namespace {

std::string format(const char* pattern, double x, double y, double z) {
    char line[256];
    std::snprintf(line, sizeof line, pattern, x, y, z);
    return line;
}

bool isStart(const std::string& name) {
    static const char kStart[] = "startpos";
    if (name.size() != sizeof kStart - 1) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c =
            name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        if (c != kStart[i]) return false;
    }
    return true;
}

// The lines of one record, written out from its bytes.
std::string listing(const char* record) {
    const std::string name(record, strnlen(record, 24));
    float p[3], a, b;
    std::memcpy(p, record + 24, 12);
    std::memcpy(&a, record + 60, 4);
    std::memcpy(&b, record + 68, 4);
    if (!isStart(name)) {
        const std::string padded =
            name.size() < 8 ? std::string(8 - name.size(), ' ') + name : name;
        return padded + format(".prm at X %g, Y %g, Z %g\n", p[0], p[1], p[2]);
    }
    std::string out = "-----------------\nStartpos instance:\n";
    out += format("STARTPOS        %g %g %g\n", p[0], p[1], p[2]);
    // The rotation itself has a target of its own.
    const float rotation = startRotation(a, b);
    if (rotation == kRotationUnknown) {
        out += "(rotation unknown: Instance points up- or downwards!)\n";
    } else {
        char line[64];
        std::snprintf(line, sizeof line, "STARTROT        %4.2f\n", static_cast<double>(rotation));
        out += line;
    }
    return out + "-----------------\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzsupport::writeScratch("input.fin", data, size);
    const char* bytes = reinterpret_cast<const char*>(data);

    std::uint32_t count = 0;
    if (size >= 4) std::memcpy(&count, bytes, 4);
    const std::size_t available = size >= 4 ? (size - 4) / kPlacementRecordSize : 0;
    const bool complete = size >= 4 && count <= available;
    std::string expected;
    for (std::size_t i = 0; i < (complete ? count : available); ++i) {
        expected += listing(bytes + 4 + i * kPlacementRecordSize);
    }
    if (!complete) expected += "File '" + path + "' is truncated or corrupt.\n";

    const FileHandle stream = openForReading(path);
    FUZZ_CHECK(stream != nullptr);
    fuzzsupport::beginCapture();
    const bool listed = dumpPlacements(stream.get(), path, NameDisplay::AsStored);
    const std::string printed = fuzzsupport::endCapture();
    FUZZ_CHECK(listed == complete);
    FUZZ_CHECK(printed == expected);
    return 0;
}
