#include "gltf/files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <streambuf>

#include "gltf/export.h"
#include "gltf/glb.h"
#include "gltf/import.h"
#include "zo/ascii.h"
#include "zo/file_access.h"
#include "zo/file_array.h"
#include "zo/safe_file.h"
#include "zo/text.h"

namespace zo {

namespace gltfparts {

namespace {

// The scheme of an absolute URI ("http" of "http://..."), empty for a
// relative one. Where paths have drives, one letter before the ':' is a
// drive ("C:/car.bin"), not a scheme; elsewhere it is a scheme like any.
std::string schemeOf(const std::string& uri) {
    const std::size_t colon = uri.find(':');
    if (colon == std::string::npos || colon == 0 || platform::hasDrive(uri)) return {};
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!letter(uri[0])) return {};
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = uri[i];
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
    }
    return uri.substr(0, colon);
}

// The path of a file: URI (file:/path, file:///path, file://localhost/path;
// where paths have drives, one comes after the root's slash,
// file:///C:/car.bin, and elsewhere that is a folder "C:" of the root); empty
// for one of another host.
std::string pathOfFileUri(const std::string& uri) {
    std::string path = uri.substr(5);
    if (path.rfind("//", 0) == 0) {
        const std::size_t slash = path.find('/', 2);
        if (slash == std::string::npos) return {};
        const std::string host = path.substr(2, slash - 2);
        if (!host.empty() && !equalIgnoringCase(host, "localhost")) return {};
        path.erase(0, slash);
    }
    if (path.empty() || path[0] != '/') return {};
    if (platform::hasDrive(std::string_view(path).substr(1))) path.erase(0, 1);
    return path;
}

std::string expandBufferPath(const std::string& uri, void* user) {
    BufferFiles& files = *static_cast<BufferFiles*>(user);
    if (files.reported || uri.empty()) return {};
    if (files.glb && uri.rfind(kGlbChunkUri, 0) == 0) return uri;
    const std::string scheme = schemeOf(uri);
    if (scheme.empty()) return platform::isAbsolutePath(uri) ? uri : files.folder + uri;
    if (equalIgnoringCase(scheme, "file")) {
        std::string path = pathOfFileUri(uri);
        if (!path.empty()) return path;
    }
    reportMessage("Error: File '%s' names the buffer '%s', which is no file it can read.\n",
                  files.gltf.c_str(), reportedName(uri).c_str());
    files.reported = true;
    return {};
}

bool bufferFileExists(const std::string& path, void*) { return !path.empty(); }

// A buffer of a .glb's binary chunk, by its URI glbChunkUri(length): its
// first `length` bytes, straight from the file into the reader's buffer.
bool readChunkBuffer(std::vector<unsigned char>* out, const std::string& uri, BufferFiles& files) {
    // The length is the chunk's own, a 32-bit field: it fits a size_t
    // everywhere, the browser edition's 32 bits included.
    std::size_t length = 0;
    const char* const digits = uri.data() + kGlbChunkUri.size();
    const auto [end, fault] = std::from_chars(digits, uri.data() + uri.size(), length);
    if (fault != std::errc{} || end != uri.data() + uri.size()) return false;
    // One read into the buffer, whose clearing costs less than a second
    // copy through a smaller one.
    out->resize(length);
    platform::adviseFilledWhole(out->data(), out->capacity());
    if (!platform::seekStream(files.glb, files.chunkAt)) {
        reportSystemError("Error while read", files.gltf);
        files.reported = true;
        return false;
    }
    out->resize(std::fread(out->data(), 1, length, files.glb));
    if (std::ferror(files.glb)) {
        reportSystemError("Error while read", files.gltf);
        files.reported = true;
        return false;
    }
    return true;
}

bool readBufferFile(std::vector<unsigned char>* out, std::string*, const std::string& path,
                    void* user) {
    BufferFiles& files = *static_cast<BufferFiles*>(user);
    if (files.reported) return false;
    if (files.glb && path.rfind(kGlbChunkUri, 0) == 0) return readChunkBuffer(out, path, files);
    files.reported = true;
    std::string kind;
    const platform::FileHandle stream = platform::openRegularFile(path, kind);
    if (!stream && !kind.empty()) {
        reportMessage("Error: File '%s' names the buffer '%s', which is %s, not a regular file.\n",
                      files.gltf.c_str(), reportedName(path).c_str(), kind.c_str());
        return false;
    }
    if (!stream) {
        // A refusal of the file like every other, on standard output.
        const int error = errno;
        reportMessage("Error: File '%s' names the buffer '%s', which cannot be read: %s.\n",
                      files.gltf.c_str(), path.c_str(), std::strerror(error));
        return false;
    }
    // Its size is known before a byte is read: one beyond what the buffers
    // may still take is refused unread.
    const std::int64_t size = platform::remainingBytes(stream.get());
    if (size > static_cast<std::int64_t>(files.budget))
        return refuse(path, "is too large for a model's buffer");
    out->clear();
    if (size > 0) {
        out->reserve(static_cast<std::size_t>(size));
        // The reader's own memory, filled here: huge pages, as a mesh's
        // arrays, spare a page fault for every 4 kB of a buffer of megabytes.
        platform::adviseFilledWhole(out->data(), out->capacity());
    }
    unsigned char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stream.get())) > 0) {
        if (n > files.budget - out->size())
            return refuse(path, "is too large for a model's buffer");
        out->insert(out->end(), chunk, chunk + n);
    }
    if (std::ferror(stream.get())) {
        reportSystemError("Error while read", path);
        return false;
    }
    files.budget -= out->size();
    files.reported = false;
    return true;
}

