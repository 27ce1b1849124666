// The nodes of a glTF scene as zoplace reads them: names, meshes' names,
// transforms and extras, from the JSON alone; the buffers are never read.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <vector>

#include "gltf/common.h"
#include "gltf/glb.h"
#include "gltf/scene_read_events.h"
#include "gltf/scene_read_nodes.h"
#include "gltf/scene_walk.h"
#include "zo/gltf_scene.h"

namespace zo {

using namespace gltfparts;

namespace {

// The most JSON a scene may hold: what a .glb's 32-bit lengths allow. It is
// read as a stream, a block at a time, so memory grows with the nodes kept,
// never with the text.
constexpr std::uint64_t kLargestJson = UINT32_MAX;

bool refuse(const std::string& path, const char* cause) {
    reportMessage("Error: File '%s' %s.\n", path.c_str(), cause);
    return false;
}

// Parses the JSON between `first` and `last` and walks its nodes.
template <class Iterator>
bool parseSceneNodes(Iterator first, Iterator last, const std::string& path,
                     std::vector<SceneNode>& nodes, const bool* cutShort = nullptr) {
    SceneEvents document;
    const bool parsed = Json::sax_parse(first, last, &document);
    if (cutShort && *cutShort) return refuse(path, "is truncated or corrupt");
    if (document.tooDeep) return refuse(path, "nests its JSON too deeply");
    if (document.tooMany) return refuse(path, document.tooMany);
    if (!parsed || !document.rootObject) return refuse(path, "is no glTF JSON");
    return sceneNodesOf(document, path, nodes);
}

// Up to `length` bytes of a stream, a block at a time, as the parser takes
// them: memory stays one block whatever the length.
class BlockStream {
public:
    BlockStream(std::FILE* stream, std::uint64_t length) : stream_(stream), left_(length) {
        fill();
    }
    bool atEnd() const { return at_ == size_; }
    char current() const { return block_[at_]; }
    void advance() {
        if (++at_ == size_) fill();
    }
    bool failed() const { return failed_; }
    // The stream ended before the length was read.
    const bool& cutShort() const { return cutShort_; }

    // An input iterator over the bytes, for the parser; the default one is
    // the end.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = char;
        Iterator() = default;
        explicit Iterator(BlockStream* stream) : stream_(stream) {}
        char operator*() const { return stream_->current(); }
        Iterator& operator++() {
            stream_->advance();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            stream_->advance();
            return before;
        }
        bool operator==(const Iterator& other) const { return ended() == other.ended(); }
        bool operator!=(const Iterator& other) const { return !(*this == other); }

    private:
        bool ended() const { return stream_ == nullptr || stream_->atEnd(); }
        BlockStream* stream_ = nullptr;
    };

private:
    void fill() {
        at_ = size_ = 0;
        if (left_ == 0 || failed_ || cutShort_) return;
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(left_, sizeof block_));
        size_ = std::fread(block_, 1, want, stream_);
        left_ -= size_;
        if (size_ < want) {
            if (std::ferror(stream_))
                failed_ = true;
            else
                cutShort_ = true;
        }
    }

    std::FILE* stream_;
    std::uint64_t left_;
    char block_[1 << 16];
    std::size_t at_ = 0, size_ = 0;
    bool failed_ = false, cutShort_ = false;
};

// The reader's own work, which may run out of memory.
bool readSceneNodesFrom(std::FILE* stream, const std::string& path, GltfForm form,
                        std::vector<SceneNode>& nodes) {
    std::uint64_t length = kLargestJson + 1;
    if (form == GltfForm::Binary) {
        // A .glb's JSON is its first chunk: only the header and that chunk
        // are read, never the binary data behind it, and never more than the
        // file holds.
        char head[kGlbJsonAt];
        const std::size_t got = std::fread(head, 1, sizeof head, stream);
        if (std::ferror(stream)) {
            reportSystemError("Error while read", path);
            return false;
        }
        GlbParts glb = splitGlb(std::string_view(head, got));
        if (glb.magic && glb.version2 && glb.jsonFirst) {
            const std::int64_t left = platform::remainingBytes(stream);
            glb.complete = left < 0 || glb.jsonLength <= static_cast<std::uint64_t>(left);
        }
        if (const char* cause = glbRefusal(glb)) return refuse(path, cause);
        length = glb.jsonLength;
    } else {
        const std::int64_t size = platform::remainingBytes(stream);
        if (size > static_cast<std::int64_t>(kLargestJson))
            return refuse(path, "is too large a glTF file to read");
    }
    auto block = std::make_unique<BlockStream>(stream, length);
    const bool read =
        parseSceneNodes(BlockStream::Iterator(block.get()), BlockStream::Iterator(), path, nodes,
                        form == GltfForm::Binary ? &block->cutShort() : nullptr);
    if (block->failed()) {
        reportSystemError("Error while read", path);
        return false;
    }
    if (form == GltfForm::Text && read && !block->atEnd())
        return refuse(path, "is too large a glTF file to read");
    return read;
}

}  // namespace

bool decodeSceneNodes(const std::string& bytes, const std::string& path, GltfForm form,
                      std::vector<SceneNode>& nodes) {
    nodes.clear();
    std::string_view text = bytes;
    if (form == GltfForm::Binary) {
        const GlbParts glb = splitGlb(bytes);
        if (const char* cause = glbRefusal(glb)) return refuse(path, cause);
        text = glb.json;
    }
    try {
        return parseSceneNodes(text.begin(), text.end(), path, nodes);
    } catch (const std::bad_alloc&) {
        nodes.clear();
        reportMessage("Error: Not enough memory to load '%s'.\n", path.c_str());
        return false;
    }
}

bool readSceneNodes(const std::string& path, std::vector<SceneNode>& nodes) {
    nodes.clear();
    const GltfForm form = gltfFormOf(path);
    const platform::FileHandle stream = platform::openForReading(path);
    if (!stream) {
        reportSystemError("Cant read file", path);
        return false;
    }
    try {
        return readSceneNodesFrom(stream.get(), path, form, nodes);
    } catch (const std::bad_alloc&) {
        nodes = {};
        reportMessage("Error: Not enough memory to load '%s'.\n", path.c_str());
        return false;
    }
}

}  // namespace zo
