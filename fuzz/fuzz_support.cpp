/*
 * Gives fuzz targets a private folder for their files, a capture of standard output, and a second
 * reading of the mesh layouts to hold the library's results against. One static object owns the
 * folder and silences standard output, and each scratch path comes from it. For a load, checkLoad
 * decodes the same bytes itself, compares outcome and counts, then hands a successful mesh to
 * checkHolds for the contents. A failed check ends the process. Captures share file-level state,
 * so they must come in pairs and cannot nest.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <stdio.h>
#include <stdlib.h>

#include "mesh_bytes.h"

using namespace zo;

namespace fuzzsupport {
namespace {

namespace fs = std::filesystem;

// The process's temporary folder. The library's messages to standard output
// are discarded: at thousands of runs a second they would only bury the
// fuzzer's own report, which goes to standard error.
class Scratch {
public:
    Scratch() {
        std::freopen("/dev/null", "w", stdout);
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zofuzz-XXXXXX";
        // mkdtemp overwrites the X characters in place, so it needs a writable, zero-terminated
        // copy of the pattern.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) {
            std::perror("Cannot make the fuzz target's temporary folder");
            std::abort();
        }
        path_ = name.data();
    }
    ~Scratch() {
        // The error_code overload reports a failed removal through ec instead of throwing, which
        // would end the process from within a destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy's destructor would remove the folder while the other object still hands out paths in
    // it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

Scratch& scratch() {
    static Scratch instance;
    return instance;
}

// Made before the first input, so that a target printing before it takes any
// file name is silenced all the same.
[[maybe_unused]] const Scratch& madeAtStart = scratch();

// Reads little-endian, so bytes 34 12 (hex) give 0x1234. The casts to unsigned char keep bytes
// from 0x80 up from being sign-extended. The caller must have checked that the bytes are there.
std::uint16_t u16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t u32(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 4; i-- > 0;) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

template <typename T>
bool sameBytes(const T* a, const T* b, std::size_t n) {
    // An empty array may be a null pointer, which memcmp must not be given even for zero bytes.
    return n == 0 || std::memcmp(a, b, n * sizeof(T)) == 0;
}

}  // namespace

void checkFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

std::string scratchPath(const std::string& name) { return (scratch().path() / name).string(); }

std::string writeScratch(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = scratchPath(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes what is still buffered, so a write that fails only then is caught by the
    // check below.
    out.close();
    FUZZ_CHECK(out.good());
    return path;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    FUZZ_CHECK(in.good());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

// Where standard output went before a capture, and the capture's buffer.
std::FILE* uncaptured = nullptr;
// The memory stream brings these two up to date only when it is flushed or closed.
char* captureBuffer = nullptr;
std::size_t captureSize = 0;

}  // namespace

// The C library's stdout is a variable that may be pointed elsewhere; a
// stream in memory costs no system call, which matters at every input.
void beginCapture() {
    FUZZ_CHECK(uncaptured == nullptr);
    std::fflush(stdout);
    uncaptured = stdout;
    stdout = ::open_memstream(&captureBuffer, &captureSize);
    FUZZ_CHECK(stdout != nullptr);
}

std::string endCapture() {
    FUZZ_CHECK(uncaptured != nullptr);
    // Must come before the buffer is read, since closing settles its address and size. The buffer
    // stays allocated afterwards and is freed here.
    std::fclose(stdout);
    std::string text(captureBuffer, captureSize);
    std::free(captureBuffer);
    captureBuffer = nullptr;
    stdout = uncaptured;
    uncaptured = nullptr;
    return text;
}

DecodedMesh decodeMesh(std::string_view bytes, MeshForm form) {
    DecodedMesh mesh;
    const bool intermediate = form == MeshForm::Intermediate;
    const std::size_t countsAt = intermediate ? 16 : 0;
    // Too short for the counts, so both stay 0.
    if (bytes.size() < countsAt + 4) return mesh;
    mesh.polygonCount = u16(bytes, countsAt);
    mesh.vertexCount = u16(bytes, countsAt + 2);
    const std::size_t stride = intermediate ? 68 : 60;
    // Two polygons put the vertices at 0 + 4 + 2 * 60 = 124 in the Prm form and at 16 + 4 + 2 * 68
    // = 156 in the Intermediate form.
    const std::size_t verticesAt = countsAt + 4 + stride * mesh.polygonCount;
    // Only missing bytes make a mesh incomplete; trailing ones are ignored. The counts already
    // read are kept on this return, as checkLoad compares them after a failed load too.
    if (bytes.size() < verticesAt + 24 * std::size_t{mesh.vertexCount}) return mesh;
    mesh.complete = true;
    mesh.polygons.resize(mesh.polygonCount);
    // Resizing fills with zeros, which is what the Prm form keeps here.
    mesh.extraValue.resize(mesh.polygonCount);
    mesh.surfaceType.resize(mesh.polygonCount);
    for (std::size_t i = 0; i < mesh.polygonCount; ++i) {
        const std::size_t at = countsAt + 4 + stride * i;
        std::memcpy(&mesh.polygons[i], bytes.data() + at, 60);
        if (intermediate) {
            mesh.extraValue[i] = u32(bytes, at + 60);
            mesh.surfaceType[i] = static_cast<std::int32_t>(u32(bytes, at + 64));
        }
    }
    mesh.vertices.resize(mesh.vertexCount);
    for (std::size_t i = 0; i < mesh.vertexCount; ++i) {
        std::memcpy(&mesh.vertices[i], bytes.data() + verticesAt + 24 * i, 24);
    }
    return mesh;
}

// Needs arrays as long as the counts say. An incomplete decodeMesh result can have counts above
// zero with empty arrays, so it must not be passed.
std::string encodeMesh(const DecodedMesh& mesh, MeshForm form) {
    testsupport::MeshRecords records;
    for (std::size_t i = 0; i < mesh.polygonCount; ++i) {
        records.polygons.emplace_back(reinterpret_cast<const char*>(&mesh.polygons[i]),
                                      sizeof(MeshPolygon));
        records.extraValue.push_back(mesh.extraValue[i]);
        records.surfaceType.push_back(mesh.surfaceType[i]);
    }
    for (std::size_t i = 0; i < mesh.vertexCount; ++i) {
        records.vertices.emplace_back(reinterpret_cast<const char*>(&mesh.vertices[i]),
                                      sizeof(MeshVertex));
    }
    return testsupport::meshFileBytes(records, form == MeshForm::Intermediate);
}

void checkHolds(const InstanceMesh& mesh, const DecodedMesh& expected) {
    FUZZ_CHECK(mesh.isValid());
    // The counts are compared first because the lengths of the comparisons below come from
    // `expected`.
    FUZZ_CHECK(mesh.polygonCount == expected.polygonCount);
    FUZZ_CHECK(mesh.vertexCount == expected.vertexCount);
    FUZZ_CHECK(sameBytes(mesh.polygons.get(), expected.polygons.data(), expected.polygonCount));
    FUZZ_CHECK(sameBytes(mesh.extraValue.get(), expected.extraValue.data(), expected.polygonCount));
    FUZZ_CHECK(
        sameBytes(mesh.surfaceType.get(), expected.surfaceType.data(), expected.polygonCount));
    FUZZ_CHECK(sameBytes(mesh.vertices.get(), expected.vertices.data(), expected.vertexCount));
}

void checkLoad(const InstanceMesh& mesh, bool loaded, std::string_view bytes, MeshForm form) {
    const DecodedMesh expected = decodeMesh(bytes, form);
    FUZZ_CHECK(loaded == expected.complete);
    // A failed load keeps the counts it read (a fresh mesh's zeros when the
    // file is too short for them).
    FUZZ_CHECK(mesh.polygonCount == expected.polygonCount &&
               mesh.vertexCount == expected.vertexCount);
    if (loaded) {
        checkHolds(mesh, expected);
    } else {
        FUZZ_CHECK(!mesh.polygons && !mesh.extraValue && !mesh.surfaceType && !mesh.vertices);
    }
}

}  // namespace fuzzsupport