bool refuseBufferWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
    return false;
}

// A stream buffer that hands every byte to a safe save; its failures are the
// save's, reported by its commit.
class SafeFileBuffer : public std::streambuf {
public:
    explicit SafeFileBuffer(SafeFile& file) : file_(file) {}

protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        file_.write(data, static_cast<std::size_t>(size));
        return size;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        file_.write(&byte, 1);
        return c;
    }

private:
    SafeFile& file_;
};

}  // namespace

std::string uriOf(const std::string& name) {
    return percentEncoded(name, [](unsigned char b) {
        return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
               b == '-' || b == '.' || b == '_' || b == '~';
    });
}

void readBuffersThrough(tinygltf::TinyGLTF& reader, BufferFiles& files) {
    reader.SetFsCallbacks(
        {bufferFileExists, expandBufferPath, readBufferFile, refuseBufferWrite, &files});
}

}  // namespace gltfparts

using namespace gltfparts;

GltfForm gltfFormOf(const std::string& name) {
    switch (fileKindOf(name)) {
        case FileKind::GltfText:
            return GltfForm::Text;
        case FileKind::GltfBinary:
            return GltfForm::Binary;
        default:
            return GltfForm::None;
    }
}

std::string gltfImageName(const std::string& path, int sheet) {
    return stemOf(path) + "-sheet-" + sheetMark(sheet) + ".png";
}

