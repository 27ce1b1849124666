// The nodes of a glTF scene as zoplace reads them: names, meshes' names,
// transforms and extras, from the JSON alone; the buffers are never read.
#include <rapidjson/reader.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <new>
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

// Up to `length` bytes of a stream, or the bytes of a text in memory, a
// block at a time, as the parser takes them: memory stays one block whatever
// the length. The parser's stream: Peek and Take a byte, Tell how many were
// taken. Its end is a 0 byte, which the parser takes for the end of the text
// wherever it meets one, as the JSON library of the rest of the suite does: a
// 0 byte in the text ends it too. A byte-order mark at the start is passed
// over.
class BlockStream {
public:
    using Ch = char;

    BlockStream(std::FILE* stream, std::uint64_t length) : stream_(stream), left_(length) {
        start();
    }
    explicit BlockStream(std::string_view text) : text_(text), left_(text.size()) { start(); }
    BlockStream(const BlockStream&) = delete;
    BlockStream& operator=(const BlockStream&) = delete;

    // A block ends in a 0 byte: only at a 0 byte does the stream look
    // whether its block is done (and read the next) or the text ends there.
    char Peek() {
        const char c = *at_;
        if (c != '\0') [[likely]]
            return c;
        if (at_ == end_) fill();
        return *at_;
    }
    char Take() {
        const char c = *at_;
        if (c != '\0') [[likely]] {
            ++at_;
            return c;
        }
        if (at_ == end_) fill();
        if (at_ != end_) return *at_++;
        return '\0';
    }
    std::size_t Tell() const {
        return static_cast<std::size_t>(before_ + static_cast<std::uint64_t>(at_ - block_));
    }
    // The parser writes nothing back into a stream it reads from.
    char* PutBegin() { return nullptr; }
    void Put(char) {}
    void Flush() {}
    std::size_t PutEnd(char*) { return 0; }

    bool atEnd() {
        if (at_ == end_) fill();
        return at_ == end_;
    }
    bool failed() const { return failed_; }
    // The stream ended before the length was read.
    bool cutShort() const { return cutShort_; }

private:
    void start() {
        fill();
        if (end_ - at_ >= 3 && std::memcmp(at_, "\xEF\xBB\xBF", 3) == 0) at_ += 3;
        if (at_ == end_) fill();
    }

    void fill() {
        before_ += static_cast<std::uint64_t>(end_ - block_);
        at_ = end_ = block_;
        *end_ = '\0';
        if (left_ == 0 || failed_ || cutShort_) return;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left_, kBlock));
        std::size_t size = 0;
        if (stream_) {
            size = std::fread(block_, 1, want, stream_);
            if (size < want) {
                if (std::ferror(stream_))
                    failed_ = true;
                else
                    cutShort_ = true;
            }
        } else {
            std::memcpy(block_, text_.data() + (text_.size() - left_), want);
            size = want;
        }
        left_ -= size;
        end_ = block_ + size;
        *end_ = '\0';
    }

    static constexpr std::size_t kBlock = std::size_t{1} << 16;
    std::FILE* stream_ = nullptr;
    std::string_view text_;
    std::uint64_t left_;
    std::uint64_t before_ = 0;
    char block_[kBlock + 1];
    char* at_ = block_;
    char* end_ = block_;
    bool failed_ = false, cutShort_ = false;
};

// The base a read holds its nodes by, when it has one.
struct HeldBy {
    const PlacementRecord* base = nullptr;
    std::size_t count = 0;
};

// Parses the JSON of `input` and walks its nodes; `needsWhole` (nothing
// reported) when a node held by its base record turned out to stand under
// another.
bool parseSceneNodes(BlockStream& input, const std::string& path, HeldBy heldBy,
                     SceneNodeList& nodes, bool checkCut, bool& needsWhole) {
    needsWhole = false;
    SceneEvents document;
    document.base = heldBy.base;
    document.baseCount = heldBy.count;
    rapidjson::Reader reader;
    // Numbers as their text (read as the rest of the suite reads them), and
    // nothing but white space after the value; the strings' UTF-8 is checked
    // by the events, as each string comes whole, faster than the parser's
    // check byte by byte.
    constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag;
    const bool parsed = !reader.Parse<kFlags>(input, document).IsError();
    if (checkCut && input.cutShort()) return refuse(path, "is truncated or corrupt");
    if (document.tooDeep) return refuse(path, "nests its JSON too deeply");
    if (document.tooMany) return refuse(path, document.tooMany);
    if (!parsed || !document.rootObject) return refuse(path, "is no glTF JSON");
    return sceneNodesOf(document, path, nodes, needsWhole);
}

