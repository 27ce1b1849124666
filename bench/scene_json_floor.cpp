// The floor of zoplace's JSON reading: the same parser (rapidjson's SAX
// reader, numbers as text) over a .glb's JSON chunk read in blocks of 64 kB,
// with a handler that takes every event and keeps nothing; with "whole", over
// the chunk read into memory at once, as a string stream (which the parser's
// SSE4.2 white-space scan takes). Built and run by hand, see bench/README.md:
//   c++ -O2 -msse4.2 -std=c++20 bench/scene_json_floor.cpp -o floor
//   ./floor scene.glb; ./floor scene.glb whole
#define RAPIDJSON_SSE42
#include <rapidjson/reader.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

class Blocks {
public:
    using Ch = char;
    Blocks(std::FILE* file, std::uint64_t length) : file_(file), left_(length) { fill(); }
    char Peek() {
        if (*at_ == '\0' && at_ == end_) fill();
        return *at_;
    }
    char Take() {
        const char c = *at_;
        if (c != '\0') [[likely]] {
            ++at_;
            return c;
        }
        if (at_ == end_) fill();
        return at_ != end_ ? *at_++ : '\0';
    }
    std::size_t Tell() const { return before_ + static_cast<std::size_t>(at_ - block_); }
    char* PutBegin() { return nullptr; }
    void Put(char) {}
    void Flush() {}
    std::size_t PutEnd(char*) { return 0; }

private:
    void fill() {
        before_ += static_cast<std::size_t>(end_ - block_);
        const std::size_t want = left_ < sizeof block_ - 1 ? left_ : sizeof block_ - 1;
        const std::size_t got = want ? std::fread(block_, 1, want, file_) : 0;
        left_ -= got;
        at_ = block_;
        end_ = block_ + got;
        *end_ = '\0';
    }
    std::FILE* file_;
    std::uint64_t left_;
    std::size_t before_ = 0;
    char block_[(1 << 16) + 1];
    char* at_ = block_;
    char* end_ = block_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) return 2;
    std::uint32_t head[5];
    if (std::fread(head, 4, 5, file) != 5) return 2;
    rapidjson::Reader reader;
    rapidjson::BaseReaderHandler<> handler;
    constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag;
    bool ok = false;
    if (argc > 2 && std::strcmp(argv[2], "whole") == 0) {
        std::string text(head[3], '\0');
        if (std::fread(text.data(), 1, text.size(), file) != text.size()) return 2;
        rapidjson::StringStream stream(text.c_str());
        ok = !reader.Parse<kFlags>(stream, handler).IsError();
    } else {
        std::vector<Blocks> stream;
        stream.emplace_back(file, head[3]);
        ok = !reader.Parse<kFlags>(stream.back(), handler).IsError();
    }
    std::fclose(file);
    return ok ? 0 : 1;
}