bool loadGltf(const std::string& path, InstanceMesh& mesh) {
    const platform::FileHandle stream = platform::openForReading(path);
    if (!stream) {
        reportSystemError("Cant read file", path);
        return false;
    }
    const std::int64_t size = platform::remainingBytes(stream.get());
    if (size > static_cast<std::int64_t>(kLargestFile))
        return refuse(path, "is too large for a model");
    // Read straight into memory of the file's size (and a byte more, to meet
    // the end there), which is taken as a mesh's arrays are; a pipe's bytes
    // are taken as they arrive.
    std::size_t capacity = size >= 0 ? static_cast<std::size_t>(size) + 1 : 65536;
    FileArray<unsigned char> bytes = makeFileArray<unsigned char>(capacity);
    std::size_t length = 0;
    const auto readTo = [&](std::size_t end) {
        while (length < end) {
            const std::size_t n = std::fread(bytes.get() + length, 1, end - length, stream.get());
            if (n == 0) break;
            length += n;
        }
    };
    // The rest of the file, the bytes then whole: their length; nothing, with
    // the file reported, when it cannot be read or is too large.
    const auto readAll = [&]() -> std::optional<std::size_t> {
        for (;;) {
            if (length == capacity) {
                if (length > kLargestFile) {
                    refuse(path, "is too large for a model");
                    return std::nullopt;
                }
                const std::size_t grown = std::min(2 * capacity, kLargestFile + 1);
                FileArray<unsigned char> bigger = makeFileArray<unsigned char>(grown);
                std::memcpy(bigger.get(), bytes.get(), length);
                bytes = std::move(bigger);
                capacity = grown;
            }
            const std::size_t before = length;
            readTo(capacity);
            if (length == before) break;
        }
        if (std::ferror(stream.get())) {
            reportSystemError("Error while read", path);
            return std::nullopt;
        }
        if (length > kLargestFile) {
            refuse(path, "is too large for a model");
            return std::nullopt;
        }
        return length;
    };
    const GltfForm form = gltfFormOf(path);
    const auto release = [&bytes] { bytes.reset(); };
    // A .glb of ours laid out exactly needs, before the reader, only its
    // head: the reader may then take the binary chunk from the file itself.
    if (form == GltfForm::Binary && size >= 0) {
        readTo(std::min(kGlbJsonAt, capacity - 1));
        const std::string_view first(reinterpret_cast<const char*>(bytes.get()), length);
        if (length == kGlbJsonAt && glbHeadLength(first) <= static_cast<std::uint64_t>(size)) {
            readTo(static_cast<std::size_t>(glbHeadLength(first)));
            const std::string_view head(reinterpret_cast<const char*>(bytes.get()), length);
            if (const std::optional<GlbBinChunk> chunk =
                    exactBinChunk(head, static_cast<std::uint64_t>(size))) {
                // The rest into the same memory, which the import already
                // points into: as far as the file's size went.
                const auto readRest = [&]() -> std::optional<std::size_t> {
                    readTo(capacity);
                    if (!std::ferror(stream.get())) return length;
                    reportSystemError("Error while read", path);
                    return std::nullopt;
                };
                GlbRest rest{length, stream.get(), chunk->at, chunk->length, readRest};
                return decodeBytes(bytes.get(), static_cast<std::size_t>(size), path, form, mesh,
                                   release, bytes.get(), &rest);
            }
        }
    }
    const std::optional<std::size_t> whole = readAll();
    if (!whole) return false;
    return decodeBytes(bytes.get(), *whole, path, form, mesh, release, bytes.get());
}

bool saveGltf(const InstanceMesh& mesh, const std::string& meshPath, const std::string& path,
              const std::vector<GltfSheetImage>& images) {
    const GltfForm form = gltfFormOf(path);
    if (!checkPolygons(mesh, meshPath)) return false;
    tinygltf::Model model;
    const BufferPlan plan = buildModel(mesh, form, images, model);
    return saveModelFiles(model, plan.quads, form, path, images, bytesOf(plan));
}

bool gltfparts::saveModelFiles(tinygltf::Model& model, const QuadRuns& quads, GltfForm form,
                               const std::string& path, const std::vector<GltfSheetImage>& images,
                               const BufferBytes& bytes) {
    // One transaction for the file and those beside it: all or none.
    SafeFileGroup group;
    SafeFile* file = group.open(path);
    if (!file) return false;
    if (form == GltfForm::Binary) {
        // Straight into the file: no copy of a model of megabytes in memory.
        SafeFileBuffer buffer(*file);
        std::ostream stream(&buffer);
        writeGlb(model, quads, bytes, stream);
        return group.commit();
    }

    // A .gltf's buffer goes into <stem>.bin beside it, as it is: the writer
    // would embed it as a data URI, a third larger and slow to encode and to
    // read back. So the document holds no bytes of it, only the file's URI
    // and length.
    nlohmann::json document = gltfDocumentOf(model, false);
    markQuadRuns(document, quads);
    const std::string binName = stemOf(path) + ".bin";
    if (bytes.size != 0) {
        nlohmann::json& buffer = document["buffers"][0];
        buffer["uri"] = uriOf(binName);
        buffer["byteLength"] = bytes.size;
    }
    const std::string json = withQuadRuns(gltfText(document), quads, true);
    file->write(json.data(), json.size());
    return writeBesideGltf(group, path, images, bytes) && group.commit();
}

bool gltfparts::writeBesideGltf(SafeFileGroup& group, const std::string& path,
                                const std::vector<GltfSheetImage>& images,
                                const BufferBytes& bytes) {
    const std::string folder = folderPrefix(path);
    if (bytes.size != 0) {
        SafeFile* bin = group.open(folder + stemOf(path) + ".bin");
        if (!bin) return false;
        BufferWriter out(
            [bin](const unsigned char* data, std::size_t size) { bin->write(data, size); });
        bytes.write(out);
    }
    for (const GltfSheetImage& image : images) {
        SafeFile* picture = group.open(folder + image.uri);
        if (!picture) return false;
        picture->write(image.png.data(), image.png.size());
    }
    return true;
}

}  // namespace zo