// The reader's own work, which may run out of memory.
bool readSceneNodesFrom(std::FILE* stream, const std::string& path, GltfForm form, HeldBy heldBy,
                        SceneNodeList& nodes, bool& needsWhole) {
    needsWhole = false;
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
    // A stream that cannot be read twice is read whole at once.
    if (platform::remainingBytes(stream) < 0) heldBy = {};
    auto block = std::make_unique<BlockStream>(stream, length);
    const bool read =
        parseSceneNodes(*block, path, heldBy, nodes, form == GltfForm::Binary, needsWhole);
    if (block->failed()) {
        reportSystemError("Error while read", path);
        return false;
    }
    if (needsWhole) return false;
    // A text whose JSON a 0 byte ended: that byte is taken, and the file must
    // end with it.
    if (read && !block->atEnd() && block->Peek() == '\0') block->Take();
    if (form == GltfForm::Text && read && !block->atEnd())
        return refuse(path, "is too large a glTF file to read");
    return read;
}

bool notEnoughMemory(const std::string& path, SceneNodeList& nodes) {
    nodes = {};
    reportMessage("Error: Not enough memory to load '%s'.\n", path.c_str());
    return false;
}

bool decodeWith(const std::string& bytes, const std::string& path, GltfForm form, HeldBy heldBy,
                SceneNodeList& nodes) {
    nodes.clear();
    std::string_view text = bytes;
    if (form == GltfForm::Binary) {
        const GlbParts glb = splitGlb(bytes);
        if (const char* cause = glbRefusal(glb)) return refuse(path, cause);
        text = glb.json;
    }
    try {
        bool needsWhole = false;
        auto block = std::make_unique<BlockStream>(text);
        if (parseSceneNodes(*block, path, heldBy, nodes, false, needsWhole)) return true;
        if (!needsWhole) return false;
        nodes.clear();
        block = std::make_unique<BlockStream>(text);
        return parseSceneNodes(*block, path, {}, nodes, false, needsWhole);
    } catch (const std::bad_alloc&) {
        return notEnoughMemory(path, nodes);
    }
}

bool readWith(const std::string& path, HeldBy heldBy, SceneNodeList& nodes) {
    nodes.clear();
    const GltfForm form = gltfFormOf(path);
    try {
        bool needsWhole = false;
        for (int pass = 0; pass < 2; ++pass) {
            const platform::FileHandle stream = platform::openForReading(path);
            if (!stream) {
                reportSystemError("Cant read file", path);
                return false;
            }
            if (readSceneNodesFrom(stream.get(), path, form, pass == 0 ? heldBy : HeldBy{}, nodes,
                                   needsWhole)) {
                // The document's nodes went as they were walked, in blocks too
                // small for the allocator to hand back by itself: the merge's
                // records would come on top of their pages.
                platform::returnFreedPages();
                return true;
            }
            if (!needsWhole) return false;
            // Read again, every node whole.
            nodes.clear();
        }
        return false;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory(path, nodes);
    }
}

}  // namespace

bool decodeSceneNodes(const std::string& bytes, const std::string& path, GltfForm form,
                      std::vector<SceneNode>& nodes) {
    SceneNodeList list;
    const bool read = decodeWith(bytes, path, form, {}, list);
    nodes = list.releaseWhole();
    return read;
}

bool readSceneNodes(const std::string& path, std::vector<SceneNode>& nodes) {
    SceneNodeList list;
    const bool read = readWith(path, {}, list);
    nodes = list.releaseWhole();
    return read;
}

bool decodeScenePlacements(const std::string& bytes, const std::string& path, GltfForm form,
                           const PlacementRecord* base, std::size_t baseCount,
                           SceneNodeList& nodes) {
    return decodeWith(bytes, path, form, {base, baseCount}, nodes);
}

bool readScenePlacements(const std::string& path, const PlacementRecord* base,
                         std::size_t baseCount, SceneNodeList& nodes) {
    return readWith(path, {base, baseCount}, nodes);
}

}  // namespace zo
