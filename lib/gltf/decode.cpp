#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "gltf/common.h"
#include "gltf/extensions.h"
#include "gltf/files.h"
#include "gltf/glb.h"
#include "gltf/import.h"
#include "gltf/import_runs.h"
#include "gltf/json_limits.h"
#include "gltf/side_block.h"
#include "zo/gltf_model.h"

namespace zo {

namespace gltfparts {

namespace {

// tinygltf's messages span lines; a report is one.
std::string oneLine(std::string text) {
    // refuse adds its own full stop, so trailing ones go: "bad.\r\nno data.\n" becomes "bad.; no
    // data".
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += "; ";
        } else if (c != '\r') {
            out += c;
        }
    }
    return out.empty() ? std::string("it cannot be read") : out;
}

// Images are no part of a mesh: the loader keeps their references and never
// decodes them.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*) {
    // Reporting success keeps a picture from failing the load.
    return true;
}

}  // namespace

bool decodeBytes(const unsigned char* bytes, std::size_t size, const std::string& path,
                 GltfForm form, InstanceMesh& mesh, const std::function<void()>& done,
                 unsigned char* writable, GlbRest* rest) {
    if (size > kLargestFile) return refuse(path, "is too large for a model");
    // Of a .glb read only through its binary chunk's header, that head.
    std::string_view all(reinterpret_cast<const char*>(bytes), rest ? rest->filled : size);
    // A .glb without a JSON chunk is left to the reader to refuse.
    const std::string_view text = form == GltfForm::Binary ? splitGlb(all).json : all;
    if (const std::string cause = jsonRefusal(text, size); !cause.empty())
        return refuse(path, cause);
    const auto readRest = [&] {
        if (!rest) return true;
        const std::optional<std::size_t> length = rest->read();
        if (!length) return false;
        all = std::string_view(reinterpret_cast<const char*>(bytes), *length);
        rest = nullptr;
        return true;
    };
    // Only then is it parsed, also to ready it for the reader, which takes
    // the whole file.
    std::string readied;
    if (!prepareDocument(all, form, path, readied)) return false;
    if (!readied.empty() && rest) {
        if (!readRest()) return false;
        readied.clear();
        if (!prepareDocument(all, form, path, readied)) return false;
    }
    RunsAside runs;
    bool chunkNamed = false;
    if (readied.empty()) {
        const GlbParts parts = form == GltfForm::Binary ? splitGlb(all) : GlbParts{};
        const bool wholeGlb = parts.magic && parts.jsonFirst && parts.complete;
        if (form == GltfForm::Text || (wholeGlb && writable != nullptr)) {
            std::optional<std::string> shorter = setRunsAside(
                text, runs, rest ? rest->chunkLength : 0, rest ? &chunkNamed : nullptr);
            if (shorter && form == GltfForm::Text) {
                readied = std::move(*shorter);
            } else if (shorter && shorter->size() <= parts.json.size()) {
                // Into the JSON chunk in place, the rest of it spaces: the
                // binary chunk is not copied again.
                unsigned char* chunk = writable + kGlbJsonAt;
                std::memcpy(chunk, shorter->data(), shorter->size());
                std::memset(chunk + shorter->size(), ' ', parts.json.size() - shorter->size());
                if (chunkNamed) {
                    // The container ends with the JSON: the buffers are
                    // read from the file.
                    const auto length = static_cast<std::uint32_t>(kGlbJsonAt + parts.jsonLength);
                    std::memcpy(writable + 8, &length, 4);
                    all = all.substr(0, length);
                }
            } else {
                runs.clear();
                chunkNamed = false;
            }
        }
    }
    if (!chunkNamed && !readRest()) return false;
    const std::string_view input = readied.empty() ? all : std::string_view(readied);
    if (form == GltfForm::Binary && !glbBinChunkFits(input))
        return refuse(path,
                      "is no glTF model it can read: BIN Chunk data length exceeds the GLB size");
    tinygltf::Model model;
    std::string error;
    std::string warning;
    tinygltf::TinyGLTF reader;
    reader.SetImageLoader(skipImage, nullptr);
    BufferFiles files{path, folderPrefix(path), kLargestFile - size};
    if (chunkNamed) {
        files.glb = rest->file;
        files.chunkAt = rest->chunkAt;
    }
    readBuffersThrough(reader, files);
    bool read;
    try {
        // No folder for the reader: the callbacks look beside the file.
        if (form == GltfForm::Binary) {
            read = reader.LoadBinaryFromMemory(&model, &error, &warning,
                                               reinterpret_cast<const unsigned char*>(input.data()),
                                               static_cast<unsigned int>(input.size()), "");
        } else {
            read = reader.LoadASCIIFromString(&model, &error, &warning, input.data(),
                                              static_cast<unsigned int>(input.size()), "");
        }
    } catch (const std::bad_alloc&) {
        throw;  // a lack of memory, not a fault of the file: the program reports it
    } catch (const std::exception& e) {
        read = false;
        error = e.what();
    }
    // The model holds all it needs of the file's bytes (and of `readied`).
    readied = std::string();
    if (done) done();
    if (!read && files.reported) return false;
    if (chunkNamed)
        for (tinygltf::Buffer& buffer : model.buffers)
            if (std::string_view(buffer.uri).substr(0, kGlbChunkUri.size()) == kGlbChunkUri)
                buffer.uri.clear();
    if (!read) return refuse(path, "is no glTF model it can read: " + reportedName(oneLine(error)));
    PositionSteps steps;
    if (!makePlain(model, path, files.budget, steps)) return false;

    Block block;
    const BlockState state = findBlock(model, block);
    if (state == BlockState::Usable) {
        bool refused;
        if (importOwn(model, block, path, mesh, refused)) return true;
        if (refused) {
            mesh.release();
            return false;
        }
    }
    if (state != BlockState::Absent) {
        reportMessage(
            "Warning: The zotools data in '%s' does not match its meshes; it is read as a "
            "model of another tool.\n",
            path.c_str());
    }
    mesh.release();
    putRunsBack(model, runs);
    if (importForeign(model, path, steps, mesh)) return true;
    mesh.release();
    return false;
}

}  // namespace gltfparts

bool decodeGltf(const std::string& bytes, const std::string& path, GltfForm form,
                InstanceMesh& mesh) {
    return gltfparts::decodeBytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                                  bytes.size(), path, form, mesh);
}

}  // namespace zo
