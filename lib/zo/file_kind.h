// The kinds of file the suite reads and writes, each told by its name's
// extension: the one register of them. The programs, the library, the Python
// module and the browser edition's page (which gets the table as
// file_kinds.json, written from this header when the page is built) all ask
// it, so a new kind is one row of kFileKinds.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace zo {

enum class FileKind {
    Unknown,       // no extension of the register
    Prm,           // a mesh in the game's own layout
    Intermediate,  // a mesh in the suite's .i-p layout
    Placements,    // a track's placed models
    PosNodes,      // a track's pos nodes
    AiNodes,       // a track's AI nodes
    GltfText,      // a glTF 2.0 model as JSON
    GltfBinary,    // a glTF 2.0 model in one binary file
    GltfBuffer,    // a buffer that a .gltf names beside it
    SheetImage,    // a texture sheet's picture
    SvgPicture,    // a picture the suite draws: zolayout's texture layout, zoscene's map
};

// Which of the page's groups a kind belongs to; its name in file_kinds.json.
enum class FileFamily { None, Model, Track, Gltf, Image, Picture };

constexpr const char* familyName(FileFamily family) {
    switch (family) {
        case FileFamily::Model:
            return "model";
        case FileFamily::Track:
            return "track";
        case FileFamily::Gltf:
            return "gltf";
        case FileFamily::Image:
            return "image";
        case FileFamily::Picture:
            return "picture";
        case FileFamily::None:
            break;
    }
    return "";
}

struct FileKindRow {
    FileKind kind;
    const char* extension;  // lower case, without the '.'; a kind's first row is its own
    FileFamily family;
};

inline constexpr FileKindRow kFileKinds[] = {
    {FileKind::Prm, "prm", FileFamily::Model},
    {FileKind::Intermediate, "i-p", FileFamily::Model},
    {FileKind::Placements, "fin", FileFamily::Track},
    {FileKind::PosNodes, "pan", FileFamily::Track},
    {FileKind::AiNodes, "fan", FileFamily::Track},
    {FileKind::GltfText, "gltf", FileFamily::Gltf},
    {FileKind::GltfBinary, "glb", FileFamily::Gltf},
    {FileKind::GltfBuffer, "bin", FileFamily::Gltf},
    {FileKind::SheetImage, "bmp", FileFamily::Image},
    {FileKind::SheetImage, "png", FileFamily::Image},
    {FileKind::SheetImage, "jpg", FileFamily::Image},
    {FileKind::SheetImage, "jpeg", FileFamily::Image},
    {FileKind::SheetImage, "tga", FileFamily::Image},
    {FileKind::SvgPicture, "svg", FileFamily::Picture},
};

// Each extension once, in lower case, and every kind with a row: checked here,
// so that a row added wrong fails the build.
constexpr bool isSoundRegister() {
    for (std::size_t i = 0; i < std::size(kFileKinds); ++i) {
        const std::string_view extension = kFileKinds[i].extension;
        if (extension.empty()) return false;
        for (const char c : extension) {
            if ((c >= 'A' && c <= 'Z') || c == '.') return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (extension == kFileKinds[j].extension) return false;
        }
    }
    for (int kind = static_cast<int>(FileKind::Prm); kind <= static_cast<int>(FileKind::SvgPicture);
         ++kind) {
        bool found = false;
        for (const FileKindRow& row : kFileKinds) found = found || row.kind == FileKind{kind};
        if (!found) return false;
    }
    return true;
}
static_assert(isSoundRegister());

// The kind of a file named `name`: by the text after its last '.', letter
// case ignored, as hasExtension reads it. A '.' in a folder's name counts;
// a name without '.' is Unknown.
FileKind fileKindOf(std::string_view name);

// A kind's own extension ("prm" for Prm); "" for Unknown.
constexpr const char* extensionOf(FileKind kind) {
    for (const FileKindRow& row : kFileKinds) {
        if (row.kind == kind) return row.extension;
    }
    return "";
}

}  // namespace zo
